#include "dsp/ToneStack.h"

#include "dsp/RampTarget.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float tiltRangeDb = 6.0f;
constexpr float lowShelfHz = 400.0f;
constexpr float highShelfHz = 2500.0f;
constexpr float shelfQ = 0.707f;
constexpr float smallestGainFactor = 1.0e-15f;
constexpr double tiltRampSeconds = 0.02;

/** The shared quantities of the shelf designs: A, cos ω and β. */
struct ShelfTerms
{
    float a, k, beta;
};

ShelfTerms shelfTerms (double sampleRate, float cornerHz, float q, float gainFactor) noexcept
{
    const auto a = std::sqrt (juce::jmax (gainFactor, smallestGainFactor));
    const auto omega = 2.0f * juce::MathConstants<float>::pi * cornerHz / static_cast<float> (sampleRate);
    return { a, std::cos (omega), std::sin (omega) * std::sqrt (a) / q };
}
} // namespace

ToneStack::ShelfDesign ToneStack::designLowShelf (double rate, float cornerHz, float q, float gainFactor) noexcept
{
    const auto [a, k, beta] = shelfTerms (rate, cornerHz, q, gainFactor);
    return { a * ((a + 1.0f) - (a - 1.0f) * k + beta), 2.0f * a * ((a - 1.0f) - (a + 1.0f) * k),
             a * ((a + 1.0f) - (a - 1.0f) * k - beta), (a + 1.0f) + (a - 1.0f) * k + beta,
             -2.0f * ((a - 1.0f) + (a + 1.0f) * k),    (a + 1.0f) + (a - 1.0f) * k - beta };
}

ToneStack::ShelfDesign ToneStack::designHighShelf (double rate, float cornerHz, float q, float gainFactor) noexcept
{
    const auto [a, k, beta] = shelfTerms (rate, cornerHz, q, gainFactor);
    return { a * ((a + 1.0f) + (a - 1.0f) * k + beta), -2.0f * a * ((a - 1.0f) + (a + 1.0f) * k),
             a * ((a + 1.0f) + (a - 1.0f) * k - beta), (a + 1.0f) - (a - 1.0f) * k + beta,
             2.0f * ((a - 1.0f) - (a + 1.0f) * k),     (a + 1.0f) - (a - 1.0f) * k - beta };
}

std::array<ToneStack::ShelfDesign, 2> ToneStack::designTilt (double rate, float newTilt) noexcept
{
    const auto tiltDb = tiltRangeDb * newTilt;
    return { designLowShelf (rate, lowShelfHz, shelfQ, juce::Decibels::decibelsToGain (-tiltDb)),
             designHighShelf (rate, highShelfHz, shelfQ, juce::Decibels::decibelsToGain (tiltDb)) };
}

void ToneStack::Shelf::design (const ShelfDesign& raw) noexcept
{
    // Multiplied by the reciprocal of a0, as the framework normalises.
    const auto a0Inverse = raw[3] != 0.0f ? 1.0f / raw[3] : 0.0f;
    b0 = raw[0] * a0Inverse;
    b1 = raw[1] * a0Inverse;
    b2 = raw[2] * a0Inverse;
    a1 = raw[4] * a0Inverse;
    a2 = raw[5] * a0Inverse;
}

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
    states = {};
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
    // Both channels share the designs; their states carry on.
    const auto [low, high] = designTilt (sampleRate, newTilt);
    lowShelf.design (low);
    highShelf.design (high);
}

void ToneStack::process (juce::AudioBuffer<float>& buffer) noexcept
{
    updateTiltFilters (tilt.skip (buffer.getNumSamples()));

    // Flat designs on clear states give every sample back exactly: y = 1 · x + 0, and the states
    // stay b1 · x − a1 · y + 0 = 0. Flat is where the tilt rests by default.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const bool flat = lowShelf.isIdentity() && highShelf.isIdentity();
    if (numChannels == 0
        || (flat && std::all_of (states.begin(), states.end(), [] (const auto& s) { return s.isClear(); })))
        return;

    const auto lo = lowShelf, hi = highShelf;
    const auto numSamples = buffer.getNumSamples();

    // Both shelves in one pass, and both channels side by side, so that each channel's chain of
    // dependent steps overlaps the other's. Each step is the framework's, term for term.
    std::array<float*, maxChannels> io { buffer.getWritePointer (0),
                                         numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    auto runSample = [&lo, &hi] (float x, ChannelState& s) noexcept
    {
        const auto y = (x * lo.b0) + s.low1;
        s.low1 = (x * lo.b1) - (y * lo.a1) + s.low2;
        s.low2 = (x * lo.b2) - (y * lo.a2);

        const auto z = (y * hi.b0) + s.high1;
        s.high1 = (y * hi.b1) - (z * hi.a1) + s.high2;
        s.high2 = (y * hi.b2) - (z * hi.a2);
        return z;
    };

    auto left = states[0], right = states[1];
    for (int i = 0; i < numSamples; ++i)
    {
        io[0][i] = runSample (io[0][i], left);
        if (numChannels > 1)
            io[1][i] = runSample (io[1][i], right);
    }

    // The framework rounds states this close to zero down to it after every block, which is also
    // what lets a flat tilt's ringing end.
    for (auto* s : { &left, &right })
        for (auto* v : { &s->low1, &s->low2, &s->high1, &s->high2 })
            if (! (*v < -1.0e-8f || *v > 1.0e-8f))
                *v = 0.0f;
    states = { left, right };
}
