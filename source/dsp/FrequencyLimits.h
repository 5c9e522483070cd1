#pragma once

/** The highest corner a filter of the chain is tuned to: 0.45 × the sample rate. Above that the
    bilinear-transform designs warp and the one-pole smoothers lose their shape, and a tone control
    that asks for more (a high tone setting at a low sample rate) stops there. */
namespace FrequencyLimits
{
constexpr double highestCornerRatio = 0.45;

/** The ceiling for `rate`, in the precision of `rate` (0.45f × a float rate, 0.45 × a double one). */
template <typename T>
constexpr T highestCorner (T rate) noexcept
{
    return static_cast<T> (highestCornerRatio) * rate;
}
} // namespace FrequencyLimits
