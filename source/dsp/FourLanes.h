/*
 * Arithmetic, comparisons and bit operations on four floats at once, behind one set of function
 * names with two implementations chosen by the compiler. Comparisons yield a mask per lane, all
 * ones or all zeros, which Choice turns into a selection through bit operations instead of a
 * branch. The helpers after the two implementations use only the shared functions, so a change to
 * one implementation needs its match in the other.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** Four float lanes, for per-sample code that runs both stereo channels (and sometimes two stages
    of a chain) side by side: one instruction per operation for all four. GCC and Clang give real
    vector registers; elsewhere a plain struct does the same lane by lane, with the same results. */
namespace FourLanes
{
#if defined(__GNUC__)
using Quad = float __attribute__ ((vector_size (16)));
using QuadMask = std::int32_t __attribute__ ((vector_size (16)));

inline Quad quad (float a, float b, float c, float d) noexcept
{
    return Quad { a, b, c, d };
}
// Reinterprets the bits without converting the number: 1.0f becomes 0x3f800000, not 1.
inline QuadMask bitsOf (Quad v) noexcept
{
    return reinterpret_cast<QuadMask> (v);
}
inline Quad fromBits (QuadMask m) noexcept
{
    return reinterpret_cast<Quad> (m);
}
inline QuadMask mask (bool a, bool b, bool c, bool d) noexcept
{
    // Negating the bool as an integer gives -1, all bits set, for true and 0 for false, the same
    // form a vector comparison produces.
    return QuadMask { -std::int32_t { a }, -std::int32_t { b }, -std::int32_t { c }, -std::int32_t { d } };
}
inline QuadMask greaterThan (Quad a, Quad b) noexcept
{
    return a > b;
}
inline QuadMask signOf (Quad v) noexcept
{
    // The right shift of a signed lane copies its top bit into all 32, so a negative value gives
    // -1 and a positive one 0. Negative zero counts as negative, which a test against 0 would
    // miss.
    return bitsOf (v) >> 31;
}
inline Quad clamp (Quad v, Quad lo, Quad hi) noexcept
{
#if defined(__SSE2__)
    return _mm_min_ps (_mm_max_ps (v, lo), hi);
#else
    // On vector types the conditional operator chooses lane by lane.
    v = v < lo ? lo : v;
    return v > hi ? hi : v;
#endif
}
/** [a0, a1, b0, b1] */
inline Quad lowHalves (Quad a, Quad b) noexcept
{
    // Indices 0 to 3 name lanes of the first argument, 4 to 7 those of the second.
    return __builtin_shufflevector (a, b, 0, 1, 4, 5);
}
/** [a2, a3, a2, a3] */
inline Quad highHalf (Quad a) noexcept
{
    return __builtin_shufflevector (a, a, 2, 3, 2, 3);
}
#else
struct Quad
{
    std::array<float, 4> lanes;
    float operator[] (size_t i) const noexcept { return lanes[i]; }
};
struct QuadMask
{
    std::array<std::int32_t, 4> lanes;
};

// Builds a result by calling the operation with each lane index, 0 to 3; the arithmetic and mask
// operators below are written with it.
template <typename Result, typename Operation>
Result lanewise (Operation operation) noexcept
{
    Result r;
    for (size_t i = 0; i < 4; ++i)
        r.lanes[i] = operation (i);
    return r;
}

inline Quad quad (float a, float b, float c, float d) noexcept
{
    return Quad { { a, b, c, d } };
}
inline Quad operator+ (Quad a, Quad b) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return a.lanes[i] + b.lanes[i]; });
}
inline Quad operator- (Quad a, Quad b) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return a.lanes[i] - b.lanes[i]; });
}
inline Quad operator- (Quad a) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return -a.lanes[i]; });
}
inline Quad operator* (Quad a, Quad b) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return a.lanes[i] * b.lanes[i]; });
}
inline Quad operator/ (Quad a, Quad b) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return a.lanes[i] / b.lanes[i]; });
}
inline QuadMask operator& (QuadMask a, QuadMask b) noexcept
{
    return lanewise<QuadMask> ([&] (size_t i) { return a.lanes[i] & b.lanes[i]; });
}
inline QuadMask operator& (QuadMask a, std::int32_t b) noexcept
{
    return lanewise<QuadMask> ([&] (size_t i) { return a.lanes[i] & b; });
}
inline QuadMask operator^ (QuadMask a, QuadMask b) noexcept
{
    return lanewise<QuadMask> ([&] (size_t i) { return a.lanes[i] ^ b.lanes[i]; });
}
inline QuadMask bitsOf (Quad v) noexcept
{
    QuadMask m;
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules.
    std::memcpy (m.lanes.data(), v.lanes.data(), sizeof (m.lanes));
    return m;
}
inline Quad fromBits (QuadMask m) noexcept
{
    Quad v;
    std::memcpy (v.lanes.data(), m.lanes.data(), sizeof (v.lanes));
    return v;
}
inline QuadMask mask (bool a, bool b, bool c, bool d) noexcept
{
    return QuadMask { { -std::int32_t { a }, -std::int32_t { b }, -std::int32_t { c }, -std::int32_t { d } } };
}
inline QuadMask greaterThan (Quad a, Quad b) noexcept
{
    // -1 rather than 1, because the mask is used bitwise and must cover the whole lane.
    return lanewise<QuadMask> ([&] (size_t i) { return a.lanes[i] > b.lanes[i] ? -1 : 0; });
}
inline QuadMask signOf (Quad v) noexcept
{
    return lanewise<QuadMask> ([&] (size_t i) { return std::signbit (v.lanes[i]) ? -1 : 0; });
}
inline Quad clamp (Quad v, Quad lo, Quad hi) noexcept
{
    return lanewise<Quad> ([&] (size_t i) { return juce::jlimit (lo.lanes[i], hi.lanes[i], v.lanes[i]); });
}
inline Quad lowHalves (Quad a, Quad b) noexcept
{
    return quad (a[0], a[1], b[0], b[1]);
}
inline Quad highHalf (Quad a) noexcept
{
    return quad (a[2], a[3], a[2], a[3]);
}
#endif

inline Quad splat (float v) noexcept
{
    return quad (v, v, v, v);
}
// Repeats the stereo pair, so that lanes 0 and 1 can serve one stage and lanes 2 and 3 another.
inline Quad pair (float left, float right) noexcept
{
    return quad (left, right, left, right);
}
inline Quad absolute (Quad v) noexcept
{
    // Clears only the sign bit, so -2.5 becomes 2.5 and the magnitude stays exact.
    return fromBits (bitsOf (v) & 0x7fffffff);
}

/** One of two fixed values, picked lane by lane as b ^ (mask & (a ^ b)): exact, and no blend. */
struct Choice
{
    Choice (Quad ifTrue, Quad ifFalse) noexcept
        : whenFalse (bitsOf (ifFalse)), difference (bitsOf (ifTrue) ^ bitsOf (ifFalse))
    {
    }

    // A lane of ones gives b ^ (a ^ b) = a, and a lane of zeros leaves b. Any other mask value
    // would mix bits of the two numbers.
    Quad pick (QuadMask condition) const noexcept { return fromBits (whenFalse ^ (condition & difference)); }

    QuadMask whenFalse, difference;
};
} // namespace FourLanes
