#pragma once

#include "dsp/FuzzEngine.h"
#include "dsp/HalfBandOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** The fuzz as the chain runs it at the host rate: 4x upsampling, the fuzz circuit, downsampling,
    with the circuit's five controls gliding between settings and its germanium hiss.

    The round trip through the oversampler runs even while the fuzz is idle, so the latency never
    changes; it is fixed in samples and known before the first prepare. */
class FuzzPedal
{
public:
    /** What the pedal is set to. */
    struct Controls
    {
        bool on = false;
        float drive = 0.0f; // 0 … 1
        bool silicon = false;
        float blend = 1.0f; // 0 clean … 1 fuzz only
        float tone = 0.5f;  // 0 dark … 1 bright
        bool octave = false;
    };

    FuzzPedal();

    /** Builds the oversampler for `numChannels` and blocks of up to `maximumBlockSize`, prepares the
        circuit for four times the rate, sets the glide lengths and resets. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** Clears the oversampler and the circuit's state; the controls and the hiss stay. */
    void reset() noexcept;

    /** Sets the targets; with `snap` every control is there at once instead of gliding. */
    void setControls (const Controls& controls, bool snap) noexcept;

    /** Processes the first one or two channels in place; at most the prepared block size. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Starts the hiss from a chosen seed instead of a random one, so that renders repeat. */
    void seedHiss (juce::int64 seed) noexcept { hiss.setSeed (seed); }

    /** The delay of the round trip in samples at the host rate, whatever the rate. */
    static int getLatencyInSamples();

    const FuzzEngine& getEngine() const noexcept { return engine; }

private:
    using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    FuzzEngine engine;
    std::unique_ptr<HalfBandOversampler> oversampler;
    juce::Random hiss;

    /** The circuit's controls as it sees them: drive, type (0 germanium … 1 silicon), wet (the blend
        while on, else 0), tone and octave (0 … 1), so that switches crossfade. */
    LinearRamp drive, type, wet, tone, octave;
};
