// Puts arbitrary bytes into a user preset file and loads it, as a user copying in a damaged or
// foreign file would.

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzTarget::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto folder = PresetManager::userFolder();
    folder.createDirectory();
    folder.getChildFile ("Fuzzed.ambrel").replaceWithData (data, size);

    SorvaneAudioProcessor processor;
    auto& presets = processor.presetManager;
    presets.rescan();
    presets.load (presets.indexOf ("Fuzzed", false));
    presets.isModified();

    FuzzTarget::expectFiniteAudio (processor);
    return 0;
}
