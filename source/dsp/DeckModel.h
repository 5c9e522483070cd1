#pragma once

#include "dsp/OnePole.h"

#include <juce_core/juce_core.h>

#include <array>

/** How the record deck moves: the speed each `ttRpm` choice and `ttPitch` setting plays at, how
    the motor spins up and brakes, and how the playback speed glides to a new setting. The audio
    deck steps it once per sample and the turntable on screen once per frame, both from here, so
    that what the user sees follows what they hear. */
namespace DeckModel
{
/** Playback speed of each `ttRpm` choice relative to 33⅓ rpm: 33⅓, 45 and 78 rpm. */
constexpr std::array<float, 3> speedRatios { 1.0f, 1.35f, 2.34f };

/** The pitch fader's range either side of the nominal speed. */
constexpr float pitchRangePercent = 8.0f;

/** The motor takes this long from standstill to full speed, and to brake from full speed. */
constexpr float spinUpSeconds = 0.6f;
constexpr float spinDownSeconds = 1.2f;

/** Time constant of the playback speed's glide toward a new setting. */
constexpr float speedTimeConstantSeconds = 0.12f;

/** Speeds closer to nominal than this play straight through, without the pitch shifter. */
constexpr float straightThreshold = 0.0005f;

/** Speed the record plays at for a `ttRpm` index and a `ttPitch` in percent (limited to the
    fader's range): the pitch factor times the speed ratio. */
inline float targetSpeed (int rpmIndex, float pitchPercent) noexcept
{
    const auto pitchFactor = pitchPercent < -pitchRangePercent
                                 ? 1.0f - 0.01f * pitchRangePercent
                                 : 1.0f + 0.01f * juce::jmin (pitchPercent, pitchRangePercent);
    return pitchFactor * speedRatios[static_cast<size_t> (juce::jlimit (0, 2, rpmIndex))];
}

/** True when a speed is far enough from nominal to need the pitch shifter. */
inline bool needsShifter (float speed) noexcept
{
    return std::abs (speed - 1.0f) > straightThreshold;
}

/** How far the motor level and the speed move in one step of the model. */
struct Steps
{
    float spinUp, spinDown; // of the motor level, 0 … 1
    float speedGlide;       // share of the way to the target speed

    /** One sample at `sampleRate`: the audio deck's step. */
    static Steps perSample (float sampleRate) noexcept
    {
        return { 1.0f / (spinUpSeconds * sampleRate), 1.0f / (spinDownSeconds * sampleRate),
                 OnePole::stepForTimeConstant (speedTimeConstantSeconds, sampleRate) };
    }

    /** An interval of `seconds`: a frame of the turntable's animation. */
    static Steps over (float seconds) noexcept
    {
        return { seconds / spinUpSeconds, seconds / spinDownSeconds,
                 OnePole::stepOver (seconds, speedTimeConstantSeconds) };
    }
};

/** The motor level after one step toward full speed (running) or standstill: linear, and faster up
    than down. */
inline float nextMotorLevel (float level, bool running, const Steps& steps) noexcept
{
    return running ? juce::jmin (1.0f, level + steps.spinUp) : juce::jmax (0.0f, level - steps.spinDown);
}

/** The playback speed after one step of its glide toward `target`. */
inline float nextSpeed (float speed, float target, const Steps& steps) noexcept
{
    return speed + (target - speed) * steps.speedGlide;
}
} // namespace DeckModel
