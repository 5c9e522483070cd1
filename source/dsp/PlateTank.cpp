#include "dsp/PlateTank.h"

#include "dsp/CpuDispatch.h"
#include "dsp/FrequencyLimits.h"
#include "dsp/OnePole.h"
#include "dsp/ReverbTime.h"

#include <algorithm>

namespace
{
constexpr float inputDelayMs = 12.0f;
constexpr float bodyHz = 90.0f;
constexpr float toneHz = 7500.0f;
constexpr float tapCross = 0.6f;
} // namespace

void PlateTank::prepare (double newSampleRate, const std::array<float, numLines>& lengthsMs)
{
    sampleRate = static_cast<float> (newSampleRate);

    // The two short diffusers smear harder than the two long ones.
    const std::array<float, numDiffusers> diffMs { 4.7f, 3.6f, 12.7f, 9.3f };
    diffuserGains = { 0.72f, 0.72f, 0.62f, 0.62f };
    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        lengths.diffusers[i] = ReverbTime::samplesFor (diffMs[i], newSampleRate);
        diffusers[i].setMinimumSize (lengths.diffusers[i]);
    }

    for (size_t k = 0; k < lines.size(); ++k)
    {
        lengths.lines[k] = ReverbTime::samplesFor (lengthsMs[k], newSampleRate);
        lines[k].setMinimumSize (lengths.lines[k]);
        // The decay is set from the nominal lengths, so that it does not depend on their rounding.
        lengthSeconds[k] = lengthsMs[k] / 1000.0f;
    }

    lengths.input = ReverbTime::samplesFor (inputDelayMs, newSampleRate);
    inputDelay.setMinimumSize (lengths.input);

    bodyFactor = OnePole::poleForFrequency (bodyHz, sampleRate);
    setBrightness (1.0f);
    reset();
}

void PlateTank::reset() noexcept
{
    inputDelay.reset();
    for (auto& diffuser : diffusers)
        diffuser.reset();
    for (auto& line : lines)
        line.reset();
    damping.fill (0.0f);
    highPass.fill (0.0f);
}

void PlateTank::setDecay (float decay) noexcept
{
    const auto seconds = 0.5f + 5.5f * decay;
    for (size_t k = 0; k < lines.size(); ++k)
        gains[k] = ReverbTime::loopGain (lengthSeconds[k], seconds);
}

void PlateTank::setBrightness (float cornerScale) noexcept
{
    dampingFactor = OnePole::poleForFrequency (
        std::min (FrequencyLimits::highestCorner (sampleRate), toneHz * cornerScale), sampleRate);
}

AMBREL_AVX2_CLONES void PlateTank::process (const float* input, float* left, float* right, int count) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        auto v = inputDelay.delayed (lengths.input);
        inputDelay.push (input[j]);

        // Schroeder allpasses.
        for (size_t i = 0; i < diffusers.size(); ++i)
        {
            const auto d = diffusers[i].delayed (lengths.diffusers[i]);
            const auto w = v + diffuserGains[i] * d;
            diffusers[i].push (w);
            v = d - diffuserGains[i] * w;
        }

        std::array<float, numLines> u {};
        for (size_t k = 0; k < lines.size(); ++k)
        {
            const auto o = lines[k].delayed (lengths.lines[k]);
            damping[k] = o + (damping[k] - o) * dampingFactor;
            u[k] = damping[k] * gains[k];
        }

        // Orthonormal 4 × 4 Hadamard mix: energy-preserving, so the gains alone set the decay.
        lines[0].push (0.5f * (u[0] + u[1] + u[2] + u[3]) + v);
        lines[1].push (0.5f * (u[0] - u[1] + u[2] - u[3]) + v);
        lines[2].push (0.5f * (u[0] + u[1] - u[2] - u[3]) + v);
        lines[3].push (0.5f * (u[0] - u[1] - u[2] + u[3]) + v);

        const std::array<float, 2> taps { u[0] - u[2] + tapCross * u[1], u[1] - u[3] + tapCross * u[2] };
        std::array<float, 2> out {};
        for (size_t side = 0; side < 2; ++side)
        {
            highPass[side] = taps[side] + (highPass[side] - taps[side]) * bodyFactor;
            out[side] = taps[side] - highPass[side];
        }
        left[j] = out[0];
        right[j] = out[1];
    }
}
