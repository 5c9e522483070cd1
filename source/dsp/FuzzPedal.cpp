/*
 * Takes the pedal's settings to the circuit through five ramps: `setControls` moves their targets,
 * and each `process` call advances them by one block and hands the engine the values at both ends.
 * The audio goes up into the oversampler's own buffer, is fuzzed there and comes back down over
 * the input. `prepare` must run before `process`, as it sizes those buffers and sets the ramp
 * lengths.
 */
#include "dsp/FuzzPedal.h"

#include "dsp/RampTarget.h"

namespace
{
constexpr double driveRampSeconds = 0.02;
constexpr double switchRampSeconds = 0.03; // type, wet, tone, octave
} // namespace

// Gives `reset` an oversampler to work on before `prepare` builds the full one.
FuzzPedal::FuzzPedal() : oversampler (std::make_unique<HalfBandOversampler> (1)) {}

int FuzzPedal::getLatencyInSamples()
{
    // The oversampler's filters are fixed in samples, so any instance tells.
    static const auto latency = static_cast<int> (HalfBandOversampler (1).getLatencyInSamples());
    return latency;
}

void FuzzPedal::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    oversampler = std::make_unique<HalfBandOversampler> (numChannels);
    oversampler->initProcessing (maximumBlockSize);
    engine.prepare (HalfBandOversampler::factor * sampleRate);

    // The ramps count host samples: 0.02 s at 48 kHz is 960 steps. This also ends a running glide
    // at its target.
    drive.reset (sampleRate, driveRampSeconds);
    for (auto* ramp : { &type, &wet, &tone, &octave })
        ramp->reset (sampleRate, switchRampSeconds);

    reset();
}

void FuzzPedal::reset() noexcept
{
    oversampler->reset();
    engine.reset();
}

void FuzzPedal::setControls (const Controls& controls, bool snap) noexcept
{
    RampTarget::set (drive, controls.drive, snap);
    RampTarget::set (type, RampTarget::of (controls.silicon), snap);
    // Switching off glides to 0; the engine idles from the first block that both starts and ends
    // there.
    RampTarget::set (wet, controls.on ? controls.blend : 0.0f, snap);
    RampTarget::set (tone, controls.tone, snap);
    RampTarget::set (octave, RampTarget::of (controls.octave), snap);
}

void FuzzPedal::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // The circuit interpolates each control linearly across the block, from where its glide stands
    // now to where it will stand at the block's end.
    const auto numSamples = buffer.getNumSamples();
    FuzzEngine::Controls start, end;
    const auto advance = [numSamples] (LinearRamp& ramp, float& before, float& after)
    {
        before = ramp.getCurrentValue();
        // Skipping 480 samples of a 960-step glide from 0 to 1 gives 0 before and 0.5 after.
        after = ramp.skip (numSamples);
    };
    advance (drive, start.drive, end.drive);
    advance (type, start.type, end.type);
    advance (wet, start.wet, end.wet);
    advance (tone, start.tone, end.tone);
    advance (octave, start.octave, end.octave);

    juce::dsp::AudioBlock<float> block (buffer);
    engine.process (oversampler->processSamplesUp (block), start, end, hiss);
    oversampler->processSamplesDown (block);
}
