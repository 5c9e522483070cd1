#include "dsp/DryLine.h"

#include <algorithm>

void DryLine::prepare (int delaySamples, int maximumBlockSize, int numChannels)
{
    delay = std::max (0, delaySamples);
    lines.setSize (std::max (1, numChannels), delay + std::max (1, maximumBlockSize));
    reset();
}

void DryLine::reset() noexcept
{
    lines.clear();
    lastLength = 0;
}

const juce::AudioBuffer<float>& DryLine::process (const juce::AudioBuffer<float>& input) noexcept
{
    const auto numChannels = std::min (input.getNumChannels(), lines.getNumChannels());
    const auto numSamples = std::min (input.getNumSamples(), lines.getNumSamples() - delay);
    jassert (numSamples == input.getNumSamples());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* line = lines.getWritePointer (channel);
        if (lastLength > 0)
            std::copy (line + lastLength, line + lastLength + delay, line);
        std::copy (input.getReadPointer (channel), input.getReadPointer (channel) + numSamples, line + delay);
    }
    lastLength = numSamples;

    delayed.setDataToReferTo (lines.getArrayOfWritePointers(), numChannels, numSamples);
    return delayed;
}
