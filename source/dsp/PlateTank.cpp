/*
 * Turns a mono input into a stereo reverb tail: the input is delayed, smeared by four allpasses in
 * series and fed equally into four delay lines, which feed back into one another through damping,
 * gains and a mixing matrix. process cuts a block into runs no longer than the shortest delay, so
 * that processRun can read all delayed samples up front and push the new ones at the end. prepare
 * comes before processing, and setDecay after it, because the gains depend on the line lengths
 * stored there.
 */
#include "dsp/PlateTank.h"

#include "dsp/CpuDispatch.h"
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

    // A longer run would need delayed samples that it has yet to produce itself. At 48 kHz the 3.6
    // ms diffuser is about 173 samples, which sets the limit unless maximumRun or a line is
    // shorter.
    run = std::min ({ maximumRun, lengths.input, *std::min_element (lengths.diffusers.begin(), lengths.diffusers.end()),
                      *std::min_element (lengths.lines.begin(), lengths.lines.end()) });

    bodyFactor = OnePole::poleForFrequency (bodyHz, sampleRate);
    // Replaces any brightness set earlier; the pole depends on sampleRate, which must be stored by
    // now.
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
    // Decay 0 gives 0.5 s, 0.5 gives 3.25 s and 1 gives 6 s.
    const auto seconds = 0.5f + 5.5f * decay;
    for (size_t k = 0; k < lines.size(); ++k)
        gains[k] = ReverbTime::loopGain (lengthSeconds[k], seconds);
}

void PlateTank::setBrightness (float cornerScale) noexcept
{
    dampingFactor = ReverbTime::dampingPole (toneHz, cornerScale, sampleRate);
}

void PlateTank::process (const float* input, float* left, float* right, int count) noexcept
{
    // Relies on run being at least 1, or done would never advance.
    for (int done = 0; done < count;)
    {
        const auto length = std::min (count - done, run);
        processRun (input + done, left + done, right + done, length);
        done += length;
    }
}

AMBREL_AVX2_CLONES void PlateTank::processRun (const float* input, float* left, float* right, int count) noexcept
{
    // Every line's outputs for the run were written before it began: read them all first, work
    // out the new inputs in their place, and write those after.
    inputDelay.readDelayed (lengths.input, inputStretch.data(), count);
    inputDelay.push (input, count);
    for (size_t i = 0; i < diffusers.size(); ++i)
        diffusers[i].readDelayed (lengths.diffusers[i], diffuserStretches[i].data(), count);
    for (size_t k = 0; k < lines.size(); ++k)
        lines[k].readDelayed (lengths.lines[k], lineStretches[k].data(), count);

    // The states in locals, where the stores into the stretches and the output cannot reach them.
    auto damped = damping;
    auto bodies = highPass;
    const auto lineGains = gains;
    const auto smear = diffuserGains;
    const auto damp = dampingFactor;
    const auto body = bodyFactor;

    for (size_t j = 0; j < static_cast<size_t> (count); ++j)
    {
        auto v = inputStretch[j];

        // Schroeder allpasses.
        for (size_t i = 0; i < diffusers.size(); ++i)
        {
            auto& slot = diffuserStretches[i][j];
            const auto d = slot;
            // The slot changes from the delayed output to the input pushed later. With a gain of
            // 0.72, an impulse of 1 leaves at once as -0.72 and, one delay later, as 1 - 0.72 ×
            // 0.72 = 0.4816.
            const auto w = v + smear[i] * d;
            slot = w;
            v = d - smear[i] * w;
        }

        // All four lines are read before the mix below overwrites their stretches.
        std::array<float, numLines> u {};
        for (size_t k = 0; k < lines.size(); ++k)
        {
            const auto o = lineStretches[k][j];
            // This low-pass sits inside the loop, so highs lose more on every pass and die away
            // sooner.
            damped[k] = o + (damped[k] - o) * damp;
            u[k] = damped[k] * lineGains[k];
        }

        // Orthonormal 4 × 4 Hadamard mix: energy-preserving, so the gains alone set the decay.
        lineStretches[0][j] = 0.5f * (u[0] + u[1] + u[2] + u[3]) + v;
        lineStretches[1][j] = 0.5f * (u[0] - u[1] + u[2] - u[3]) + v;
        lineStretches[2][j] = 0.5f * (u[0] + u[1] - u[2] - u[3]) + v;
        lineStretches[3][j] = 0.5f * (u[0] - u[1] - u[2] + u[3]) + v;

        // Tapped from the lines alone, so the first sound comes after the input delay plus a
        // line's length.
        const std::array<float, 2> taps { u[0] - u[2] + tapCross * u[1], u[1] - u[3] + tapCross * u[2] };
        std::array<float, 2> out {};
        for (size_t side = 0; side < 2; ++side)
        {
            // Tracks the lows, which the next line subtracts to leave a high-pass. Being outside
            // the feedback loop, it thins the output without changing the decay.
            bodies[side] = taps[side] + (bodies[side] - taps[side]) * body;
            out[side] = taps[side] - bodies[side];
        }
        left[j] = out[0];
        right[j] = out[1];
    }

    damping = damped;
    highPass = bodies;
    for (size_t i = 0; i < diffusers.size(); ++i)
        diffusers[i].push (diffuserStretches[i].data(), count);
    for (size_t k = 0; k < lines.size(); ++k)
        lines[k].push (lineStretches[k].data(), count);
}
