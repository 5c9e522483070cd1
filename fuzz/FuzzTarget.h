#pragma once

// Shared set-up of the fuzz targets: JUCE initialised once, a private home folder, and a check that
// whatever the input did, the processor still produces finite audio.

#include "FuzzEntry.h"
#include "processor/PluginProcessor.h"

#include <cstdlib>

namespace FuzzTarget
{
inline void initialise()
{
    char homeTemplate[] = "/tmp/ambrel-fuzz-XXXXXX";
    if (const char* home = mkdtemp (homeTemplate))
    {
        setenv ("HOME", home, 1);
        setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);
    }

    // Shut JUCE down at exit, but only after a first processor has created the framework's own
    // function-local statics (its timer thread, its list of objects deleted at shutdown): exit
    // handlers run in reverse order of registration, so the shutdown then runs while they still
    // exist. A static initialiser made here would outlive them and free them twice.
    juce::initialiseJuce_GUI();
    {
        SorvaneAudioProcessor warmUp;
    }
    std::atexit (juce::shutdownJuce_GUI);
}

/** Runs a few blocks of a loud signal and aborts (a finding) when anything comes out non-finite.
    A low rate keeps the engines' buffers small, so each input costs little. */
inline void expectFiniteAudio (SorvaneAudioProcessor& processor)
{
    constexpr double rate = 16000.0;
    constexpr int blockSize = 128;
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                buffer.setSample (c, s, ((s + block) % 64 < 32) ? 0.8f : -0.8f);

        processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                if (! std::isfinite (buffer.getSample (c, s)))
                    std::abort();
    }
}
} // namespace FuzzTarget
