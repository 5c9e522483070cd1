#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>

/** The tone tilt: a low shelf at 400 Hz and a high shelf at 2500 Hz moving in opposite directions,
    ±6 dB at the ends of the control. */
class ToneStack
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** What the tilt is set to. */
    struct Controls
    {
        float tilt = 0.0f; // −1 dark … 1 bright
    };

    /** Designs flat shelves and sets the tilt's ramp length (it jumps to its target). */
    void prepare (double newSampleRate);

    /** Clears both shelves' filter states; their designs and the tilt stay. */
    void reset() noexcept;

    /** Sets the tilt; with `snap` it is there at once instead of ramping over 20 ms. */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** Moves the tilt on by the block, redesigns the shelves once for where it arrives, then runs
        the low shelf and the high shelf over the block in place (channels 0 and 1). Flat shelves
        with nothing left ringing in them pass the block as it is. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    const Ramp& getTilt() const noexcept { return tilt; }

    /** Raw coefficients b0, b1, b2, a0, a1, a2 of a shelf before normalisation. */
    using ShelfDesign = std::array<float, 6>;
    /** The shelves for tilt −1 … 1 at a sample rate: low first, then high. */
    static std::array<ShelfDesign, 2> designTilt (double sampleRate, float tilt) noexcept;

    static constexpr int maxChannels = 2;

private:
    /** A biquad in transposed direct form II, its coefficients divided by a0 (b0, b1, b2, a1, a2),
        computed exactly as the framework's IIR filter computes them, sample for sample. */
    struct Shelf
    {
        void design (const ShelfDesign& raw) noexcept;
        bool isIdentity() const noexcept { return b0 == 1.0f && b1 == a1 && b2 == a2; }

        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    /** One channel's states of the two shelves. */
    struct ChannelState
    {
        float low1 = 0.0f, low2 = 0.0f, high1 = 0.0f, high2 = 0.0f;
        bool isClear() const noexcept { return low1 == 0.0f && low2 == 0.0f && high1 == 0.0f && high2 == 0.0f; }
    };

    /** Redesigns both shelves for tilt −1 … 1 when it differs from the last design. */
    void updateTiltFilters (float newTilt) noexcept;

    static ShelfDesign designLowShelf (double sampleRate, float cornerHz, float q, float gainFactor) noexcept;
    static ShelfDesign designHighShelf (double sampleRate, float cornerHz, float q, float gainFactor) noexcept;

    double sampleRate = 48000.0;
    Shelf lowShelf, highShelf;
    std::array<ChannelState, maxChannels> states {};
    float lastTilt = std::numeric_limits<float>::quiet_NaN();
    Ramp tilt;
};
