// Times processBlock at 48 kHz stereo in 512-sample blocks and reports the real-time factor
// (seconds of audio processed per CPU second) for each setting.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Settings = std::vector<std::pair<const char*, float>>;

void setAll (SorvaneAudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, value] : settings)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

void runChain (benchmark::State& state, const Settings& settings)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SorvaneAudioProcessor processor;
    setAll (processor, settings);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (7);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                buffer.setSample (c, s, 0.25f * (2.0f * random.nextFloat() - 1.0f));
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

// Everything but the stage under test switched off.
const Settings allOff { { "fuzzOn", 0 }, { "tremOn", 0 }, { "echoOn", 0 }, { "verbOn", 0 }, { "wear", 0 } };
} // namespace

static void Defaults (benchmark::State& state)
{
    runChain (state, {});
}
static void AllOff (benchmark::State& state)
{
    runChain (state, allOff);
}

BENCHMARK (Defaults)->Unit (benchmark::kMillisecond);
BENCHMARK (AllOff)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
