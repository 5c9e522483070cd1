#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** Ages the signal like a worn record: narrower bandwidth, wow and flutter through a short
    modulated delay, hiss, crackles and ticks. Exactly transparent at wear 0. */
class RecordWear
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void prepare (double newSampleRate);

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    Ramp wear; // 0 … 1

private:
    float sampleRate = 48000.0f;
};
