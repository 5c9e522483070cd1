// The fuzz at 48 kHz stereo in 512-sample blocks: the stage on its own (4x upsampling, the fuzz,
// downsampling), its per-sample work alone on already oversampled blocks, and the whole processBlock
// with only the fuzz switched on.

#include "ChainBenchmark.h"
#include "FuzzEngine.h"

#include <memory>

using namespace ChainBenchmark;

namespace
{
using Oversampling = juce::dsp::Oversampling<float>;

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
    NoiseCycle source;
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

    reportRealtime (state);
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

    juce::Random hiss (3);
    constexpr int oversampledBlock = 4 * blockSize;
    NoiseCycle source (oversampledBlock, 16);
    juce::AudioBuffer<float> buffer (2, oversampledBlock);

    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals;
        source.fill (buffer);
        fuzz.process (juce::dsp::AudioBlock<float> (buffer), controls, controls, hiss);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state);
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
