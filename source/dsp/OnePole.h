#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Coefficients of the one-pole smoothers and filters the engines are built from, all of the form
    y = x + (y − x) × pole (or y += (x − y) × step, with step = 1 − pole).

    Each is a template so that an engine keeps the precision it was tuned in: a coefficient worked
    out in double and rounded once to float differs in its last bits from one worked out in float,
    and those bits are part of the sound. */
namespace OnePole
{
/** The pole for a corner at `radiansPerSecond`: exp(−ω / rate). */
template <typename T>
T poleForAngularFrequency (T radiansPerSecond, T rate) noexcept
{
    return std::exp (-radiansPerSecond / rate);
}

/** The pole for a corner at `hz`: exp(−2π f / rate). */
template <typename T>
T poleForFrequency (T hz, T rate) noexcept
{
    return poleForAngularFrequency (juce::MathConstants<T>::twoPi * hz, rate);
}

/** The pole that takes a step `1 − 1/e` of the way in `seconds`: exp(−1 / (seconds × rate)). */
template <typename T>
T poleForTimeConstant (T seconds, T rate) noexcept
{
    return std::exp (static_cast<T> (-1) / (seconds * rate));
}

/** The per-sample step of the same smoother: 1 − exp(−1 / (seconds × rate)). */
template <typename T>
T stepForTimeConstant (T seconds, T rate) noexcept
{
    return static_cast<T> (1) - poleForTimeConstant (seconds, rate);
}

/** The step over an interval of `seconds` (a frame on screen, say) of a smoother with the given
    time constant: 1 − exp(−seconds / timeConstant). */
template <typename T>
T stepOver (T seconds, T timeConstantSeconds) noexcept
{
    return static_cast<T> (1) - std::exp (-seconds / timeConstantSeconds);
}
} // namespace OnePole
