/*
 * Adds a stereo spring or plate tail to the dry signal in place. For each block, process moves
 * tone and decay one step, settles which tanks run and cuts the audio into chunks. In processChunk
 * the gated mono sum passes the pre-delay, then mixIn feeds each tank and collects the weighted
 * wet pair. The chunk's scratch arrays carry the data between these steps, and the level measured
 * at the end decides whether the next block can be skipped. Call prepare first, as it sizes the
 * lines and sets the ramp lengths.
 */
#include "dsp/VintageReverb.h"

#include "dsp/CpuDispatch.h"
#include "dsp/RampTarget.h"
#include "dsp/ReverbTime.h"

#include <algorithm>
#include <cmath>

const std::array<float, SpringTank::numLines> VintageReverb::springLengthsMs { 33.0f, 39.7f, 46.3f };
const std::array<float, PlateTank::numLines> VintageReverb::plateLengthsMs { 29.7f, 37.1f, 41.1f, 43.7f };

namespace
{
constexpr float preDelayMs = 80.0f;
constexpr float toneOctaveSpan = 2.6f; // tone 0 … 1 moves the tanks' corners over ±1.3 octaves
constexpr float springWetGain = 0.55f;
constexpr float plateWetGain = 0.42f;
// Compared with the mean of left² + right², so it stands for an amplitude of 0.0001, or −80 dB.
constexpr float tailThreshold = 1.0e-8f;
} // namespace

void VintageReverb::prepare (double newSampleRate)
{
    spring.prepare (newSampleRate, springLengthsMs);
    plate.prepare (newSampleRate, plateLengthsMs);
    preDelayLength = ReverbTime::samplesFor (preDelayMs, newSampleRate);
    preDelayLine.setMinimumSize (preDelayLength);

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
    // The switches become ramp targets too, so turning the reverb on, changing the tank or adding
    // the pre-delay fades instead of clicking.
    RampTarget::set (ramps.decay, controls.decay, snap);
    RampTarget::set (ramps.mix, controls.mix, snap);
    RampTarget::set (ramps.on, RampTarget::of (controls.on), snap);
    RampTarget::set (ramps.plateMix, RampTarget::of (controls.plate), snap);
    RampTarget::set (ramps.tone, controls.tone, snap);
    RampTarget::set (ramps.preDelay, RampTarget::of (controls.preDelay), snap);
}

void VintageReverb::reset() noexcept
{
    spring.reset();
    plate.reset();
    preDelayLine.reset();
    // With the gate closed and settled, a level of 0 lets process skip the very next block.
    tailLevel = 0.0f;
}

VintageReverb::LineLengths VintageReverb::getLineLengths() const noexcept
{
    const auto& plateLengths = plate.getLineLengths();
    return { spring.getLineLengths(), plateLengths.diffusers, plateLengths.lines, plateLengths.input, preDelayLength };
}

//==============================================================================
void VintageReverb::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= 0 || buffer.getNumChannels() <= 0)
        return;

    if (! (ramps.on.getTargetValue() > 0.0f || ramps.on.isSmoothing() || tailLevel > tailThreshold))
    {
        // The ramps still advance by the block's length, so a change made while idle takes its
        // usual time.
        for (auto* ramp : { &ramps.decay, &ramps.mix, &ramps.on, &ramps.plateMix, &ramps.tone, &ramps.preDelay })
            ramp->skip (numSamples);
        return;
    }

    // Tone and decay move once per block.
    const auto cornerScale = std::exp2 ((ramps.tone.skip (numSamples) - 0.5f) * toneOctaveSpan);
    // Tone 0.5 gives a scale of 1, tone 1 gives 2^1.3 ≈ 2.46 and tone 0 about 0.41.
    spring.setBrightness (cornerScale);
    plate.setBrightness (cornerScale);
    const auto decay = ramps.decay.skip (numSamples);
    spring.setDecay (decay);
    plate.setDecay (decay);

    // Read before the chunks advance plateMix, so a glide that ends inside this block still counts
    // both tanks as active. The next block then drops the faded one and marks it for clearing.
    const auto crossfading = ramps.plateMix.isSmoothing();
    const auto springActive = crossfading || ramps.plateMix.getCurrentValue() < 1.0f;
    const auto plateActive = crossfading || ramps.plateMix.getCurrentValue() > 0.0f;
    // A tank returning after silence starts empty instead of replaying a stale tail.
    if (springActive && springNeedsClear)
        spring.reset();
    if (plateActive && plateNeedsClear)
        plate.reset();
    springNeedsClear = ! springActive;
    plateNeedsClear = ! plateActive;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    double sumOfSquares = 0.0;
    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (left + start, right != nullptr ? right + start : nullptr,
                      std::min (chunkSize, numSamples - start), sumOfSquares);

    tailLevel = static_cast<float> (sumOfSquares / numSamples);
}

template <typename Tank, typename Weight>
void VintageReverb::mixIn (Tank& tank, int numSamples, Weight weight, float wetGain) noexcept
{
    auto& c = chunk;
    int count = 0;
    // Where the weight is zero the tank gets no sample and its state stands still. With plateMix
    // at 0.5, 0.75, 1, 1 the spring runs on the first two samples only.
    for (int n = 0; n < numSamples; ++n)
        if (weight (c.plateMix[static_cast<size_t> (n)]) > 0.0f)
        {
            c.places[static_cast<size_t> (count)] = n;
            c.tankInput[static_cast<size_t> (count++)] = c.input[static_cast<size_t> (n)];
        }

    tank.process (c.tankInput.data(), c.tankLeft.data(), c.tankRight.data(), count);

    for (size_t j = 0; j < static_cast<size_t> (count); ++j)
    {
        const auto n = static_cast<size_t> (c.places[j]);
        c.wetLeft[n] += c.tankLeft[j] * weight (c.plateMix[n]) * wetGain;
        c.wetRight[n] += c.tankRight[j] * weight (c.plateMix[n]) * wetGain;
    }
}

AMBREL_AVX2_CLONES void VintageReverb::processChunk (float* left, float* right, int numSamples,
                                                     double& sumOfSquares) noexcept
{
    auto& c = chunk;
    const auto count = static_cast<size_t> (numSamples);
    for (size_t n = 0; n < count; ++n)
    {
        // Halving the sum keeps a signal that is equal in both channels at its level. The gate
        // scales only the tanks' feed, so the dry signal passes unchanged.
        const auto x = right != nullptr ? (left[n] + right[n]) / 2.0f : left[n];
        c.input[n] = x * ramps.on.getNextValue();
    }

    // The pre-delay runs whether or not it is heard. Its outputs for a run no longer than the line
    // were all written before the run.
    for (int done = 0; done < numSamples;)
    {
        // With a line of 100 samples, a chunk of 256 runs as 100, 100 and 56. The length must be
        // at least 1 or the loop would not advance.
        const auto length = std::min (numSamples - done, preDelayLength);
        preDelayLine.readDelayed (preDelayLength, c.delayed.data() + done, length);
        preDelayLine.push (c.input.data() + done, length);
        done += length;
    }

    for (size_t n = 0; n < count; ++n)
    {
        const auto x = c.input[n];
        c.input[n] = x + (c.delayed[n] - x) * ramps.preDelay.getNextValue();
        c.plateMix[n] = ramps.plateMix.getNextValue();
        c.mix[n] = ramps.mix.getNextValue();
        // mixIn adds to the wet pair, so it has to start from zero.
        c.wetLeft[n] = 0.0f;
        c.wetRight[n] = 0.0f;
    }

    mixIn (
        spring, numSamples, [] (float plateMix) { return 1.0f - plateMix; }, springWetGain);
    mixIn (
        plate, numSamples, [] (float plateMix) { return plateMix; }, plateWetGain);

    for (size_t n = 0; n < count; ++n)
    {
        const auto wetL = c.wetLeft[n];
        const auto wetR = c.wetRight[n];
        const auto m = c.mix[n];
        if (right != nullptr)
        {
            left[n] += wetL * m;
            right[n] += wetR * m;
        }
        else
        {
            left[n] += (wetL + wetR) / 2.0f * m;
        }
        // Measured before the mix gain, so a low mix does not make a ringing tail look finished.
        sumOfSquares += static_cast<double> (wetL * wetL + wetR * wetR);
    }
}
