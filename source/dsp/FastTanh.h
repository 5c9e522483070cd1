#pragma once

#include <algorithm>
#include <array>

/** tanh without a library call, for the saturators on the audio path: x·P(x²) / Q(x²), a minimax fit
    of the relative error on |x| ≤ 9 (beyond which tanh is ±1 to float precision), within 3.5e-7 of
    the true value relative to it. Branch-free, so loops over it vectorise, and written for any type
    with the arithmetic operators (float or a vector of floats). */
namespace FastTanh
{
/** Beyond ±limit, tanh is ±1 in float. */
constexpr float limit = 9.0f;

constexpr std::array<float, 5> numerator { 0.99999998f, 0.133811041f, 0.00349567939f, 2.06105054e-05f,
                                           1.33564696e-08f };
constexpr std::array<float, 5> denominator { 1.0f, 0.467144198f, 0.0258773342f, 0.000328578076f, 7.77733387e-07f };

/** tanh(x) / x as a function of z = x², for |x| ≤ limit: P(z) / Q(z), evaluated in Estrin's order
    (the same terms as Horner's rule, in a shorter chain of dependent steps). `p` may carry a factor
    the caller wants applied to the result. */
template <typename T>
T ratio (T z, const std::array<T, 5>& p, const std::array<T, 5>& q) noexcept
{
    const auto z2 = z * z;
    const auto top = (p[0] + z * p[1]) + z2 * ((p[2] + z * p[3]) + z2 * p[4]);
    const auto bottom = (q[0] + z * q[1]) + z2 * ((q[2] + z * q[3]) + z2 * q[4]);
    return top / bottom;
}

/** tanh(x) for |x| ≤ limit. */
inline float withinLimit (float x) noexcept
{
    return x * ratio (x * x, numerator, denominator);
}

/** tanh(x) for any finite x. */
inline float tanh (float x) noexcept
{
    return withinLimit (std::min (limit, std::max (-limit, x)));
}
} // namespace FastTanh
