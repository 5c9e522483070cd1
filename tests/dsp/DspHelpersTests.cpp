#include "dsp/Flutter.h"
#include "dsp/FrequencyLimits.h"
#include "dsp/Interpolation.h"
#include "dsp/OnePole.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <complex>
#include <vector>

TEST (OnePole, CoefficientsFollowTheirFormulasInEitherPrecision)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    struct Case
    {
        double value, rate;
    };
    for (const auto& [value, rate] : { Case { 650.0, 48000.0 }, Case { 9.0, 44100.0 }, Case { 0.12, 96000.0 } })
    {
        EXPECT_NEAR (OnePole::poleForFrequency (value, rate), std::exp (-2.0 * pi * value / rate), 1e-15);
        EXPECT_NEAR (OnePole::poleForAngularFrequency (value, rate), std::exp (-value / rate), 1e-15);
        EXPECT_NEAR (OnePole::poleForTimeConstant (value, rate), std::exp (-1.0 / (value * rate)), 1e-15);
        EXPECT_NEAR (OnePole::stepForTimeConstant (value, rate), 1.0 - std::exp (-1.0 / (value * rate)), 1e-15);
        EXPECT_NEAR (OnePole::stepOver (1.0 / rate, value), 1.0 - std::exp (-1.0 / (rate * value)), 1e-15);

        const auto valueF = static_cast<float> (value), rateF = static_cast<float> (rate);
        EXPECT_NEAR (OnePole::poleForFrequency (valueF, rateF), std::exp (-2.0 * pi * value / rate), 1e-6);
        EXPECT_NEAR (OnePole::stepForTimeConstant (valueF, rateF), 1.0 - std::exp (-1.0 / (value * rate)), 1e-6);
    }
}

TEST (OnePole, APoleAtTheCornerHalvesThePowerThere)
{
    // y = x + (y − x) × p is the low-pass (1 − p) / (1 − p z⁻¹); at its corner it passes half the power
    // (for corners well below the rate, where the bilinear warping is small).
    constexpr double rate = 48000.0, corner = 100.0;
    const auto p = OnePole::poleForFrequency (corner, rate);
    const auto w = juce::MathConstants<double>::twoPi * corner / rate;
    const auto gain = (1.0 - p) / std::abs (std::complex<double> (1.0) - p * std::polar (1.0, -w));
    EXPECT_NEAR (gain * gain, 0.5, 0.005);
}

TEST (FrequencyLimits, TheHighestCornerIsJustBelowNyquistInThePrecisionOfTheRate)
{
    EXPECT_EQ (FrequencyLimits::highestCorner (48000.0), 0.45 * 48000.0);
    EXPECT_EQ (FrequencyLimits::highestCorner (44100.0f), 0.45f * 44100.0f);
    EXPECT_LT (FrequencyLimits::highestCorner (96000.0), 48000.0);
}

TEST (Flutter, TheNormaliserBringsFilteredNoiseToAThirdOfTheRange)
{
    // Uniform draws in ±1 have a standard deviation of 1/√3; after the low-pass and the normaliser it
    // is 1/√3 / 1.7, whatever the band and the rate.
    for (const auto& [bandHz, rate] : { std::pair { 9.0, 48000.0 }, std::pair { 6.0, 96000.0 } })
    {
        const auto pole = OnePole::poleForFrequency (bandHz, rate);
        const auto gain = Flutter::normaliser (pole);
        juce::Random random (7);
        double state = 0.0, sumOfSquares = 0.0;
        constexpr int settle = 100000, count = 8000000;
        for (int n = 0; n < settle + count; ++n)
        {
            const auto draw = 2.0 * random.nextDouble() - 1.0;
            state = draw + (state - draw) * pole;
            if (n >= settle)
                sumOfSquares += (gain * state) * (gain * state);
        }
        const auto deviation = std::sqrt (sumOfSquares / count);
        EXPECT_NEAR (deviation, 1.0 / std::sqrt (3.0) / Flutter::spread, 0.05 * deviation) << bandHz << " " << rate;
    }
}

TEST (Interpolation, CatmullRomIsExactOnSamplesAndWrapsBothWays)
{
    const std::vector<float> ring { 0.3f, -0.7f, 0.2f, 0.9f, -0.4f, 0.6f, -0.1f, 0.5f };
    constexpr int mask = 7;
    for (int i = -8; i < 16; ++i)
        EXPECT_EQ (Interpolation::catmullRomInMaskedRing (ring.data(), mask, static_cast<float> (i)),
                   ring[static_cast<size_t> (i & mask)])
            << i;

    // Half-way between the last and the first sample: (−y₋₁ + 9y₀ + 9y₁ − y₂) / 16 of the wrapped
    // neighbours ring[6], ring[7], ring[0], ring[1].
    const auto halfWay = (-ring[6] + 9.0f * ring[7] + 9.0f * ring[0] - ring[1]) / 16.0f;
    EXPECT_NEAR (Interpolation::catmullRomInMaskedRing (ring.data(), mask, -0.5f), halfWay, 1e-6f);
    EXPECT_NEAR (Interpolation::catmullRomInMaskedRing (ring.data(), mask, 7.5f), halfWay, 1e-6f);
    EXPECT_NEAR (Interpolation::catmullRomInRing (ring.data(), 8, 7, 0.5f), halfWay, 1e-6f);

    // A straight line comes back exactly between the samples.
    const std::vector<float> line { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f };
    EXPECT_NEAR (Interpolation::catmullRomInMaskedRing (line.data(), mask, 3.25f), 3.25f, 1e-6f);
    EXPECT_NEAR (Interpolation::catmullRomInRing (line.data(), 8, 3, 0.25f), 3.25f, 1e-6f);
}

TEST (Interpolation, ARingOfAnyLengthWrapsAtItsOwnEnd)
{
    // Five samples: the neighbours of the first and the last two wrap around the end.
    const std::vector<float> ring { 0.3f, -0.7f, 0.2f, 0.9f, -0.4f };
    constexpr int length = 5;
    for (int k = 0; k < length; ++k)
    {
        const auto at = [&ring] (int i) { return ring[static_cast<size_t> ((i + length) % length)]; };
        EXPECT_EQ (Interpolation::catmullRomInRing (ring.data(), length, k, 0.3f),
                   Interpolation::catmullRom (at (k - 1), at (k), at (k + 1), at (k + 2), 0.3f))
            << k;
    }
    EXPECT_EQ (Interpolation::linear (2.0f, 4.0f, 0.25f), 2.5f);
}
