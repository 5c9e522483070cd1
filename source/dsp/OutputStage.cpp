/*
 * Finishes each block in place: every sample goes through the high-pass, then the low-pass, then
 * the gain, and last through two crossfades toward the dry signal in series. The setters only
 * choose ramp targets; process steps the ramps and turns their values into gain and filter
 * coefficients. prepare comes first, since it gives the filters their rate, the ramps their
 * lengths and the low-pass its upper limit.
 */
#include "dsp/OutputStage.h"

#include "dsp/FrequencyLimits.h"
#include "dsp/RampTarget.h"

#include <cmath>

namespace
{
constexpr double volumeRampSeconds = 0.02;
constexpr double slowRampSeconds = 0.03; // cutoffs, the stopped deck's crossfade
constexpr double hostBypassFadeSeconds = 0.02;
} // namespace

void OutputStage::Svf::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void OutputStage::Svf::reset() noexcept
{
    s1 = {};
    s2 = {};
}

void OutputStage::Svf::setCutoff (float hz) noexcept
{
    // The tangent grows without bound toward half the sample rate, so hz has to stay below that.
    // At 48 kHz a 12 kHz corner gives g = tan(π/4) = 1 and h = 1 / (1 + 1.414 + 1) ≈ 0.293.
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * hz / sampleRate));
    h = static_cast<float> (1.0 / (1.0 + twiceDamping * g + g * g));
}

void OutputStage::prepare (double sampleRate)
{
    lowPassFilter.prepare (sampleRate);
    highPassFilter.prepare (sampleRate);

    maxLowPass = static_cast<float> (FrequencyLimits::highestCorner (sampleRate));

    volumeRamp.reset (sampleRate, volumeRampSeconds);
    dryMixRamp.reset (sampleRate, slowRampSeconds);
    lowPassRamp.reset (sampleRate, slowRampSeconds);
    highPassRamp.reset (sampleRate, slowRampSeconds);
    hostBypassRamp.reset (sampleRate, hostBypassFadeSeconds);
}

void OutputStage::reset() noexcept
{
    lowPassFilter.reset();
    highPassFilter.reset();
}

void OutputStage::setControls (const Controls& controls, bool snap) noexcept
{
    // Ramped in decibels, so the gain itself changes by equal ratios.
    RampTarget::set (volumeRamp, controls.volumeDb, snap);
    RampTarget::set (dryMixRamp, RampTarget::of (controls.dry), snap);
    // Both cutoff ramps are multiplicative, so neither frequency may be zero.
    RampTarget::set (lowPassRamp, juce::jmin (maxLowPass, controls.lowPassHz), snap);
    RampTarget::set (highPassRamp, controls.highPassHz, snap);
}

void OutputStage::setHostBypassed (bool bypassed) noexcept
{
    hostBypassRamp.setTargetValue (RampTarget::of (bypassed));
}

bool OutputStage::isHostBypassComplete() const noexcept
{
    // The target is already 1 while the fade is still running, so the ramp must also have stopped.
    return hostBypassRamp.getTargetValue() >= 1.0f && ! hostBypassRamp.isSmoothing();
}

void OutputStage::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& dry) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const auto numSamples = buffer.getNumSamples();

    // A ramp that is not moving gives its target for every sample of the block, so its value (and
    // a filter's design from it) is taken once; moving ones advance sample by sample, and a gliding
    // cutoff redesigns its filter every sample so that sweeps stay smooth.
    const bool volumeMoves = volumeRamp.isSmoothing();
    const bool mixMoves = dryMixRamp.isSmoothing();
    const bool hostMixMoves = hostBypassRamp.isSmoothing();
    const bool lowPassMoves = lowPassRamp.isSmoothing();
    const bool highPassMoves = highPassRamp.isSmoothing();

    auto gain = juce::Decibels::decibelsToGain (volumeRamp.getTargetValue());
    auto mix = dryMixRamp.getTargetValue();
    auto hostMix = hostBypassRamp.getTargetValue();
    if (! lowPassMoves)
        lowPassFilter.setCutoff (lowPassRamp.getTargetValue());
    if (! highPassMoves)
        highPassFilter.setCutoff (highPassRamp.getTargetValue());

    std::array<float*, maxChannels> samples {};
    std::array<const float*, maxChannels> drySamples {};
    for (int channel = 0; channel < numChannels; ++channel)
    {
        samples[static_cast<size_t> (channel)] = buffer.getWritePointer (channel);
        drySamples[static_cast<size_t> (channel)] = dry.getReadPointer (channel);
    }

    for (int s = 0; s < numSamples; ++s)
    {
        // Ramps step here, once per sample; inside the channel loop stereo would run them twice as
        // fast. One that arrives mid-block goes on returning its target, so the flags taken before
        // the loop hold to its end.
        if (volumeMoves)
            gain = juce::Decibels::decibelsToGain (volumeRamp.getNextValue());
        if (mixMoves)
            mix = dryMixRamp.getNextValue();
        if (hostMixMoves)
            hostMix = hostBypassRamp.getNextValue();
        if (lowPassMoves)
            lowPassFilter.setCutoff (lowPassRamp.getNextValue());
        if (highPassMoves)
            highPassFilter.setCutoff (highPassRamp.getNextValue());

        for (size_t channel = 0; channel < static_cast<size_t> (numChannels); ++channel)
        {
            const auto y =
                lowPassFilter.step<false> (highPassFilter.step<true> (samples[channel][s], channel), channel);
            // With y × gain = 0.8, dry = 0.4, mix = 0.25 and hostMix = 0.5, wet is 0.6 + 0.1 = 0.7
            // and the output 0.35 + 0.2 = 0.55.
            const auto wet = y * gain * (1.0f - mix) + drySamples[channel][s] * mix;
            samples[channel][s] = wet * (1.0f - hostMix) + drySamples[channel][s] * hostMix;
        }
    }
}
