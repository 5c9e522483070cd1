#pragma once

// Shared set-up for the benchmarks: 48 kHz stereo in 512-sample blocks of noise. Each benchmark
// reports "realtime_x": seconds of audio processed per CPU second.

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace ChainBenchmark
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Plain parameter values, applied in order before prepareToPlay. */
using Settings = std::vector<std::pair<const char*, float>>;

/** Every module off: the frame, the oversampler and the output stage only. */
inline const Settings allOff { { ParamId::fuzzOn, 0 },
                               { ParamId::tremOn, 0 },
                               { ParamId::echoOn, 0 },
                               { ParamId::verbOn, 0 },
                               { ParamId::wear, 0 } };

inline Settings with (Settings base, const Settings& extra)
{
    base.insert (base.end(), extra.begin(), extra.end());
    return base;
}

inline void applySettings (SorvaneAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

/** A few seconds of seeded stereo noise handed out block by block, so every block is fresh input
    and the copy (a few kilobytes) costs next to nothing beside the work timed. */
class NoiseCycle
{
public:
    explicit NoiseCycle (int samplesPerBlock = blockSize, int numBlocks = 256)
        : length (samplesPerBlock), noise (2, samplesPerBlock * numBlocks)
    {
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < noise.getNumSamples(); ++s)
                noise.setSample (c, s, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, noise, c, position, length);
        position = (position + length) % noise.getNumSamples();
    }

private:
    int length;
    juce::AudioBuffer<float> noise;
    int position = 0;
};

/** Reports the real-time factor of the benchmark's iterations, one host block each. */
inline void reportRealtime (benchmark::State& state)
{
    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

/** Times `process (buffer)` — one engine on its own — on a fresh block of noise each iteration. */
template <typename Process>
void runEngine (benchmark::State& state, Process&& process)
{
    juce::ScopedNoDenormals noDenormals; // as processBlock runs the engines
    NoiseCycle source;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        source.fill (buffer);
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state);
}

/** Times processBlock with the given settings. `perBlock`, when given, runs before every block
    (for example to sweep a parameter). */
template <typename PerBlock>
void run (benchmark::State& state, const Settings& settings, PerBlock&& perBlock)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SorvaneAudioProcessor processor;
    applySettings (processor, settings);
    processor.prepareToPlay (sampleRate, blockSize);

    NoiseCycle source;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int blockIndex = 0;

    for (auto _ : state)
    {
        perBlock (processor, blockIndex++);
        source.fill (buffer);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state);
}

inline void run (benchmark::State& state, const Settings& settings)
{
    run (state, settings, [] (SorvaneAudioProcessor&, int) {});
}
} // namespace ChainBenchmark
