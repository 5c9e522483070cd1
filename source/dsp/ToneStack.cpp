#include "dsp/ToneStack.h"

#include "dsp/RampTarget.h"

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

void ToneStack::prepare (double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate;
    const juce::dsp::ProcessSpec spec { newSampleRate, static_cast<juce::uint32> (maximumBlockSize),
                                        static_cast<juce::uint32> (numChannels) };
    lowShelf.prepare (spec);
    highShelf.prepare (spec);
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
    const auto tiltDb = tiltRangeDb * newTilt;

    // Both channel filters share each coefficient set, so one assignment retunes them; their
    // state carries on. The sets normalise by a0 and keep their storage.
    *lowShelf.state = designLowShelf (sampleRate, lowShelfHz, shelfQ, juce::Decibels::decibelsToGain (-tiltDb));
    *highShelf.state = designHighShelf (sampleRate, highShelfHz, shelfQ, juce::Decibels::decibelsToGain (tiltDb));
}

void ToneStack::process (juce::AudioBuffer<float>& buffer) noexcept
{
    updateTiltFilters (tilt.skip (buffer.getNumSamples()));
    juce::dsp::AudioBlock<float> block (buffer);
    const juce::dsp::ProcessContextReplacing<float> context (block);
    lowShelf.process (context);
    highShelf.process (context);
}
