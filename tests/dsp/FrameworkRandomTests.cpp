#include "dsp/FrameworkRandom.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <array>

// The fuzz draws its hiss a block at a time from its own copy of the generator. What the sound
// needs is that the hiss is uniform noise, the same on every run, and that jumping ahead lands
// where drawing one by one would; the sound references guard the hiss itself. (The generator is
// the framework's today, but nothing may depend on the framework keeping it.)

namespace
{
/** The seed from which the generator's next step lands on `state`: the step is invertible, as the
    multiplier is odd. */
std::uint64_t seedBefore (std::uint64_t state)
{
    std::uint64_t inverse = FrameworkRandom::multiplier; // Newton's iteration for the inverse mod 2^64
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - FrameworkRandom::multiplier * inverse;
    return ((state - FrameworkRandom::increment) * inverse) & FrameworkRandom::seedMask;
}

float drawAfter (std::uint64_t& seed)
{
    seed = FrameworkRandom::next (seed);
    return FrameworkRandom::drawToFloat (FrameworkRandom::drawFromSeed (seed)) * 0x1p-32f;
}
} // namespace

TEST (FrameworkRandom, DrawsAreUniformAndBelowOne)
{
    constexpr int draws = 1 << 20, bins = 16;
    std::array<int, bins> histogram {};
    double sum = 0.0, sumOfSquares = 0.0;
    std::uint64_t seed = 1;
    for (int i = 0; i < draws; ++i)
    {
        const auto draw = drawAfter (seed);
        ASSERT_GE (draw, 0.0f);
        ASSERT_LT (draw, 1.0f);
        ++histogram[static_cast<size_t> (draw * bins)];
        sum += draw;
        sumOfSquares += static_cast<double> (draw) * draw;
    }

    // Each bin within 5 standard deviations of its share; the mean and variance of a uniform draw.
    const auto share = draws / bins;
    for (const auto count : histogram)
        EXPECT_NEAR (count, share, 5.0 * std::sqrt (share));
    const auto mean = sum / draws;
    EXPECT_NEAR (mean, 0.5, 0.002);
    EXPECT_NEAR (sumOfSquares / draws - mean * mean, 1.0 / 12.0, 0.001);

    // A draw whose float would round up to 1 comes out just below it.
    auto roundsToOne = seedBefore (std::uint64_t { 0xffffffc0 } << 16);
    EXPECT_EQ (drawAfter (roundsToOne), 1.0f - std::numeric_limits<float>::epsilon());
}

TEST (FrameworkRandom, JumpingAheadLandsWhereDrawingOneByOneDoes)
{
    for (const std::uint64_t seed : { std::uint64_t { 0 }, std::uint64_t { 1 }, std::uint64_t { 0x123456789abc } })
        for (const std::uint64_t draws : { 0u, 1u, 2u, 777u, 8192u })
        {
            auto stepped = seed;
            for (std::uint64_t i = 0; i < draws; ++i)
                stepped = FrameworkRandom::next (stepped);
            EXPECT_EQ (FrameworkRandom::seedAfter (static_cast<juce::int64> (seed), draws),
                       static_cast<juce::int64> (stepped))
                << seed << " " << draws;
        }
}

TEST (FrameworkRandom, InlineDrawsFollowTheGeneratorAndHandItsSeedBack)
{
    juce::Random reference (45), followed (45);
    {
        FrameworkRandom::Draws draws (followed);
        for (int i = 0; i < 3000; ++i)
        {
            if (i % 3 == 2)
                ASSERT_EQ (draws.nextBool(), reference.nextBool()) << "draw " << i;
            else
                ASSERT_EQ (draws.nextFloat(), reference.nextFloat()) << "draw " << i;
        }
    }
    EXPECT_EQ (followed.getSeed(), reference.getSeed());
}
