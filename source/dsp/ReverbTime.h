#pragma once

#include "dsp/FrequencyLimits.h"
#include "dsp/OnePole.h"

#include <algorithm>
#include <cmath>

/** The times of the reverb: its line lengths, its tails and how fast its loops lose the highs. */
namespace ReverbTime
{
/** A line of `ms` milliseconds in whole samples; one sample where that would be less than two. */
inline int samplesFor (float ms, double sampleRate) noexcept
{
    const auto samples = static_cast<int> (static_cast<double> (ms) * 0.001 * sampleRate);
    return samples < 2 ? 1 : samples;
}

/** The shortest tail a tank is set to, in seconds. */
constexpr float shortest = 0.05f;

/** The loop gain that makes a recirculating line of the given length decay by 60 dB in `seconds`. */
inline float loopGain (float lengthSeconds, float seconds) noexcept
{
    return std::pow (10.0f, -3.0f * lengthSeconds / std::max (shortest, seconds));
}

/** The pole of a loop's damping: the tank's tone corner `toneHz` scaled by `cornerScale`, kept
    below the highest corner the rate allows. */
inline float dampingPole (float toneHz, float cornerScale, float sampleRate) noexcept
{
    return OnePole::poleForFrequency (std::min (FrequencyLimits::highestCorner (sampleRate), toneHz * cornerScale),
                                      sampleRate);
}
} // namespace ReverbTime
