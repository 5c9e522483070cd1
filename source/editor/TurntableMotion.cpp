/*
 * Eases the tonearm towards its target angle and advances motor level, speed and platter angle by
 * one time step. Each step reads the parameters afresh, and the change flags it returns let the
 * caller choose what to repaint; settle() jumps to the end state instead.
 */
#include "editor/TurntableMotion.h"

#include "dsp/DeckModel.h"

#include <cmath>

namespace
{
constexpr float armTimeConstant = 0.11f; // seconds: the arm swings in a few tenths of a second
constexpr float armSettledRadians = 0.0004f;
// A late frame advances the motion by 50 ms at most, so a stall causes no jump.
constexpr double maxStepSeconds = 0.05;
} // namespace

TurntableMotion::TurntableMotion (const std::atomic<float>* rpmValue, const std::atomic<float>* pitchValue) noexcept
    : rpm (rpmValue), pitch (pitchValue)
{
}

void TurntableMotion::setArmAngles (float onRecord, float atRest) noexcept
{
    armOnAngle = onRecord;
    armRestAngle = atRest;
}

void TurntableMotion::settle() noexcept
{
    armAngle = armTarget();
    motorLevel = running ? 1.0f : 0.0f;
    speed = targetSpeed();
}

float TurntableMotion::targetSpeed() const noexcept
{
    // A null pointer reads as 0.
    const auto rpmValue = rpm != nullptr ? rpm->load (std::memory_order_relaxed) : 0.0f;
    const auto pitchValue = pitch != nullptr ? pitch->load (std::memory_order_relaxed) : 0.0f;
    return DeckModel::targetSpeed (juce::roundToInt (rpmValue), pitchValue);
}

TurntableMotion::Change TurntableMotion::step (double seconds) noexcept
{
    const auto dt = (float) juce::jlimit (0.0, maxStepSeconds, seconds);
    Change change;

    const auto target = armTarget();
    change.armMoved = std::abs (target - armAngle) > armSettledRadians;
    // Exponential easing, independent of frame rate: a 16 ms frame covers 1 - exp(-0.016 / 0.11),
    // about 13.5 % of the remaining swing.
    if (change.armMoved)
        armAngle += (target - armAngle) * (1.0f - std::exp (-dt / armTimeConstant));
    else
        armAngle = target;

    // The motor and the speed move as the audio deck's do, over the frame instead of a sample.
    const auto steps = DeckModel::Steps::over (dt);
    motorLevel = DeckModel::nextMotorLevel (motorLevel, running, steps);
    speed = DeckModel::nextSpeed (speed, targetSpeed(), steps);

    // Wrapping at a full turn keeps the float angle small, and so precise.
    platterAngle =
        std::fmod (platterAngle + motorLevel * speed * nominalRadiansPerSecond * dt, juce::MathConstants<float>::twoPi);
    change.platterTurned = motorLevel > 0.0f;
    return change;
}

bool TurntableMotion::isMoving() const noexcept
{
    // Same threshold as in step(), so both agree on when the arm has arrived.
    return motorLevel > 0.0f || std::abs (armTarget() - armAngle) > armSettledRadians;
}
