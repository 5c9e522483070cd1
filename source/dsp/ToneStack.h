#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <limits>

/** The tone tilt: a low shelf at 400 Hz and a high shelf at 2500 Hz moving in opposite directions,
    ±6 dB at the ends of the control. */
class ToneStack
{
public:
    void prepare (double newSampleRate, int maximumBlockSize, int numChannels);

    /** Clears both shelves' filter states; their designs stay. */
    void reset() noexcept;

    /** Redesigns both shelves for tilt −1 … 1 when it differs from the last design. */
    void updateTiltFilters (float tilt);

    /** Runs the low shelf, then the high shelf, over the block in place. */
    void process (juce::dsp::AudioBlock<float> block) noexcept;

private:
    /** Raw coefficients b0, b1, b2, a0, a1, a2 of a shelf before normalisation. */
    using ShelfDesign = std::array<float, 6>;
    static ShelfDesign designLowShelf (double sampleRate, float cornerHz, float q, float gainFactor) noexcept;
    static ShelfDesign designHighShelf (double sampleRate, float cornerHz, float q, float gainFactor) noexcept;

    using Shelf = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    double sampleRate = 48000.0;
    Shelf lowShelf;
    Shelf highShelf;
    float lastTilt = std::numeric_limits<float>::quiet_NaN();
};
