#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if ! defined(__GNUC__)
#error "The DSP code is written with the vector extension of GCC and Clang"
#endif

/** Float vectors: one instruction per operation for all lanes. Two uses: per-sample code that runs
    independent signals side by side (both stereo channels, or two stages of a chain, in four lanes),
    and block loops that compute neighbouring outputs together (four lanes on any x86-64, eight in
    the loops built for AVX2). Written with the vector extension of GCC and Clang, whose operators
    work lane by lane and take a scalar as a vector of that value. */
namespace Lanes
{
using Float4 = float __attribute__ ((vector_size (4 * sizeof (float))));
using Float8 = float __attribute__ ((vector_size (8 * sizeof (float))));
using Mask4 = std::int32_t __attribute__ ((vector_size (4 * sizeof (std::int32_t))));

template <typename Vector>
constexpr int widthOf = static_cast<int> (sizeof (Vector) / sizeof (float));

//==============================================================================
// Block loops. These take and give vectors by reference and are always inlined, so that a loop
// built for AVX2 keeps its eight-lane vectors in registers instead of passing them through a call
// of the plain build.

template <typename Vector>
[[gnu::always_inline]] inline void load (Vector& v, const float* p) noexcept
{
    std::memcpy (&v, p, sizeof (Vector));
}

template <typename Vector>
[[gnu::always_inline]] inline void store (float* p, const Vector& v) noexcept
{
    std::memcpy (p, &v, sizeof (Vector));
}

/** Stores a and b as a0 b0 a1 b1 …: two vectors' worth of interleaved samples. */
template <typename Vector>
[[gnu::always_inline]] inline void storeInterleaved (float* p, const Vector& a, const Vector& b) noexcept
{
    constexpr auto width = widthOf<Vector>;
    if constexpr (width == 8)
    {
        store (p, __builtin_shufflevector (a, b, 0, 8, 1, 9, 2, 10, 3, 11));
        store (p + width, __builtin_shufflevector (a, b, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    else
    {
        static_assert (width == 4);
        store (p, __builtin_shufflevector (a, b, 0, 4, 1, 5));
        store (p + width, __builtin_shufflevector (a, b, 2, 6, 3, 7));
    }
}

//==============================================================================
// Signals side by side in four lanes.

inline Float4 quad (float a, float b, float c, float d) noexcept
{
    return Float4 { a, b, c, d };
}

inline Float4 splat (float v) noexcept
{
    return quad (v, v, v, v);
}

/** [left, right, left, right] */
inline Float4 pair (float left, float right) noexcept
{
    return quad (left, right, left, right);
}

inline Mask4 bitsOf (Float4 v) noexcept
{
    return reinterpret_cast<Mask4> (v);
}

inline Float4 fromBits (Mask4 m) noexcept
{
    return reinterpret_cast<Float4> (m);
}

inline Mask4 mask (bool a, bool b, bool c, bool d) noexcept
{
    return Mask4 { -std::int32_t { a }, -std::int32_t { b }, -std::int32_t { c }, -std::int32_t { d } };
}

inline Mask4 greaterThan (Float4 a, Float4 b) noexcept
{
    return a > b;
}

/** All ones in the lanes whose sign bit is set. */
inline Mask4 signOf (Float4 v) noexcept
{
    return bitsOf (v) >> 31;
}

inline Float4 absolute (Float4 v) noexcept
{
    return fromBits (bitsOf (v) & 0x7fffffff);
}

inline Float4 clamp (Float4 v, Float4 lo, Float4 hi) noexcept
{
#if defined(__SSE2__)
    return _mm_min_ps (_mm_max_ps (v, lo), hi);
#else
    v = v < lo ? lo : v;
    return v > hi ? hi : v;
#endif
}

/** [a0, a1, b0, b1] */
inline Float4 lowHalves (Float4 a, Float4 b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 1, 4, 5);
}

/** [a2, a3, a2, a3] */
inline Float4 highHalf (Float4 a) noexcept
{
    return __builtin_shufflevector (a, a, 2, 3, 2, 3);
}

/** One of two fixed values, picked lane by lane as b ^ (mask & (a ^ b)): exact, and no blend. */
struct Choice
{
    Choice (Float4 ifTrue, Float4 ifFalse) noexcept
        : whenFalse (bitsOf (ifFalse)), difference (bitsOf (ifTrue) ^ bitsOf (ifFalse))
    {
    }

    Float4 pick (Mask4 condition) const noexcept { return fromBits (whenFalse ^ (condition & difference)); }

    Mask4 whenFalse, difference;
};
} // namespace Lanes
