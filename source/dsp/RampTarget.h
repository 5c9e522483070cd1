#pragma once

/** Setting the target of an engine's control ramp (a `juce::SmoothedValue`): every engine sets its
    controls the same way, gliding to a new value or, when it must not glide, jumping there. */
namespace RampTarget
{
template <typename Ramp>
void set (Ramp& ramp, float value, bool snap) noexcept
{
    if (snap)
        ramp.setCurrentAndTargetValue (value);
    else
        ramp.setTargetValue (value);
}

/** A switch as a ramp value: 1 on, 0 off, so that switching fades. */
inline float of (bool on) noexcept
{
    return on ? 1.0f : 0.0f;
}
} // namespace RampTarget
