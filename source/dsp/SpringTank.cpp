#include "dsp/SpringTank.h"

#include "dsp/CpuDispatch.h"
#include "dsp/FastTanh.h"
#include "dsp/OnePole.h"
#include "dsp/ReverbTime.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float bodyHz = 180.0f;
constexpr float toneHz = 4200.0f;

/** tanh over a run, in place. Clamping in a pass of its own keeps both loops free of branches, so
    that they vectorise. */
inline void tanhInPlace (float* values, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
        values[i] = std::min (FastTanh::limit, std::max (-FastTanh::limit, values[i]));
    for (size_t i = 0; i < count; ++i)
        values[i] = FastTanh::withinLimit (values[i]);
}

/** One step of the staggered dispersion chains: stage k takes its input from slot k of the
    previous step and its own last input and output from the step before that and the previous
    step, and writes its output to slot k + 1. Each stage is the first-order allpass
    out = lastIn − a × in + a × lastOut, (z⁻¹ − a) / (1 − a z⁻¹). */
template <int numStages, int numLanes>
inline void staggerStep (float* __restrict next, const float* __restrict previous, const float* __restrict older,
                         const float* __restrict dispersion) noexcept
{
    for (int k = 0; k < numStages; ++k)
        for (int lane = 0; lane < numLanes; ++lane)
        {
            const auto in = previous[k * numLanes + lane];
            const auto lastOut = previous[(k + 1) * numLanes + lane];
            const auto lastIn = older[k * numLanes + lane];
            next[(k + 1) * numLanes + lane] = lastIn - dispersion[lane] * in + dispersion[lane] * lastOut;
        }
}
} // namespace

void SpringTank::prepare (double newSampleRate, const std::array<float, numLines>& lengthsMs)
{
    sampleRate = static_cast<float> (newSampleRate);
    dispersion = static_cast<float> (juce::jlimit (0.3, 0.85, 0.62 + 0.12 * std::log2 (newSampleRate / 48000.0)));

    // A sample's feedback is written chainLag samples after its line was read, in time as long as
    // every line is longer than that: at 1.1 kHz and up. Lower rates get lines just long enough.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        lengths[i] = std::max (chainLag + 1, ReverbTime::samplesFor (lengthsMs[i], newSampleRate));
        lengthSeconds[i] = lengthsMs[i] * 0.001f;
        lines[i].setMinimumSize (lengths[i]);
    }
    // Runs are limited so that no line is read before the feedback it is due to return is written.
    run = std::min (maximumBlock, *std::min_element (lengths.begin(), lengths.end()) - chainLag);

    bodyFactor = OnePole::poleForFrequency (bodyHz, sampleRate);
    setBrightness (1.0f);
    reset();
}

void SpringTank::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    // The samples in the chains at a clear are silent: their feedback adds nothing.
    for (auto& step : chainSteps)
        step.fill (0.0f);
    newestStep = 0;
    lowPass.fill (0.0f);
    body.fill (0.0f);
}

void SpringTank::setDecay (float decay) noexcept
{
    const auto seconds = 0.7f + 3.3f * decay;
    for (size_t i = 0; i < lines.size(); ++i)
        gains[i] = ReverbTime::loopGain (lengthSeconds[i], seconds);
}

void SpringTank::setBrightness (float cornerScale) noexcept
{
    dampingFactor = ReverbTime::dampingPole (toneHz, cornerScale, sampleRate);
}

AMBREL_AVX2_CLONES void SpringTank::process (const float* input, float* left, float* right, int count) noexcept
{
    jassert (count <= maximumBlock);

    // Read every line output of a run first and write the input part of each new line sample; the
    // dispersed feedback is added to it once it leaves the chain.
    for (int done = 0; done < count;)
    {
        const auto length = std::min (count - done, run);
        auto* y = lineOutputs.data() + done * lanes;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            lines[i].readDelayed (lengths[i], stretch.data(), length);
            lines[i].push (input + done, length);
            for (int j = 0; j < length; ++j)
                y[j * lanes + static_cast<int> (i)] = stretch[static_cast<size_t> (j)];
        }
        for (int j = 0; j < length; ++j)
            y[j * lanes + lanes - 1] = 0.0f;
        disperse (done, length);
        done += length;
    }

    // The taps take the line outputs before this pass's dispersion. The states in locals, where
    // the stores into the output cannot reach them.
    auto low = lowPass, high = body;
    const auto damp = dampingFactor, bodyPole = bodyFactor;
    for (int j = 0; j < count; ++j)
    {
        const auto* y = lineOutputs.data() + j * lanes;
        const std::array<float, 2> taps { y[0] - y[1] + y[2], -y[0] + y[1] + y[2] };
        std::array<float, 2> out {};
        for (size_t side = 0; side < 2; ++side)
        {
            low[side] = taps[side] + (low[side] - taps[side]) * damp;
            high[side] = low[side] + (high[side] - low[side]) * bodyPole;
            out[side] = low[side] - high[side];
        }
        left[j] = out[0];
        right[j] = out[1];
    }
    lowPass = low;
    body = high;
}

AMBREL_AVX2_CLONES void SpringTank::disperse (int offset, int count) noexcept
{
    const auto* y = lineOutputs.data() + offset * lanes;
    const std::array<float, lanes> coefficient { dispersion, dispersion, dispersion, 0.0f };
    for (int j = 0; j < count; ++j)
    {
        const auto previous = newestStep;
        const auto older = (previous + 2) % 3;
        const auto next = (previous + 1) % 3;
        std::copy_n (y + j * lanes, lanes, chainSteps[next].data());
        staggerStep<numStages, lanes> (chainSteps[next].data(), chainSteps[previous].data(), chainSteps[older].data(),
                                       coefficient.data());
        std::copy_n (chainSteps[next].data() + numStages * lanes, lanes, chainOutputs.data() + j * lanes);
        newestStep = next;
    }

    tanhInPlace (chainOutputs.data(), static_cast<size_t> (count * lanes));

    // A sample leaving the chain entered it chainLag steps back; its feedback goes to the line
    // sample written then, with the gain of then.
    for (int j = 0; j < count; ++j)
    {
        const auto step = steps++;
        gainHistory[step % gainHistorySize] = gains;
        const auto& gain = gainHistory[(step - static_cast<juce::uint32> (chainLag)) % gainHistorySize];
        for (size_t i = 0; i < lines.size(); ++i)
        {
            auto& line = lines[i];
            line.at (line.getWritePosition() - count + j - chainLag) +=
                gain[i] * chainOutputs[static_cast<size_t> (j * lanes) + i];
        }
    }
}
