// The fuzz at 48 kHz stereo in 512-sample blocks: the stage on its own (4x upsampling, the fuzz,
// downsampling), its per-sample work alone on already oversampled blocks, and the whole processBlock
// with only the fuzz switched on.

#include "ChainBenchmark.h"
#include "FuzzEngine.h"

#include <array>
#include <memory>

using namespace ChainBenchmark;

namespace
{
using Oversampling = juce::dsp::Oversampling<float>;

/** Fresh noise for every block, prepared once so that filling it costs nothing measurable. */
class NoiseSource
{
public:
    NoiseSource()
    {
        juce::Random random (7);
        for (auto& sample : samples)
            sample = 0.25f * (2.0f * random.nextFloat() - 1.0f);
    }

    void fill (juce::AudioBuffer<float>& buffer)
    {
        if (position + blockSize > numSamples)
            position = 0;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, samples.data() + position + c * 97, blockSize);
        position += blockSize;
    }

private:
    static constexpr int numSamples = 1 << 16;
    std::array<float, numSamples + 256> samples {};
    int position = 0;
};

std::unique_ptr<Oversampling> makeOversampler()
{
    // The processor's oversampler: two half-band equiripple stages, maximum quality, integer latency.
    auto oversampler = std::make_unique<Oversampling> (2, 2, Oversampling::filterHalfBandFIREquiripple, true, true);
    oversampler->initProcessing (blockSize);
    return oversampler;
}

/** Up, fuzz (when `controls` is given), down: the fuzz stage as the processor runs it. */
void runStage (benchmark::State& state, const FuzzEngine::Controls* controls)
{
    FuzzEngine fuzz;
    fuzz.oversampler = makeOversampler();
    fuzz.prepare (4.0 * sampleRate);

    juce::Random hiss (3);
    NoiseSource source;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals; // as processBlock runs it
        source.fill (buffer);
        juce::dsp::AudioBlock<float> block (buffer);
        auto oversampled = fuzz.oversampler->processSamplesUp (block);
        if (controls != nullptr)
            fuzz.process (oversampled, *controls, *controls, hiss);
        fuzz.oversampler->processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

FuzzEngine::Controls typical (float type, float octave)
{
    FuzzEngine::Controls controls;
    controls.drive = 0.8f;
    controls.type = type;
    controls.wet = 1.0f;
    controls.tone = 0.5f;
    controls.octave = octave;
    return controls;
}

/** The per-sample work alone, on blocks already at the oversampled rate (4 × 512 samples). */
void runKernel (benchmark::State& state, const FuzzEngine::Controls& controls)
{
    FuzzEngine fuzz;
    fuzz.prepare (4.0 * sampleRate);

    juce::Random hiss (3), random (7);
    constexpr int oversampledBlock = 4 * blockSize;
    juce::AudioBuffer<float> source (2, oversampledBlock * 16), buffer (2, oversampledBlock);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < source.getNumSamples(); ++s)
            source.setSample (c, s, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    int position = 0;
    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source, c, position, oversampledBlock);
        position = (position + oversampledBlock) % source.getNumSamples();
        fuzz.process (juce::dsp::AudioBlock<float> (buffer), controls, controls, hiss);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

const Settings fuzzOnly = with (allOff, { { "fuzzOn", 1 } });
} // namespace

static void FuzzStage_OversamplingOnly (benchmark::State& state)
{
    runStage (state, nullptr);
}

static void FuzzStage_Germanium (benchmark::State& state)
{
    const auto controls = typical (0.0f, 0.0f);
    runStage (state, &controls);
}

static void FuzzStage_Silicon (benchmark::State& state)
{
    const auto controls = typical (1.0f, 0.0f);
    runStage (state, &controls);
}

static void FuzzStage_GermaniumOctave (benchmark::State& state)
{
    const auto controls = typical (0.0f, 1.0f);
    runStage (state, &controls);
}

static void FuzzStage_SiliconOctave (benchmark::State& state)
{
    const auto controls = typical (1.0f, 1.0f);
    runStage (state, &controls);
}

static void FuzzKernel_Germanium (benchmark::State& state)
{
    runKernel (state, typical (0.0f, 0.0f));
}

static void FuzzKernel_Silicon (benchmark::State& state)
{
    runKernel (state, typical (1.0f, 0.0f));
}

static void FuzzChain_Germanium (benchmark::State& state)
{
    run (state, with (fuzzOnly, { { "fuzzType", 0 } }));
}

static void FuzzChain_Silicon (benchmark::State& state)
{
    run (state, with (fuzzOnly, { { "fuzzType", 1 } }));
}

static void FuzzChain_GermaniumOctave (benchmark::State& state)
{
    run (state, with (fuzzOnly, { { "fuzzType", 0 }, { "fuzzOctave", 1 } }));
}

BENCHMARK (FuzzStage_OversamplingOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzStage_Germanium)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzStage_Silicon)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzStage_GermaniumOctave)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzStage_SiliconOctave)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzKernel_Germanium)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzKernel_Silicon)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzChain_Germanium)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzChain_Silicon)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzChain_GermaniumOctave)->Unit (benchmark::kMicrosecond);
