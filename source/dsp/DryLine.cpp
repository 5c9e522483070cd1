/*
 * Pushes each block into one ring per channel and reads the same length back from an earlier
 * point, so the output is the input shifted by a fixed delay.
 */
#include "dsp/DryLine.h"

#include <algorithm>

void DryLine::prepare (int delaySamples, int maximumBlockSize, int numChannels)
{
    delay = std::max (0, delaySamples);
    const auto blockSize = std::max (1, maximumBlockSize);
    // After a push, the oldest sample wanted lies the delay plus the block length behind the write
    // point: a delay of 100 with blocks of 512 needs 612, rounded up to 1024.
    for (auto& line : lines)
        line.setMinimumSize (delay + blockSize);
    delayed.setSize (std::clamp (numChannels, 1, maxChannels), blockSize);
    reset();
}

void DryLine::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
}

const juce::AudioBuffer<float>& DryLine::process (const juce::AudioBuffer<float>& input) noexcept
{
    const auto numChannels = std::min (input.getNumChannels(), delayed.getNumChannels());
    const auto numSamples = std::min (input.getNumSamples(), delayed.getNumSamples());
    jassert (numSamples == input.getNumSamples());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto& line = lines[static_cast<size_t> (channel)];
        line.push (input.getReadPointer (channel), numSamples);
        // The push has already moved the write point past this block, hence numSamples on top of
        // the delay.
        line.readDelayed (numSamples + delay, delayed.getWritePointer (channel), numSamples);
    }

    view.setDataToReferTo (delayed.getArrayOfWritePointers(), numChannels, numSamples);
    return view;
}
