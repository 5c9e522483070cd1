#include "dsp/ToneStack.h"

#include "dsp/RampTarget.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr float tiltRangeDb = 6.0f;
constexpr float lowShelfHz = 400.0f;
constexpr float highShelfHz = 2500.0f;
constexpr float shelfQ = 0.707f;
constexpr double tiltRampSeconds = 0.02;

/** Below this a state is taken as silence, so that a flat tilt's ringing comes to an end. */
constexpr float smallestState = 1.0e-8f;

using namespace Lanes;

/** The same design in every lane. */
Biquad<Float4>::Coefficients inEveryLane (const std::array<float, 6>& design) noexcept
{
    Biquad<float> shelf;
    shelf.setCoefficients (design);
    const auto& c = shelf.coefficients;
    return { splat (c.b0), splat (c.b1), splat (c.b2), splat (c.a1), splat (c.a2) };
}

Float4 zeroWhenTiny (Float4 state) noexcept
{
    return fromBits (bitsOf (state) & greaterThan (absolute (state), splat (smallestState)));
}
} // namespace

void ToneStack::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lastTilt = std::numeric_limits<float>::quiet_NaN();
    updateTiltFilters (0.0f);
    tilt.reset (newSampleRate, tiltRampSeconds);
    reset();
}

void ToneStack::reset() noexcept
{
    lowShelf.reset();
    highShelf.reset();
}

void ToneStack::setControls (const Controls& controls, bool snap) noexcept
{
    RampTarget::set (tilt, controls.tilt, snap);
}

void ToneStack::updateTiltFilters (float newTilt) noexcept
{
    if (newTilt == lastTilt) // a NaN never compares equal, so the first call always designs
        return;

    lastTilt = newTilt;
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
    const auto tiltDb = tiltRangeDb * newTilt;
    lowShelf.coefficients =
        inEveryLane (Designs::makeLowShelf (sampleRate, lowShelfHz, shelfQ, juce::Decibels::decibelsToGain (-tiltDb)));
    highShelf.coefficients =
        inEveryLane (Designs::makeHighShelf (sampleRate, highShelfHz, shelfQ, juce::Decibels::decibelsToGain (tiltDb)));
}

bool ToneStack::isResting() const noexcept
{
    // A flat shelf is y = 1 · x + s1 with states b1 · x − a1 · y + s2 = 0 and b2 · x − a2 · y = 0:
    // on clear states it gives every sample back exactly.
    const auto flat = [] (const Shelf& shelf)
    {
        const auto& c = shelf.coefficients;
        return c.b0[0] == 1.0f && c.b1[0] == c.a1[0] && c.b2[0] == c.a2[0];
    };
    const auto clear = [] (const Shelf& shelf)
    {
        for (int lane = 0; lane < 4; ++lane)
            if (shelf.s1[lane] != 0.0f || shelf.s2[lane] != 0.0f)
                return false;
        return true;
    };
    return flat (lowShelf) && flat (highShelf) && clear (lowShelf) && clear (highShelf);
}

void ToneStack::process (juce::AudioBuffer<float>& buffer) noexcept
{
    updateTiltFilters (tilt.skip (buffer.getNumSamples()));

    // Flat is where the tilt rests by default.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    if (numChannels == 0 || isResting())
        return;

    // Both shelves in one pass, both channels side by side. A mono block runs its channel in both
    // lanes and keeps one.
    auto low = lowShelf, high = highShelf;
    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : left;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto y = high.process (low.process (quad (left[i], right[i], 0.0f, 0.0f)));
        right[i] = y[1];
        left[i] = y[0];
    }

    for (auto* shelf : { &low, &high })
    {
        shelf->s1 = zeroWhenTiny (shelf->s1);
        shelf->s2 = zeroWhenTiny (shelf->s2);
    }
    lowShelf = low;
    highShelf = high;
}
