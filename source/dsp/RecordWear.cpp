#include "dsp/RecordWear.h"

#include "dsp/Flutter.h"
#include "dsp/FrequencyLimits.h"
#include "dsp/OnePole.h"
#include "dsp/RampTarget.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

constexpr float ringSeconds = 0.01f; // longest modulation delay, with a margin of samples below
constexpr int ringMarginSamples = 8;
constexpr int interpolationHeadroom = 3; // the delay stays this far inside the ring
constexpr double wearRampSeconds = 0.05;

// Bandwidth: the low-pass closes from 20 kHz and the high-pass opens from 15 Hz as wear grows.
constexpr float openLowPassHz = 20000.0f;
constexpr float lowPassWearRatio = 0.22f; // 4.4 kHz at full wear
constexpr float openHighPassHz = 15.0f;
constexpr float highPassWearRatio = 9.0f; // 135 Hz at full wear

// Wow and flutter depths in seconds of delay at full wear.
constexpr float wowRateHz = 0.55f;
constexpr float wowDepthSeconds = 0.0024f;
constexpr float flutterBandHz = 6.0f;
constexpr float flutterDepthSeconds = 0.00018f;

// Surface noise at full wear.
constexpr float cracklesPerSecond = 6.0f; // scaled by wear squared: crackles belong to badly worn records
constexpr float ticksPerSecond = 380.0f;
constexpr float crackleSize = 0.1f;
constexpr float tickSize = 0.02f;
constexpr float clickCornerHz = 1500.0f;
constexpr float hissCornerHz = 6000.0f;
constexpr float hissSize = 0.0012f;

/** Uniform in −1 … 1. */
float signedDraw (FrameworkRandom::Draws& draws) noexcept
{
    return 2.0f * draws.nextFloat() - 1.0f;
}
} // namespace

void RecordWear::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    ringLength = static_cast<int> (ringSeconds * sampleRate) + ringMarginSamples;
    for (auto& ring : rings)
        ring.setMinimumSize (ringLength);

    flutterFactor = OnePole::poleForFrequency (flutterBandHz, sampleRate);
    flutterNormaliser = Flutter::normaliser (flutterFactor);
    clickFactor = OnePole::poleForFrequency (clickCornerHz, sampleRate);
    hissFactor = OnePole::poleForFrequency (hissCornerHz, sampleRate);

    ramps.wear.reset (newSampleRate, wearRampSeconds);

    reset();
}

void RecordWear::reset() noexcept
{
    for (auto& ring : rings)
        ring.reset();

    bands = {};
    flutterState = 0.0f;
    clickOut = {};
    previousImpulse = {};
    hissStates = {};
}

RecordWear::Settings RecordWear::settingsFor (float amount) const noexcept
{
    const auto lowPassHz =
        juce::jmin (openLowPassHz * std::pow (lowPassWearRatio, amount), FrequencyLimits::highestCorner (sampleRate));
    const auto highPassHz = openHighPassHz * std::pow (highPassWearRatio, amount);
    const auto crackleChance = cracklesPerSecond * amount * amount / sampleRate;

    Settings settings;
    settings.lowPassFactor = OnePole::poleForFrequency (lowPassHz, sampleRate);
    settings.highPassFactor = OnePole::poleForFrequency (highPassHz, sampleRate);
    settings.wowDepth = wowDepthSeconds * amount * sampleRate;
    settings.flutterDepth = flutterDepthSeconds * amount * sampleRate;
    settings.maxDelay = static_cast<float> (ringLength - interpolationHeadroom);
    settings.crackleChance = crackleChance;
    // Ticks take the next slice of the same draw, so their rate adds to the crackles'.
    settings.tickThreshold = crackleChance + ticksPerSecond * amount / sampleRate;
    settings.tickSize = tickSize * (0.4f + 0.6f * amount);
    settings.hissLevel = hissSize * amount;
    return settings;
}

void RecordWear::setControls (const Controls& controls, bool snap) noexcept
{
    RampTarget::set (ramps.wear, controls.wear, snap);
}

void RecordWear::processBypassed (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    // Keep the delay line filled and the band filters sitting on the signal, so that turning the
    // wear up starts from the current sound instead of from silence.
    const auto numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        rings[static_cast<size_t> (channel)].push (samples, numSamples);

        if (numSamples > 0)
        {
            auto& band = bands[static_cast<size_t> (channel)];
            const auto last = samples[numSamples - 1];
            band.lowPass1 = last;
            band.lowPass2 = last;
            band.highPass = 0.0f;
        }
    }
}

std::array<float, 2> RecordWear::surfaceImpulse (FrameworkRandom::Draws& draws, const Settings& settings) noexcept
{
    // One draw decides between a crackle, a tick and nothing.
    std::array<float, 2> impulse {};
    const auto event = draws.nextFloat();
    if (event < settings.crackleChance)
    {
        // A crackle lands somewhere between the two sides.
        const auto a = crackleSize * signedDraw (draws);
        const auto v = draws.nextFloat();
        impulse = { a * (1.2f - v), a * (0.2f + v) };
    }
    else if (event < settings.tickThreshold)
    {
        // A tick is on one side only.
        const auto a = settings.tickSize * signedDraw (draws);
        if (draws.nextBool())
            impulse[0] = a;
        else
            impulse[1] = a;
    }
    return impulse;
}

void RecordWear::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const auto numSamples = buffer.getNumSamples();

    if (ringLength <= 1) // not prepared yet
        return;

    auto& wear = ramps.wear;
    if (! wear.isSmoothing() && wear.getTargetValue() <= 0.0f)
    {
        processBypassed (buffer, numChannels);
        return;
    }

    const auto settings = settingsFor (wear.skip (numSamples));
    const auto wowStep = wowRateHz / sampleRate;
    std::array<float*, 2> channels { buffer.getWritePointer (0),
                                     numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
    FrameworkRandom::Draws draws (random);

    for (int s = 0; s < numSamples; ++s)
    {
        wowPhase += wowStep;
        if (wowPhase >= 1.0f)
            wowPhase -= 1.0f;

        // Flutter: band-limited noise, normalised and folded into 0 … 1.
        const auto n = signedDraw (draws);
        flutterState = n + (flutterState - n) * flutterFactor;
        const auto flutter = (juce::jlimit (-1.0f, 1.0f, flutterState * flutterNormaliser) + 1.0f) * 0.5f;

        auto delay = (0.5f + 0.5f * std::sin (twoPi * wowPhase)) * settings.wowDepth + flutter * settings.flutterDepth;
        delay = juce::jlimit (0.0f, settings.maxDelay, delay);

        const auto impulse = surfaceImpulse (draws, settings);

        // Leaky differentiator: each single-sample impulse becomes a short sharp click.
        for (size_t side = 0; side < 2; ++side)
        {
            clickOut[side] = clickFactor * clickOut[side] + (impulse[side] - previousImpulse[side]);
            previousImpulse[side] = impulse[side];
        }

        for (auto& hiss : hissStates)
        {
            const auto h = signedDraw (draws);
            hiss = h + (hiss - h) * hissFactor;
        }

        // The read point, `delay` behind the sample written now: whole samples back from the write
        // point (the delay rounded up; it is not negative), then the fraction forward from there.
        const auto below = static_cast<int> (delay);
        const auto whole = static_cast<float> (below) < delay ? below + 1 : below;
        const auto fraction = static_cast<float> (whole) - delay;

        for (size_t channel = 0; channel < static_cast<size_t> (numChannels); ++channel)
        {
            auto& ring = rings[channel];
            auto& band = bands[channel];
            ring.write (channels[channel][s]);

            const auto y = ring.linear (ring.getWritePosition() - whole, fraction);
            band.lowPass1 = y + (band.lowPass1 - y) * settings.lowPassFactor;
            band.lowPass2 = band.lowPass1 + (band.lowPass2 - band.lowPass1) * settings.lowPassFactor;
            band.highPass = band.lowPass2 + (band.highPass - band.lowPass2) * settings.highPassFactor;

            channels[channel][s] =
                (band.lowPass2 - band.highPass) + hissStates[channel] * settings.hissLevel + clickOut[channel];
            ring.advance();
        }
    }
}
