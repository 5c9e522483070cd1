#pragma once

/** Reading between the samples of a delay line. */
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

/** The straight line between a and b at fraction t. */
inline float linear (float a, float b, float t) noexcept
{
    return a + (b - a) * t;
}
} // namespace Interpolation
