#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The number sequence of juce::Random, reproduced so that a loop can draw from it without a call
    per draw (and several draws side by side), and can jump ahead: the fuzz draws its hiss this way
    and leaves the framework generator exactly where drawing one by one would have left it.

    The draws come out as the framework's floats to the last bit, and that is worth its few lines:
    the fuzz's DC blocker, a leaky sum at four times the host rate, carries a last-bit change in its
    input on for thousands of samples, so that a hiss rounded another way moves the fuzz's output
    by up to −95 dBFS at 96 kHz.

    The generator: seed = (seed × 0x5deece66d + 11) mod 2^48; a draw is bits 16 … 47 of the new
    seed. */
namespace FrameworkRandom
{
constexpr std::uint64_t multiplier = 0x5deece66dULL;
constexpr std::uint64_t increment = 11;
constexpr std::uint64_t seedMask = (std::uint64_t { 1 } << 48) - 1;

/** The seed after one draw from `seed`. */
inline std::uint64_t next (std::uint64_t seed) noexcept
{
    return (seed * multiplier + increment) & seedMask;
}

/** The seed after `draws` further draws from `seed`, in a few steps: the generator's affine step
    composed with itself (square and multiply). */
inline std::int64_t seedAfter (std::int64_t seed, std::uint64_t draws) noexcept
{
    std::uint64_t stepMultiplier = multiplier, stepIncrement = increment;
    std::uint64_t totalMultiplier = 1, totalIncrement = 0;
    for (; draws > 0; draws >>= 1)
    {
        if ((draws & 1) != 0)
        {
            totalMultiplier *= stepMultiplier;
            totalIncrement = totalIncrement * stepMultiplier + stepIncrement;
        }
        stepIncrement = stepIncrement * stepMultiplier + stepIncrement;
        stepMultiplier *= stepMultiplier;
    }
    return static_cast<std::int64_t> ((totalMultiplier * static_cast<std::uint64_t> (seed) + totalIncrement)
                                      & seedMask);
}

// The framework's float draw is bits 16 … 47 of the seed over 2^32, except that a value rounding up
// to 1 is returned as 1 - ε. Those are the values from 2^32 - 128 up, and 2^32 - 512 is the one that
// converts to 1 - ε exactly.
constexpr std::uint32_t firstValueRoundingToOne = 0xffffff80u;
constexpr std::uint32_t valueForOneMinusEpsilon = 0xfffffe00u;

/** The draw that left the generator at `seed`, such that its conversion to float is
    Random::nextFloat × 2^32. */
inline std::uint32_t drawFromSeed (std::uint64_t seed) noexcept
{
    const auto value = static_cast<std::uint32_t> (seed >> 16);
    return value >= firstValueRoundingToOne ? valueForOneMinusEpsilon : value;
}

/** A 32-bit draw as a float, rounded once as a direct conversion would be, from halves that convert
    exactly (so that the compiler can turn four at a time with the signed vector conversion). */
inline float drawToFloat (std::uint32_t draw) noexcept
{
    const auto high = static_cast<std::int32_t> (draw >> 16), low = static_cast<std::int32_t> (draw & 0xffffu);
    return static_cast<float> (high) * 65536.0f + static_cast<float> (low);
}
/** A generator's draws, worked out inline on a copy of its seed that goes back to it at the end:
    the numbers nextFloat() and nextBool() would give, without a call for each. A loop that draws
    every sample keeps its other values in registers across the draws. */
class Draws
{
public:
    explicit Draws (juce::Random& generatorToFollow) noexcept
        : generator (generatorToFollow), seed (static_cast<std::uint64_t> (generatorToFollow.getSeed()))
    {
    }

    ~Draws() { generator.setSeed (static_cast<std::int64_t> (seed)); }

    Draws (const Draws&) = delete;
    Draws& operator= (const Draws&) = delete;

    float nextFloat() noexcept
    {
        seed = next (seed);
        return drawToFloat (drawFromSeed (seed)) * 0x1p-32f;
    }

    bool nextBool() noexcept
    {
        seed = next (seed);
        return (static_cast<std::uint32_t> (seed >> 16) & 0x40000000u) != 0;
    }

private:
    juce::Random& generator;
    std::uint64_t seed;
};
} // namespace FrameworkRandom
