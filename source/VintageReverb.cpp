#include "VintageReverb.h"

const std::array<float, 3> VintageReverb::springLengthsMs { 33.0f, 39.7f, 46.3f };
const std::array<float, 4> VintageReverb::plateLengthsMs { 29.7f, 37.1f, 41.1f, 43.7f };

void VintageReverb::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    decay.reset (newSampleRate, 0.1);
    mix.reset (newSampleRate, 0.03);
    on.reset (newSampleRate, 0.03);
    plateMix.reset (newSampleRate, 0.05);
    tone.reset (newSampleRate, 0.05);
    preDelay.reset (newSampleRate, 0.05);
}

void VintageReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    for (auto* ramp : { &decay, &mix, &on, &plateMix, &tone, &preDelay })
        ramp->skip (buffer.getNumSamples());
}
