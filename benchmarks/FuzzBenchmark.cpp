// The fuzz at 48 kHz stereo in 512-sample blocks: the stage on its own (4x upsampling, the fuzz,
// downsampling), its per-sample work alone on already oversampled blocks, and the whole processBlock
// with only the fuzz switched on.

#include "ChainBenchmark.h"
#include "dsp/FuzzEngine.h"
#include "dsp/HalfBandOversampler.h"
#include "processor/ParameterIds.h"

#include <memory>

using namespace ChainBenchmark;

namespace
{
std::unique_ptr<HalfBandOversampler> makeOversampler (bool plain = false)
{
    auto oversampler = std::make_unique<HalfBandOversampler> (2);
    if (plain)
        oversampler->usePlainInstructions();
    oversampler->initProcessing (blockSize);
    return oversampler;
}

/** Up, fuzz (when `controls` is given), down: the fuzz stage as the processor runs it. */
void runStage (benchmark::State& state, const FuzzEngine::Controls* controls, bool plain = false)
{
    FuzzEngine fuzz;
    fuzz.prepare (4.0 * sampleRate);
    const auto oversampler = makeOversampler (plain);

    juce::Random hiss (3);
    NoiseCycle source;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals; // as processBlock runs it
        source.fill (buffer);
        juce::dsp::AudioBlock<float> block (buffer);
        auto oversampled = oversampler->processSamplesUp (block);
        if (controls != nullptr)
            fuzz.process (oversampled, *controls, *controls, hiss);
        oversampler->processSamplesDown (block);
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

/** The per-sample work alone, on blocks already at the oversampled rate (4 × 512 samples), with
    the controls moving from `start` to `end` across every block. */
void runKernel (benchmark::State& state, const FuzzEngine::Controls& start, const FuzzEngine::Controls& end)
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
        fuzz.process (juce::dsp::AudioBlock<float> (buffer), start, end, hiss);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state);
}

const Settings fuzzOnly = with (allOff, { { ParamId::fuzzOn, 1 } });
} // namespace

static void FuzzStage_OversamplingOnly (benchmark::State& state)
{
    runStage (state, nullptr);
}

/** The same on a CPU without AVX2: the plain x86-64 loops. */
static void FuzzStage_OversamplingOnlyPlain (benchmark::State& state)
{
    runStage (state, nullptr, true);
}

/** The framework's oversampler, of the same design, for comparison. */
static void FuzzStage_FrameworkOversamplingOnly (benchmark::State& state)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    Oversampling oversampler (2, 2, Oversampling::filterHalfBandFIREquiripple, true, true);
    oversampler.initProcessing (blockSize);

    NoiseCycle source;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        juce::ScopedNoDenormals noDenormals;
        source.fill (buffer);
        juce::dsp::AudioBlock<float> block (buffer);
        oversampler.processSamplesUp (block);
        oversampler.processSamplesDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealtime (state);
}

static void FuzzStage (benchmark::State& state, float type, float octave)
{
    const auto controls = typical (type, octave);
    runStage (state, &controls);
}

static void FuzzKernel (benchmark::State& state, float type)
{
    const auto controls = typical (type, 0.0f);
    runKernel (state, controls, controls);
}

/** The drive turning: every control worked out sample by sample. */
static void FuzzKernel_GermaniumDriveTurning (benchmark::State& state)
{
    auto start = typical (0.0f, 0.0f), end = start;
    start.drive = 0.6f;
    runKernel (state, start, end);
}

static void FuzzChain (benchmark::State& state, float type, float octave)
{
    run (state, with (fuzzOnly, { { ParamId::fuzzType, type }, { ParamId::fuzzOctave, octave } }));
}

BENCHMARK (FuzzStage_OversamplingOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzStage_OversamplingOnlyPlain)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzStage_FrameworkOversamplingOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (FuzzStage, Germanium, 0.0f, 0.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (FuzzStage, Silicon, 1.0f, 0.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (FuzzStage, GermaniumOctave, 0.0f, 1.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (FuzzStage, SiliconOctave, 1.0f, 1.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (FuzzKernel, Germanium, 0.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (FuzzKernel, Silicon, 1.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK (FuzzKernel_GermaniumDriveTurning)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (FuzzChain, Germanium, 0.0f, 0.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (FuzzChain, Silicon, 1.0f, 0.0f)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (FuzzChain, GermaniumOctave, 0.0f, 1.0f)->Unit (benchmark::kMicrosecond);
