// Feeds arbitrary bytes to setStateInformation, as a host restoring a damaged project would.

#include "FuzzTarget.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzTarget::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    SorvaneAudioProcessor processor;
    processor.setStateInformation (data, static_cast<int> (size));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    FuzzTarget::expectFiniteAudio (processor);
    return 0;
}
