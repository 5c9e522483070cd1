#pragma once

// Shared set-up of the fuzz targets: JUCE initialised once, a private home folder, and a check that
// whatever the input did, the processor still produces finite audio.

#include "PluginProcessor.h"

#include <cstdint>
#include <cstdlib>

// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace FuzzTarget
{
inline void initialise()
{
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;

    char homeTemplate[] = "/tmp/ambrel-fuzz-XXXXXX";
    if (const char* home = mkdtemp (homeTemplate))
    {
        setenv ("HOME", home, 1);
        setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);
    }
}

/** Runs a few blocks of a loud signal and aborts (a finding) when anything comes out non-finite. */
inline void expectFiniteAudio (SorvaneAudioProcessor& processor)
{
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 256; ++s)
                buffer.setSample (c, s, ((s + block) % 64 < 32) ? 0.8f : -0.8f);

        processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 256; ++s)
                if (! std::isfinite (buffer.getSample (c, s)))
                    std::abort();
    }
}
} // namespace FuzzTarget
