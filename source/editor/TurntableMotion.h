#pragma once

#include <atomic>

/** How the turntable on screen moves, with nothing drawn: the tonearm swinging between the record
    and its rest, and the platter's motor, speed and angle, which follow the audio deck's own
    model (DeckModel) one frame at a time, so that what the user sees follows what they hear. */
class TurntableMotion
{
public:
    /** 33⅓ rpm in radians per second. */
    static constexpr float nominalRadiansPerSecond = 3.4906585f;

    /** `rpm` and `pitch` point at the plain values of `ttRpm` and `ttPitch` (either may be null). */
    TurntableMotion (const std::atomic<float>* rpm, const std::atomic<float>* pitch) noexcept;

    /** The arm's angles on the record and on its rest, in radians about its pivot. */
    void setArmAngles (float onRecord, float atRest) noexcept;

    /** Starts or stops the deck; `step` takes it there. */
    void setRunning (bool shouldRun) noexcept { running = shouldRun; }

    /** Puts everything where the current state leaves it, without a swing or a spin-up. */
    void settle() noexcept;

    /** What one step changed on screen. */
    struct Change
    {
        bool armMoved = false;
        bool platterTurned = false;
    };

    /** Moves on by `seconds` (at most 50 ms, so a late frame never jumps). */
    Change step (double seconds) noexcept;

    /** Whether the next steps still change anything: the arm swings or the platter turns. */
    bool isMoving() const noexcept;

    bool isRunning() const noexcept { return running; }
    float getArmAngle() const noexcept { return armAngle; }
    float getArmOnAngle() const noexcept { return armOnAngle; }
    float getArmRestAngle() const noexcept { return armRestAngle; }
    float getMotorLevel() const noexcept { return motorLevel; }
    float getSpeed() const noexcept { return speed; }
    float getPlatterAngle() const noexcept { return platterAngle; }

private:
    float targetSpeed() const noexcept;
    float armTarget() const noexcept { return running ? armOnAngle : armRestAngle; }

    const std::atomic<float>* rpm;
    const std::atomic<float>* pitch;
    bool running = true;
    float armAngle = 0.0f;
    float armOnAngle = 0.0f;
    float armRestAngle = -0.06f;
    float motorLevel = 0.0f;
    float speed = 1.0f;
    float platterAngle = 0.0f;
};
