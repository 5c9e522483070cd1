/*
 * Prepares both shelf filters and records the latest tilt, while process() leaves its block alone.
 */
#include "ToneStack.h"

void ToneStack::prepare (double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate;
    const juce::dsp::ProcessSpec spec { newSampleRate, static_cast<juce::uint32> (maximumBlockSize),
                                        static_cast<juce::uint32> (numChannels) };
    lowShelf.prepare (spec);
    highShelf.prepare (spec);
    // NaN equals no number, so whatever tilt comes next differs from it.
    lastTilt = std::numeric_limits<float>::quiet_NaN();
}

void ToneStack::updateTiltFilters (float tilt)
{
    lastTilt = tilt;
}

void ToneStack::process (juce::dsp::AudioBlock<float>) noexcept {}
