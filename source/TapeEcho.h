#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** A tape delay: repeats pass through a band-limiting tape filter and a soft asymmetric saturator,
    the delay wanders with wow and flutter and glides when the time changes. Classic, Wide and
    Ping-Pong stereo modes and a hold mode. The echo is added to the dry signal. */
class TapeEcho
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void prepare (double newSampleRate);

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getSampleRate() const noexcept { return sampleRate; }
    int getRingLength() const noexcept { return ringLength; }

    /** Delay the tape glides toward, in samples. */
    float delayTarget = 0.0f;
    /** The gliding delay in samples; 0 until the first target arrives. */
    float currentDelay = 0.0f;

    Ramp feedback;    // loop gain
    Ramp mix;         // wet level
    Ramp on;          // input gate
    Ramp pingPong;    // 0 … 1
    Ramp offsetLeft;  // samples
    Ramp offsetRight; // samples
    Ramp hold;        // 0 … 1

    /** Mean square of the last processed block's wet signal. */
    float tailLevel = 0.0f;

private:
    float sampleRate = 48000.0f;
    int ringLength = 1;
    int writeIndex = 0;
    std::array<std::vector<float>, 2> rings;
};
