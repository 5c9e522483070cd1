#include "dsp/VintageReverb.h"

#include "dsp/CpuDispatch.h"
#include "dsp/FastTanh.h"
#include "dsp/FrequencyLimits.h"
#include "dsp/OnePole.h"
#include "dsp/RampTarget.h"

#include <algorithm>
#include <cmath>

const std::array<float, 3> VintageReverb::springLengthsMs { 33.0f, 39.7f, 46.3f };
const std::array<float, 4> VintageReverb::plateLengthsMs { 29.7f, 37.1f, 41.1f, 43.7f };

namespace
{
constexpr float preDelayMs = 80.0f;
constexpr float plateInputDelayMs = 12.0f;
constexpr float springBodyHz = 180.0f;
constexpr float plateBodyHz = 90.0f;
constexpr float springToneHz = 4200.0f;
constexpr float plateToneHz = 7500.0f;
constexpr float toneOctaveSpan = 2.6f; // tone 0 … 1 moves the corners over ±1.3 octaves
constexpr float springWetGain = 0.55f;
constexpr float plateWetGain = 0.42f;
constexpr float plateTapCross = 0.6f;
constexpr float tailThreshold = 1.0e-8f;

/** Loop gain that makes a line of the given length decay by 60 dB in `seconds`. */
float decayGain (float lengthSeconds, float seconds)
{
    return std::pow (10.0f, -3.0f * lengthSeconds / seconds);
}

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
    out = lastIn − a × in + a × lastOut, (z⁻¹ − a) / (1 − a z⁻¹), computed in that order. */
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

//==============================================================================
void VintageReverb::DelayLine::resize (float ms, double rate)
{
    const auto samplesForMs = static_cast<int> (static_cast<double> (ms) * 0.001 * rate);
    length = samplesForMs < 2 ? 1 : samplesForMs;
    samples.assign (static_cast<size_t> (length), 0.0f);
    writeIndex = 0;
}

void VintageReverb::DelayLine::clear() noexcept
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    writeIndex = 0;
}

//==============================================================================
void VintageReverb::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);

    const auto dispersion =
        static_cast<float> (juce::jlimit (0.3, 0.85, 0.62 + 0.12 * std::log2 (newSampleRate / 48000.0)));
    for (size_t i = 0; i < springs.size(); ++i)
    {
        springs[i].line.resize (springLengthsMs[i], newSampleRate);
        springs[i].lengthSeconds = springLengthsMs[i] * 0.001f;
        springs[i].dispersion = dispersion;
    }

    // A spring sample's feedback is written chainLag samples after its line was read, which is in
    // time as long as every line is longer than that; runs are limited so that no line is read
    // before the feedback it is due to return has been written.
    auto shortest = springs[0].line.length;
    for (const auto& spring : springs)
        shortest = std::min (shortest, spring.line.length);
    staggered = shortest > chainLag;
    springRun = staggered ? std::min (chunkSize, static_cast<size_t> (shortest - chainLag)) : chunkSize;

    // The two short diffusers smear harder than the two long ones.
    const std::array<float, numDiffusers> diffMs { 4.7f, 3.6f, 12.7f, 9.3f };
    const std::array<float, numDiffusers> diffGains { 0.72f, 0.72f, 0.62f, 0.62f };
    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        diffusers[i].line.resize (diffMs[i], newSampleRate);
        diffusers[i].gain = diffGains[i];
    }

    for (size_t k = 0; k < plateLines.size(); ++k)
        plateLines[k].resize (plateLengthsMs[k], newSampleRate);
    plateInputDelay.resize (plateInputDelayMs, newSampleRate);
    preDelayLine.resize (preDelayMs, newSampleRate);

    springBodyFactor = OnePole::poleForFrequency (springBodyHz, sampleRate);
    plateBodyFactor = OnePole::poleForFrequency (plateBodyHz, sampleRate);
    updateToneFactors (ramps.tone.getTargetValue());

    ramps.decay.reset (newSampleRate, 0.1);
    ramps.mix.reset (newSampleRate, 0.03);
    ramps.on.reset (newSampleRate, 0.03);
    ramps.plateMix.reset (newSampleRate, 0.05);
    ramps.tone.reset (newSampleRate, 0.05);
    ramps.preDelay.reset (newSampleRate, 0.05);

    reset();
}

void VintageReverb::setControls (const Controls& controls, bool snap) noexcept
{
    RampTarget::set (ramps.decay, controls.decay, snap);
    RampTarget::set (ramps.mix, controls.mix, snap);
    RampTarget::set (ramps.on, RampTarget::of (controls.on), snap);
    RampTarget::set (ramps.plateMix, RampTarget::of (controls.plate), snap);
    RampTarget::set (ramps.tone, controls.tone, snap);
    RampTarget::set (ramps.preDelay, RampTarget::of (controls.preDelay), snap);
}

void VintageReverb::reset() noexcept
{
    clearSpring();
    clearPlate();
    preDelayLine.clear();
    tailLevel = 0.0f;
}

VintageReverb::LineLengths VintageReverb::getLineLengths() const noexcept
{
    LineLengths lengths {};
    for (size_t i = 0; i < springs.size(); ++i)
        lengths.spring[i] = springs[i].line.length;
    for (size_t i = 0; i < diffusers.size(); ++i)
        lengths.diffusers[i] = diffusers[i].line.length;
    for (size_t k = 0; k < plateLines.size(); ++k)
        lengths.plate[k] = plateLines[k].length;
    lengths.plateInput = plateInputDelay.length;
    lengths.preDelay = preDelayLine.length;
    return lengths;
}

void VintageReverb::updateToneFactors (float toneValue) noexcept
{
    const auto octaves = std::exp2 ((toneValue - 0.5f) * toneOctaveSpan);
    const auto maxCorner = FrequencyLimits::highestCorner (sampleRate);
    springDampingFactor = OnePole::poleForFrequency (std::min (maxCorner, springToneHz * octaves), sampleRate);
    plateDampingFactor = OnePole::poleForFrequency (std::min (maxCorner, plateToneHz * octaves), sampleRate);
}

void VintageReverb::updateDecayGains (float decayValue) noexcept
{
    const auto springSeconds = std::max (0.05f, 0.7f + 3.3f * decayValue);
    for (auto& spring : springs)
        spring.gain = decayGain (spring.lengthSeconds, springSeconds);

    // From the nominal lengths, so the decay time does not depend on the rounding of the lines.
    const auto plateSeconds = std::max (0.05f, 0.5f + 5.5f * decayValue);
    for (size_t k = 0; k < plateGains.size(); ++k)
        plateGains[k] = decayGain (plateLengthsMs[k] / 1000.0f, plateSeconds);
}

void VintageReverb::clearSpring() noexcept
{
    for (auto& spring : springs)
    {
        spring.line.clear();
        spring.stageIn.fill (0.0f);
        spring.stageOut.fill (0.0f);
        // The samples "in flight" at a clear are silent: their feedback adds nothing.
        spring.feedbackIndex = staggered ? spring.line.length - chainLag : 0;
    }
    for (auto& step : chainSteps)
        step.fill (0.0f);
    newestStep = 0;
    springLowPass.fill (0.0f);
    springBody.fill (0.0f);
}

void VintageReverb::clearPlate() noexcept
{
    for (auto& diffuser : diffusers)
        diffuser.line.clear();
    for (auto& line : plateLines)
        line.clear();
    plateInputDelay.clear();
    plateDamping.fill (0.0f);
    plateHighPass.fill (0.0f);
}

//==============================================================================
void VintageReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    if (! (ramps.on.getTargetValue() > 0.0f || ramps.on.isSmoothing() || tailLevel > tailThreshold))
    {
        for (auto* ramp : { &ramps.decay, &ramps.mix, &ramps.on, &ramps.plateMix, &ramps.tone, &ramps.preDelay })
            ramp->skip (numSamples);
        return;
    }

    updateToneFactors (ramps.tone.skip (numSamples));
    updateDecayGains (ramps.decay.skip (numSamples));

    const auto crossfading = ramps.plateMix.isSmoothing();
    const auto springActive = crossfading || ramps.plateMix.getCurrentValue() < 1.0f;
    const auto plateActive = crossfading || ramps.plateMix.getCurrentValue() > 0.0f;
    // An engine returning after silence starts empty instead of replaying a stale tail.
    if (springActive && springNeedsClear)
        clearSpring();
    if (plateActive && plateNeedsClear)
        clearPlate();
    springNeedsClear = ! springActive;
    plateNeedsClear = ! plateActive;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    double sumOfSquares = 0.0;
    for (int start = 0; start < numSamples; start += static_cast<int> (chunkSize))
        processChunk (left + start, right != nullptr ? right + start : nullptr,
                      std::min (chunkSize, static_cast<size_t> (numSamples - start)), sumOfSquares);

    tailLevel = static_cast<float> (sumOfSquares / numSamples);
}

AMBREL_AVX2_CLONES void VintageReverb::processChunk (float* left, float* right, size_t numSamples,
                                                     double& sumOfSquares) noexcept
{
    for (size_t n = 0; n < numSamples; ++n)
    {
        auto x = right != nullptr ? (left[n] + right[n]) / 2.0f : left[n];
        x *= ramps.on.getNextValue();

        const auto delayed = preDelayLine.read();
        preDelayLine.write (x);
        chunkInput[n] = x + (delayed - x) * ramps.preDelay.getNextValue();

        chunkPlateMix[n] = ramps.plateMix.getNextValue();
        chunkMix[n] = ramps.mix.getNextValue();
        chunkWetLeft[n] = 0.0f;
        chunkWetRight[n] = 0.0f;
    }

    // Each engine runs on the samples where its weight is above zero, as one uninterrupted stream:
    // gather their inputs, run, and add the outputs back where they belong.
    auto gatherInput = [this, numSamples] (auto isActive)
    {
        size_t count = 0;
        for (size_t n = 0; n < numSamples; ++n)
            if (isActive (chunkPlateMix[n]))
            {
                activeSamples[count] = n;
                engineInput[count++] = chunkInput[n];
            }
        return count;
    };

    const auto springCount = gatherInput ([] (float pm) { return pm < 1.0f; });
    runSpring (springCount);
    for (size_t j = 0; j < springCount; ++j)
    {
        const auto n = activeSamples[j];
        chunkWetLeft[n] += engineLeft[j] * (1.0f - chunkPlateMix[n]) * springWetGain;
        chunkWetRight[n] += engineRight[j] * (1.0f - chunkPlateMix[n]) * springWetGain;
    }

    const auto plateCount = gatherInput ([] (float pm) { return pm > 0.0f; });
    runPlate (plateCount);
    for (size_t j = 0; j < plateCount; ++j)
    {
        const auto n = activeSamples[j];
        chunkWetLeft[n] += engineLeft[j] * chunkPlateMix[n] * plateWetGain;
        chunkWetRight[n] += engineRight[j] * chunkPlateMix[n] * plateWetGain;
    }

    for (size_t n = 0; n < numSamples; ++n)
    {
        const auto wetL = chunkWetLeft[n];
        const auto wetR = chunkWetRight[n];
        const auto m = chunkMix[n];
        if (right != nullptr)
        {
            left[n] += wetL * m;
            right[n] += wetR * m;
        }
        else
        {
            left[n] += (wetL + wetR) / 2.0f * m;
        }
        sumOfSquares += static_cast<double> (wetL * wetL + wetR * wetR);
    }
}

//==============================================================================
AMBREL_AVX2_CLONES void VintageReverb::runSpring (size_t count) noexcept
{
    for (size_t done = 0; done < count;)
    {
        const auto run = std::min (count - done, springRun);
        if (staggered)
            disperseStaggered (done, run);
        else
            disperseInOrder (done, run);
        done += run;
    }

    for (size_t j = 0; j < count; ++j)
    {
        const auto* y = lineOutputs.data() + j * lanes;
        const std::array<float, 2> taps { y[0] - y[1] + y[2], -y[0] + y[1] + y[2] };
        std::array<float, 2> out {};
        for (size_t side = 0; side < 2; ++side)
        {
            springLowPass[side] = taps[side] + (springLowPass[side] - taps[side]) * springDampingFactor;
            springBody[side] = springLowPass[side] + (springBody[side] - springLowPass[side]) * springBodyFactor;
            out[side] = springLowPass[side] - springBody[side];
        }
        engineLeft[j] = out[0];
        engineRight[j] = out[1];
    }
}

AMBREL_AVX2_CLONES void VintageReverb::disperseStaggered (size_t offset, size_t count) noexcept
{
    // Read every line output of the run first and write the input part of each new line sample;
    // the dispersed feedback is added to it once it leaves the chain.
    auto* y = lineOutputs.data() + offset * lanes;
    for (size_t j = 0; j < count; ++j)
    {
        for (size_t i = 0; i < springs.size(); ++i)
        {
            auto& line = springs[i].line;
            y[j * lanes + i] = line.read();
            line.write (engineInput[offset + j]);
        }
        y[j * lanes + lanes - 1] = 0.0f;
    }

    const std::array<float, lanes> dispersion { springs[0].dispersion, springs[1].dispersion, springs[2].dispersion,
                                                0.0f };
    for (size_t j = 0; j < count; ++j)
    {
        const auto previous = newestStep;
        const auto older = (previous + 2) % 3;
        const auto next = (previous + 1) % 3;
        std::copy_n (y + j * lanes, lanes, chainSteps[next].data());
        staggerStep<numDispersionStages, lanes> (chainSteps[next].data(), chainSteps[previous].data(),
                                                 chainSteps[older].data(), dispersion.data());
        std::copy_n (chainSteps[next].data() + numDispersionStages * lanes, lanes, chainOutputs.data() + j * lanes);
        newestStep = next;
    }

    tanhInPlace (chainOutputs.data(), count * lanes);

    // A sample leaving the chain belongs chainLag steps back, and so does its feedback gain.
    const std::array<float, lanes> gains { springs[0].gain, springs[1].gain, springs[2].gain, 0.0f };
    for (size_t j = 0; j < count; ++j)
    {
        const auto step = springSteps++;
        gainHistory[step % gainHistorySize] = gains;
        const auto& gain = gainHistory[(step - static_cast<juce::uint32> (chainLag)) % gainHistorySize];
        for (size_t i = 0; i < springs.size(); ++i)
        {
            auto& spring = springs[i];
            spring.line.samples[static_cast<size_t> (spring.feedbackIndex)] += gain[i] * chainOutputs[j * lanes + i];
            if (++spring.feedbackIndex == spring.line.length)
                spring.feedbackIndex = 0;
        }
    }
}

AMBREL_AVX2_CLONES void VintageReverb::disperseInOrder (size_t offset, size_t count) noexcept
{
    auto* y = lineOutputs.data() + offset * lanes;
    for (size_t j = 0; j < count; ++j)
    {
        for (size_t i = 0; i < springs.size(); ++i)
        {
            auto& spring = springs[i];
            y[j * lanes + i] = spring.line.read();

            const auto a = spring.dispersion;
            auto v = y[j * lanes + i];
            for (size_t k = 0; k < numDispersionStages; ++k)
            {
                const auto out = spring.stageIn[k] - a * v + a * spring.stageOut[k];
                spring.stageIn[k] = v;
                spring.stageOut[k] = out;
                v = out;
            }
            spring.line.write (engineInput[offset + j] + spring.gain * FastTanh::tanh (v));
        }
        y[j * lanes + lanes - 1] = 0.0f;
    }
}

AMBREL_AVX2_CLONES void VintageReverb::runPlate (size_t count) noexcept
{
    for (size_t j = 0; j < count; ++j)
    {
        auto v = plateInputDelay.read();
        plateInputDelay.write (engineInput[j]);

        for (auto& diffuser : diffusers)
        {
            const auto d = diffuser.line.read();
            const auto w = v + diffuser.gain * d;
            diffuser.line.write (w);
            v = d - diffuser.gain * w;
        }

        std::array<float, numPlateLines> u {};
        for (size_t k = 0; k < plateLines.size(); ++k)
        {
            const auto o = plateLines[k].read();
            plateDamping[k] = o + (plateDamping[k] - o) * plateDampingFactor;
            u[k] = plateDamping[k] * plateGains[k];
        }

        // Orthonormal 4 × 4 Hadamard mix: energy-preserving, so the gains alone set the decay.
        plateLines[0].write (0.5f * (u[0] + u[1] + u[2] + u[3]) + v);
        plateLines[1].write (0.5f * (u[0] - u[1] + u[2] - u[3]) + v);
        plateLines[2].write (0.5f * (u[0] + u[1] - u[2] - u[3]) + v);
        plateLines[3].write (0.5f * (u[0] - u[1] - u[2] + u[3]) + v);

        const std::array<float, 2> taps { u[0] - u[2] + plateTapCross * u[1], u[1] - u[3] + plateTapCross * u[2] };
        std::array<float, 2> out {};
        for (size_t side = 0; side < 2; ++side)
        {
            plateHighPass[side] = taps[side] + (plateHighPass[side] - taps[side]) * plateBodyFactor;
            out[side] = taps[side] - plateHighPass[side];
        }
        engineLeft[j] = out[0];
        engineRight[j] = out[1];
    }
}
