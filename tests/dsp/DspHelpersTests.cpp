#include "dsp/DelayLine.h"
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

TEST (DelayLine, ReadsBackWhatWasWrittenAtAnyDelay)
{
    // Five places asked for: a ring of eight, filled twice round.
    DelayLine line;
    line.setMinimumSize (5);
    ASSERT_EQ (line.getSize(), 8);
    for (int i = 0; i < 13; ++i)
        line.push (static_cast<float> (i));
    for (int delay = 1; delay <= 8; ++delay)
        EXPECT_EQ (line.delayed (delay), static_cast<float> (13 - delay)) << delay;

    // A block written across the end of the ring and read back across it, then a reset.
    const std::vector<float> block { 0.5f, -0.25f, 0.75f, 1.0f, -1.0f, 0.125f };
    line.push (block.data(), static_cast<int> (block.size()));
    std::vector<float> back (block.size());
    line.read (line.getWritePosition() - static_cast<int> (block.size()), back.data(), static_cast<int> (back.size()));
    EXPECT_EQ (back, block);
    EXPECT_EQ (line.delayed (7), 12.0f);

    line.reset();
    EXPECT_EQ (line.getWritePosition(), 0);
    for (int delay = 1; delay <= 8; ++delay)
        EXPECT_EQ (line.delayed (delay), 0.0f);
}

TEST (DelayLine, ReadsBetweenSamplesExactlyOnThemAndOnAStraightLine)
{
    const std::vector<float> samples { 0.3f, -0.7f, 0.2f, 0.9f, -0.4f, 0.6f, -0.1f, 0.5f };
    DelayLine ring;
    ring.setMinimumSize (8);
    ring.push (samples.data(), 8);
    for (int i = -8; i < 16; ++i)
    {
        const auto expected = samples[static_cast<size_t> (i & 7)];
        EXPECT_EQ (ring.cubicAt (static_cast<float> (i)), expected) << i;
        EXPECT_EQ (ring.linearAt (static_cast<float> (i)), expected) << i;
    }

    // Half-way between the last and the first sample: (−y₋₁ + 9y₀ + 9y₁ − y₂) / 16 of the wrapped
    // neighbours, from either side of the ring's start.
    const auto halfWay = (-samples[6] + 9.0f * samples[7] + 9.0f * samples[0] - samples[1]) / 16.0f;
    EXPECT_NEAR (ring.cubicAt (-0.5f), halfWay, 1e-6f);
    EXPECT_NEAR (ring.cubicAt (7.5f), halfWay, 1e-6f);
    EXPECT_NEAR (ring.cubic (7, 0.5f), halfWay, 1e-6f);
    EXPECT_NEAR (ring.linear (-1, 0.25f), samples[7] + 0.25f * (samples[0] - samples[7]), 1e-6f);

    // A straight line comes back exactly between the samples.
    DelayLine line;
    line.setMinimumSize (8);
    for (int i = 0; i < 8; ++i)
        line.push (static_cast<float> (i));
    EXPECT_NEAR (line.cubicAt (3.25f), 3.25f, 1e-6f);
    EXPECT_NEAR (line.cubic (3, 0.25f), 3.25f, 1e-6f);
    EXPECT_EQ (Interpolation::linear (2.0f, 4.0f, 0.25f), 2.5f);
}
