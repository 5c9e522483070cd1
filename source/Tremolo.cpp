/*
 * Sets the ramp times, restarts the oscillator phase and moves the ramps on per block, leaving the
 * samples unchanged.
 */
#include "Tremolo.h"

#include <cmath>

// tanh(5) is about 0.99991, which makes this about 1.00009.
const float Tremolo::squareNorm = 1.0f / std::tanh (5.0f);

void Tremolo::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    for (auto* ramp : { &rate, &stereo, &harmonic })
        ramp->reset (newSampleRate, 0.05);
    for (auto* ramp : { &depth, &shape, &on })
        ramp->reset (newSampleRate, 0.03);
    phase = 0.0f;
}

void Tremolo::process (juce::AudioBuffer<float>& buffer) noexcept
{
    for (auto* ramp : { &rate, &depth, &shape, &on, &stereo, &harmonic })
        ramp->skip (buffer.getNumSamples());
}
