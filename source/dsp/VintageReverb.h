#pragma once

#include "dsp/DelayLine.h"
#include "dsp/PlateTank.h"
#include "dsp/SpringTank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Two small reverbs sharing one input, tone and decay: a spring tank and a plate, crossfaded by the
    type switch. Fed with the mono sum, through an optional pre-delay; adds a stereo tail to the dry
    signal. */
class VintageReverb
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** What the reverb is set to. */
    struct Controls
    {
        float decay = 0.45f; // 0 … 1
        float mix = 0.22f;   // wet level
        bool on = true;      // input gate: the tail rings out when off
        bool plate = false;  // spring or plate
        float tone = 0.5f;   // 0 dark … 1 bright
        bool preDelay = false;
    };

    /** Every glide in progress. */
    struct Ramps
    {
        Ramp decay;         // 0 … 1, 100 ms
        Ramp mix;           // wet level, 30 ms
        Ramp on;            // input gate, 30 ms
        Ramp plateMix;      // 0 spring … 1 plate, 50 ms
        Ramp tone { 0.5f }; // 0 dark … 1 bright, 50 ms
        Ramp preDelay;      // 0 … 1, 50 ms
    };

    static const std::array<float, SpringTank::numLines> springLengthsMs;
    static const std::array<float, PlateTank::numLines> plateLengthsMs;

    /** Lengths in samples of every delay line. */
    struct LineLengths
    {
        std::array<int, SpringTank::numLines> spring;
        std::array<int, PlateTank::numDiffusers> diffusers;
        std::array<int, PlateTank::numLines> plate;
        int plateInput;
        int preDelay;
    };

    void prepare (double newSampleRate);

    /** Empties both tanks and the pre-delay and clears `tailLevel`; the ramps stay. */
    void reset() noexcept;

    /** Sets the targets; with `snap` every control is there at once instead of ramping. */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** Processes channel 0 and, when present, channel 1 in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    LineLengths getLineLengths() const noexcept;
    float getDispersionCoefficient() const noexcept { return spring.getDispersionCoefficient(); }

    const Ramps& getRamps() const noexcept { return ramps; }
    /** Mean square of the last processed block's wet output. */
    float getTailLevel() const noexcept { return tailLevel; }

private:
    static constexpr int chunkSize = SpringTank::maximumBlock;

    /** The per-sample values of one chunk, and room for a tank's share of it. */
    struct Chunk
    {
        std::array<float, chunkSize> input {}, delayed {}, plateMix {}, mix {}, wetLeft {}, wetRight {};
        // The samples a tank runs on, gathered: their places in the chunk, the inputs, the outputs.
        std::array<int, chunkSize> places {};
        std::array<float, chunkSize> tankInput {}, tankLeft {}, tankRight {};
    };

    void processChunk (float* left, float* right, int numSamples, double& sumOfSquares) noexcept;

    /** Runs a tank on the samples of the chunk where `weight (plateMix)` is above zero, as one
        uninterrupted stream, and adds its output there, weighted, to the wet pair. */
    template <typename Tank, typename Weight>
    void mixIn (Tank& tank, int numSamples, Weight weight, float wetGain) noexcept;

    Ramps ramps;
    float tailLevel = 0.0f;

    SpringTank spring;
    PlateTank plate;
    DelayLine preDelayLine;
    int preDelayLength = 1;

    bool springNeedsClear = false;
    bool plateNeedsClear = true;

    Chunk chunk;
};
