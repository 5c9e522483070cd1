#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** Two small reverbs sharing one input, tone and decay: a spring (three feedback lines whose
    feedback runs through long allpass chains) and a plate (four diffusers into a four-line
    feedback network). Fed with the mono sum, adds a stereo tail to the dry signal. */
class VintageReverb
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static const std::array<float, 3> springLengthsMs;
    static const std::array<float, 4> plateLengthsMs;

    void prepare (double newSampleRate);

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    Ramp decay;    // 0 … 1
    Ramp mix;      // wet level
    Ramp on;       // input gate
    Ramp plateMix; // 0 spring … 1 plate
    Ramp tone;     // 0 dark … 1 bright
    Ramp preDelay; // 0 … 1

    /** Mean square of the last processed block's wet output. */
    float tailLevel = 0.0f;

private:
    float sampleRate = 48000.0f;
};
