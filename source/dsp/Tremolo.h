#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>

/** Level modulation by an oscillator that morphs from a sine to a soft square, with a stereo phase
    spread and a harmonic mode in which lows and highs (split at 650 Hz) pulse in opposite phase. */
class Tremolo
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** What the tremolo is set to. */
    struct Controls
    {
        float rate = 4.5f;  // Hz
        float depth = 0.6f; // 0 … 1
        float shape = 0.0f; // 0 sine … 1 square
        bool on = false;
        float stereo = 0.0f;   // right-channel phase offset in half cycles
        float harmonic = 0.0f; // 0 plain … 1 harmonic
        /** A rate that follows the host's tempo jumps to a new value instead of gliding. */
        bool synced = false;
        /** When set, the oscillator jumps to this phase in cycles: the lock to the host's beat. */
        std::optional<float> beatPhase;
    };

    /** Every glide in progress. */
    struct Ramps
    {
        Ramp rate;     // Hz, 50 ms
        Ramp depth;    // 0 … 1, 30 ms
        Ramp shape;    // 0 sine … 1 square, 30 ms
        Ramp on;       // 0 … 1, 30 ms
        Ramp stereo;   // right-channel phase offset in half cycles, 50 ms
        Ramp harmonic; // 0 plain … 1 harmonic, 50 ms
    };

    /** Stores the rate, sets the ramp lengths (each ramp jumps to its target), designs the crossover
        and clears its states, and restarts the oscillator at phase 0. */
    void prepare (double newSampleRate);

    /** Clears the crossover states. The oscillator keeps its phase, so a rhythm locked to the host's
        beat stays on it. */
    void reset() noexcept;

    /** Sets the targets; with `snap` every control is there at once instead of ramping. */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Normaliser that makes the soft square tanh(5 sin) reach exactly ±1: 1 / tanh(5). Computed
        once, on first use, behind the language's thread-safe guard for local statics, so several
        instances starting on different audio threads never race on it. */
    static float squareNorm() noexcept;

    /** The sine for a phase in cycles. */
    static float sine (float phaseInCycles) noexcept;

    /** Oscillator value for a phase in cycles: a sine blended toward the soft square by `shape`. */
    static float oscillator (float phaseInCycles, float shape, float norm) noexcept;

    const Ramps& getRamps() const noexcept { return ramps; }
    /** Oscillator phase in cycles, 0 ≤ phase < 1. */
    float getPhase() const noexcept { return phase; }

private:
    /** The two cascaded one-pole low-passes of one channel's crossover. */
    struct Crossover
    {
        float z1 = 0.0f;
        float z2 = 0.0f;
    };

    void skipBlock (int numSamples) noexcept;

    Ramps ramps;
    float phase = 0.0f;

    float sampleRate = 48000.0f;
    float crossoverCoeff = 0.0f;
    std::array<Crossover, 2> crossovers {};
};
