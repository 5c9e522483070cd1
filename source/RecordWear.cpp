/*
 * Moves the wear ramp on by each block's length and leaves the samples unchanged.
 */
#include "RecordWear.h"

void RecordWear::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    wear.reset (newSampleRate, 0.05);
}

void RecordWear::process (juce::AudioBuffer<float>& buffer) noexcept
{
    wear.skip (buffer.getNumSamples());
}
