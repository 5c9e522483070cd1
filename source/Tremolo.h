#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Level modulation by an oscillator that morphs from a sine to a soft square, with a stereo phase
    spread and a harmonic mode in which lows and highs (split at 650 Hz) pulse in opposite phase. */
class Tremolo
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void prepare (double newSampleRate);

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Normaliser that makes the soft square tanh(5 sin) reach exactly ±1. */
    static const float squareNorm;

    Ramp rate;     // Hz
    Ramp depth;    // 0 … 1
    Ramp shape;    // 0 sine … 1 square
    Ramp on;       // 0 … 1
    Ramp stereo;   // right-channel phase offset in half cycles
    Ramp harmonic; // 0 plain … 1 harmonic

    /** Oscillator phase in cycles, 0 ≤ phase < 1; written by the host-tempo lock. */
    float phase = 0.0f;

private:
    float sampleRate = 48000.0f;
    float crossoverCoeff = 0.0f;
    std::array<float, 4> crossoverStates {};
};
