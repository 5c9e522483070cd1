#pragma once

#include "dsp/DelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The input delayed by the chain's latency: what the output crossfades to when the deck stops or
    the host bypasses the plugin, in step with the processed signal. */
class DryLine
{
public:
    static constexpr int maxChannels = 2;

    /** Sizes the line for the delay and blocks of up to `maximumBlockSize`, then clears it. */
    void prepare (int delaySamples, int maximumBlockSize, int numChannels);

    /** Clears the delayed samples. */
    void reset() noexcept;

    /** Takes a block in (at most the prepared size and channels) and returns the same stretch
        delayed, valid until the next call. */
    const juce::AudioBuffer<float>& process (const juce::AudioBuffer<float>& input) noexcept;

private:
    std::array<DelayLine, maxChannels> lines;
    juce::AudioBuffer<float> delayed, view;
    int delay = 0;
};
