#pragma once

#include <cmath>

/** Tape and record flutter: uniform noise in −1 … 1 through a one-pole low-pass, scaled back up to
    a known spread, so that a flutter depth means the same whatever the band and the sample rate. */
namespace Flutter
{
/** ±1 of the normalised flutter spans about three standard deviations: it rarely leaves ±1. */
constexpr double spread = 1.7;

/** The gain that brings noise low-passed by `pole` back to about a third of the ±1 range. The
    one-pole narrows the draws' spread by √((1 − pole) / (1 + pole)); undoing that restores their
    standard deviation of 1/√3, and `spread` divides it to about a third of ±1. A template so that
    each engine keeps the precision it was tuned in. */
template <typename T>
T normaliser (T pole) noexcept
{
    return std::sqrt ((static_cast<T> (1) + pole) / (static_cast<T> (1) - pole)) / static_cast<T> (spread);
}
} // namespace Flutter
