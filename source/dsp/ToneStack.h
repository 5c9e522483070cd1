#pragma once

#include "dsp/Biquad.h"
#include "dsp/Lanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

private:
    using Shelf = Biquad<Lanes::Float4>;

    /** Redesigns both shelves for tilt −1 … 1 when it differs from the last design. */
    void updateTiltFilters (float newTilt) noexcept;

    /** True when both shelves pass the signal as it is and hold nothing. */
    bool isResting() const noexcept;

    double sampleRate = 48000.0;
    // Left and right side by side in lanes 0 and 1; lanes 2 and 3 carry silence.
    Shelf lowShelf, highShelf;
    float lastTilt = std::numeric_limits<float>::quiet_NaN();
    Ramp tilt;
};
