#include "dsp/Tremolo.h"

#include "dsp/OnePole.h"
#include "dsp/RampTarget.h"

#include <cmath>

namespace
{
constexpr double rateRampSeconds = 0.05;
constexpr double levelRampSeconds = 0.03;  // depth, shape, on
constexpr double spreadRampSeconds = 0.05; // stereo, harmonic

constexpr float crossoverHz = 650.0f;
constexpr float squareSteepness = 5.0f; // tanh(5 sin) is within 1 % of ±1 for |sin| > 0.53
constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

float Tremolo::squareNorm() noexcept
{
    static const float norm = 1.0f / std::tanh (squareSteepness);
    return norm;
}

float Tremolo::sine (float phaseInCycles) noexcept
{
    return std::sin (twoPi * phaseInCycles);
}

float Tremolo::oscillator (float phaseInCycles, float shapeAmount, float norm) noexcept
{
    const auto s = sine (phaseInCycles);
    const auto q = std::tanh (squareSteepness * s) * norm;
    return s + (q - s) * shapeAmount;
}

void Tremolo::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);

    auto& [rate, depth, shape, on, stereo, harmonic] = ramps;
    rate.reset (newSampleRate, rateRampSeconds);
    depth.reset (newSampleRate, levelRampSeconds);
    shape.reset (newSampleRate, levelRampSeconds);
    on.reset (newSampleRate, levelRampSeconds);
    stereo.reset (newSampleRate, spreadRampSeconds);
    harmonic.reset (newSampleRate, spreadRampSeconds);

    crossoverCoeff = OnePole::poleForFrequency (crossoverHz, sampleRate);
    reset();
    phase = 0.0f;
}

void Tremolo::reset() noexcept
{
    crossovers = {};
}

void Tremolo::setControls (const Controls& controls, bool snap) noexcept
{
    RampTarget::set (ramps.rate, controls.rate, snap || controls.synced);
    RampTarget::set (ramps.depth, controls.depth, snap);
    RampTarget::set (ramps.shape, controls.shape, snap);
    RampTarget::set (ramps.on, RampTarget::of (controls.on), snap);
    RampTarget::set (ramps.stereo, controls.stereo, snap);
    RampTarget::set (ramps.harmonic, controls.harmonic, snap);

    // A phase computed as x − floor(x) can round up to 1; the oscillator's range ends below it.
    if (controls.beatPhase.has_value())
        phase = *controls.beatPhase < 1.0f ? *controls.beatPhase : 0.0f;
}

void Tremolo::skipBlock (int numSamples) noexcept
{
    auto& [rate, depth, shape, on, stereo, harmonic] = ramps;
    for (auto* ramp : { &depth, &shape, &on, &stereo, &harmonic })
        ramp->skip (numSamples);

    // The oscillator keeps running while the effect is off, so switching it on again continues
    // the rhythm.
    const auto r = rate.skip (numSamples);
    phase = std::fmod (phase + r * static_cast<float> (numSamples) / sampleRate, 1.0f);
}

void Tremolo::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    auto& [rate, depth, shape, on, stereo, harmonic] = ramps;
    if ((! on.isSmoothing() && on.getTargetValue() == 0.0f) || buffer.getNumChannels() == 0)
    {
        skipBlock (numSamples);
        return;
    }

    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto norm = squareNorm();
    const auto a = crossoverCoeff;

    // Gain of one channel for an oscillator value, then the crossover that lets the highs follow
    // the opposite-phase gain in harmonic mode.
    auto modulate = [a] (float x, Crossover& xo, float lfo, float d, float harmonicAmount) noexcept
    {
        const auto gMain = 1.0f - d * (1.0f - lfo) * 0.5f; // 1 at the oscillator's top, 1 − d at its bottom
        const auto gOpp = 1.0f - d * (1.0f + lfo) * 0.5f;  // the same curve in opposite phase
        const auto gHigh = gMain + (gOpp - gMain) * harmonicAmount;

        xo.z1 = x + a * (xo.z1 - x);
        xo.z2 = xo.z1 + a * (xo.z2 - xo.z1);
        const auto low = xo.z2;

        // low × gMain + (x − low) × gHigh, arranged so that equal gains (depth or on at 0, or
        // harmonic at 0) give exactly x × gain whatever the crossover holds.
        return x * gHigh + low * (gMain - gHigh);
    };

    // A shape resting at 0 weighs the soft square by exactly 0, so the oscillator is exactly the
    // sine and its two tanh calls per sample (most of the tremolo's cost) can be left out.
    const bool sineOnly = ! shape.isSmoothing() && shape.getTargetValue() == 0.0f;
    auto oscillatorAt = [sineOnly, norm] (float phaseInCycles, float sh) noexcept
    { return sineOnly ? sine (phaseInCycles) : oscillator (phaseInCycles, sh, norm); };

    for (int n = 0; n < numSamples; ++n)
    {
        const auto sh = shape.getNextValue();
        const auto dp = depth.getNextValue();
        const auto o = on.getNextValue();
        const auto st = stereo.getNextValue();
        const auto hm = harmonic.getNextValue();
        const auto d = dp * o;

        left[n] = modulate (left[n], crossovers[0], oscillatorAt (phase, sh), d, hm);

        // The right oscillator is derived from the left phase on every sample, so the spread
        // cannot drift; the sine is periodic, so the offset phase needs no wrap.
        if (right != nullptr)
            right[n] = modulate (right[n], crossovers[1], oscillatorAt (phase + 0.5f * st, sh), d, hm);

        phase += rate.getNextValue() / sampleRate;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
}
