#pragma once

// Shared set-up for timing processBlock at 48 kHz stereo in 512-sample blocks. Each benchmark
// reports the real-time factor "realtime_x": seconds of audio processed per CPU second.

#include "PluginProcessor.h"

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
inline const Settings allOff { { "fuzzOn", 0 }, { "tremOn", 0 }, { "echoOn", 0 }, { "verbOn", 0 }, { "wear", 0 } };

inline Settings with (Settings base, const Settings& extra)
{
    base.insert (base.end(), extra.begin(), extra.end());
    return base;
}

/** Feeds noise through a prepared processor block by block. `perBlock`, when given, runs before
    every block (for example to sweep a parameter). */
template <typename PerBlock>
void run (benchmark::State& state, const Settings& settings, PerBlock&& perBlock)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SorvaneAudioProcessor processor;

    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (7);
    juce::MidiBuffer midi;
    int blockIndex = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                buffer.setSample (c, s, 0.25f * (2.0f * random.nextFloat() - 1.0f));
        perBlock (processor, blockIndex++);
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

inline void run (benchmark::State& state, const Settings& settings)
{
    run (state, settings, [] (SorvaneAudioProcessor&, int) {});
}
} // namespace ChainBenchmark
