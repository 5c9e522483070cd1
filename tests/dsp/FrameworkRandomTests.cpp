#include "dsp/FrameworkRandom.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
/** The seed from which the generator's next step lands on `state`: the step is invertible, as the
    multiplier is odd. */
juce::int64 seedBefore (std::uint64_t state)
{
    std::uint64_t inverse = FrameworkRandom::multiplier; // Newton's iteration for the inverse mod 2^64
    for (int i = 0; i < 5; ++i)
        inverse *= 2 - FrameworkRandom::multiplier * inverse;
    return static_cast<juce::int64> (((state - FrameworkRandom::increment) * inverse) & FrameworkRandom::seedMask);
}
} // namespace

TEST (FrameworkRandom, DrawsTheFrameworkGeneratorsFloatsOneByOne)
{
    // Ordinary seeds, and one whose first draw rounds up to 1 as a float, which the framework
    // returns as the float just below 1.
    const auto roundsToOne = seedBefore (std::uint64_t { 0xffffffc0 } << 16);
    for (juce::int64 seed : { juce::int64 { 1 }, juce::int64 { 0x123456789abcdef }, roundsToOne })
    {
        juce::Random random (seed);
        auto state = static_cast<std::uint64_t> (seed);
        for (int i = 0; i < 10000; ++i)
        {
            state = FrameworkRandom::next (state);
            const auto draw = FrameworkRandom::drawToFloat (FrameworkRandom::drawFromSeed (state)) * 0x1p-32f;
            ASSERT_EQ (draw, random.nextFloat()) << seed << " draw " << i;
            ASSERT_EQ (static_cast<juce::int64> (state), random.getSeed()) << seed << " draw " << i;
        }
    }

    juce::Random random (roundsToOne);
    EXPECT_EQ (random.nextFloat(), 1.0f - std::numeric_limits<float>::epsilon());
}

TEST (FrameworkRandom, SeedJumpsAheadExactlyLikeTheFrameworkGenerator)
{
    for (juce::int64 seed : { juce::int64 { 0 }, juce::int64 { 1 }, juce::int64 { 0x123456789abcdef } })
        for (std::uint64_t draws : { 0u, 1u, 2u, 777u, 8192u })
        {
            juce::Random random (seed);
            random.nextInt(); // settle the seed into the generator's 48 bits
            const auto from = random.getSeed();
            for (std::uint64_t i = 0; i < draws; ++i)
                random.nextFloat();
            EXPECT_EQ (FrameworkRandom::seedAfter (from, draws), random.getSeed()) << seed << " " << draws;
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
