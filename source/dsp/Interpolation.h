#pragma once

#include <cmath>

/** Reads between the samples of a delay line (a ring buffer). */
namespace Interpolation
{
/** The 4-point Catmull-Rom cubic between y0 and y1 at fraction t (0 … 1), from their neighbours
    ym1 before and y2 after: exact on the samples, and exact on a straight line. */
inline float catmullRom (float ym1, float y0, float y1, float y2, float t) noexcept
{
    const auto q1 = 0.5f * (y1 - ym1);
    const auto q2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const auto q3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return y0 + t * (q1 + t * (q2 + t * q3));
}

/** Catmull-Rom read at `position` from a ring whose size is a power of two (`mask` is the size
    − 1); positions outside the ring, negative ones too, wrap. */
inline float catmullRomInMaskedRing (const float* ring, int mask, float position) noexcept
{
    const auto i = static_cast<int> (std::floor (position));
    const auto t = position - static_cast<float> (i);
    return catmullRom (ring[(i - 1) & mask], ring[i & mask], ring[(i + 1) & mask], ring[(i + 2) & mask], t);
}

/** Catmull-Rom read between ring[k] and ring[k + 1] at fraction t, from a ring of any `length`,
    for 0 ≤ k < length. The neighbours wrap around the ends: the comparisons give exactly the
    indices (k − 1), (k + 1) and (k + 2) mod length, without three integer divisions per read. */
inline float catmullRomInRing (const float* ring, int length, int k, float t) noexcept
{
    const auto kMinus1 = k == 0 ? length - 1 : k - 1;
    auto k1 = k + 1;
    if (k1 == length)
        k1 = 0;
    auto k2 = k1 + 1;
    if (k2 == length)
        k2 = 0;
    return catmullRom (ring[kMinus1], ring[k], ring[k1], ring[k2], t);
}

/** The straight line between a and b at fraction t. */
inline float linear (float a, float b, float t) noexcept
{
    return a + (b - a) * t;
}
} // namespace Interpolation
