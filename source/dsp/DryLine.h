#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The input delayed by the chain's latency: what the output crossfades to when the deck stops or
    the host bypasses the plugin, in step with the processed signal. */
class DryLine
{
public:
    /** Sizes the line for the delay and blocks of up to `maximumBlockSize`, then clears it. */
    void prepare (int delaySamples, int maximumBlockSize, int numChannels);

    /** Clears the delayed samples. */
    void reset() noexcept;

    /** Takes a block in (at most the prepared size and channels) and returns the same stretch
        delayed, valid until the next call. */
    const juce::AudioBuffer<float>& process (const juce::AudioBuffer<float>& input) noexcept;

private:
    // Per channel, the last `delay` samples of the input and then the newest block: read from the
    // front, the line is the block delayed. Before the next block the tail moves to the front, a
    // copy of `delay` samples instead of a ring index per sample.
    juce::AudioBuffer<float> lines;
    juce::AudioBuffer<float> delayed;
    int delay = 0;
    int lastLength = 0;
};
