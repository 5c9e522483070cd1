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
    void prepare (double newSampleRate, int maximumBlockSize, int numChannels);

    /** Clears both shelves' filter states; their designs and the tilt stay. */
    void reset() noexcept;

    /** Sets the tilt; with `snap` it is there at once instead of ramping over 20 ms. */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** Moves the tilt on by the block, redesigns the shelves once for where it arrives, then runs
        the low shelf and the high shelf over the block in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    const Ramp& getTilt() const noexcept { return tilt; }

private:
    /** Redesigns both shelves for tilt −1 … 1 when it differs from the last design. */
    void updateTiltFilters (float newTilt) noexcept;

    /** Raw coefficients b0, b1, b2, a0, a1, a2 of a shelf before normalisation. */
    using ShelfDesign = std::array<float, 6>;
    static ShelfDesign designLowShelf (double sampleRate, float cornerHz, float q, float gainFactor) noexcept;
    static ShelfDesign designHighShelf (double sampleRate, float cornerHz, float q, float gainFactor) noexcept;

    using Shelf = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    double sampleRate = 48000.0;
    Shelf lowShelf;
    Shelf highShelf;
    float lastTilt = std::numeric_limits<float>::quiet_NaN();
    Ramp tilt;
};
