// The record side of the chain: record wear, record deck, tone tilt and the output stage, each
// timed alone on a 512-sample stereo block at 48 kHz and inside processBlock with only it on.

#include "ChainBenchmark.h"
#include "dsp/RecordDeck.h"
#include "dsp/RecordWear.h"
#include "dsp/ToneStack.h"
#include "processor/ParameterIds.h"

#include <cmath>
#include <ctime>

using namespace ChainBenchmark;

namespace
{
/** CPU time of the calling thread in seconds: the machine is shared, so wall time would count
    other people's work. */
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

/** A deck running at the speed of an `rpm` choice, as the processor's snapped target update leaves it. */
RecordDeck runningDeck (int rpm)
{
    RecordDeck deck;
    deck.prepare (sampleRate);
    deck.setControls ({ true, rpm, 0.0f }, true);
    return deck;
}

/** Low-pass cutoff that keeps moving: a new target every block, 400 Hz … 20 kHz. */
void sweepLowPass (SorvaneAudioProcessor& processor, int blockIndex)
{
    auto* parameter = processor.apvts.getParameter (ParamId::lowPass);
    const auto position = 0.5f + 0.5f * std::sin (0.05f * static_cast<float> (blockIndex));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (400.0f * std::pow (50.0f, position)));
}
} // namespace

//==============================================================================
// Engines alone.

static void Wear_Alone_Full (benchmark::State& state)
{
    RecordWear wear;
    wear.prepare (sampleRate);
    wear.setControls ({ 1.0f }, true);
    runEngine (state, [&wear] (juce::AudioBuffer<float>& buffer) { wear.process (buffer); });
}

static void Deck_Alone_45 (benchmark::State& state)
{
    auto deck = runningDeck (1);
    runEngine (state, [&deck] (juce::AudioBuffer<float>& buffer) { deck.process (buffer); });
}

static void Deck_Alone_78 (benchmark::State& state)
{
    auto deck = runningDeck (2);
    runEngine (state, [&deck] (juce::AudioBuffer<float>& buffer) { deck.process (buffer); });
}

static void ToneTilt_Alone (benchmark::State& state)
{
    ToneStack tone;
    tone.prepare (sampleRate);
    tone.setControls ({ 0.5f }, true);
    runEngine (state, [&tone] (juce::AudioBuffer<float>& buffer) { tone.process (buffer); });
}

/** The tone tilt and the output stage are timed in place, with their parameter reads, as the difference
    between processBlock with every module off and the oversampler's up- and downsampling alone,
    fed the same blocks in alternation. The difference also holds the frame around them (dry path,
    parameter reads, idle engines), so it is an upper bound on their cost. */
template <typename PerBlock>
void runOutputStageByDifference (benchmark::State& state, const Settings& settings, PerBlock&& perBlock)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SorvaneAudioProcessor processor;
    applySettings (processor, settings);
    processor.prepareToPlay (sampleRate, blockSize);

    HalfBandOversampler oversampler (2);
    oversampler.initProcessing (blockSize);

    NoiseCycle source;
    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::MidiBuffer midi;
    double chainSeconds = 0.0, oversamplerSeconds = 0.0;
    int blockIndex = 0;

    for (auto _ : state)
    {
        perBlock (processor, blockIndex++);
        source.fill (input);

        buffer.makeCopyOf (input, true);
        const auto chainStart = threadSeconds();
        processor.processBlock (buffer, midi);
        chainSeconds += threadSeconds() - chainStart;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        buffer.makeCopyOf (input, true);
        const auto oversamplerStart = threadSeconds();
        {
            juce::ScopedNoDenormals noDenormals;
            juce::dsp::AudioBlock<float> block (buffer);
            oversampler.processSamplesUp (block);
            oversampler.processSamplesDown (block);
        }
        oversamplerSeconds += threadSeconds() - oversamplerStart;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["chain_realtime_x"] = audioSeconds / chainSeconds;
    state.counters["oversampler_realtime_x"] = audioSeconds / oversamplerSeconds;
    state.counters["realtime_x"] = audioSeconds / (chainSeconds - oversamplerSeconds);
}

static void ToneAndOutput_ByDifference_Steady (benchmark::State& state)
{
    runOutputStageByDifference (state, with (allOff, { { ParamId::tone, 0.5f } }), [] (SorvaneAudioProcessor&, int) {});
}

static void ToneAndOutput_ByDifference_CutoffSweep (benchmark::State& state)
{
    runOutputStageByDifference (state, with (allOff, { { ParamId::tone, 0.5f } }), sweepLowPass);
}

//==============================================================================
// processBlock with only that engine on.

static void Chain_WearOnly_Full (benchmark::State& state)
{
    run (state, with (allOff, { { ParamId::wear, 1.0f } }));
}

static void Chain_DeckOnly_45 (benchmark::State& state)
{
    run (state, with (allOff, { { ParamId::ttRpm, 1.0f } }));
}

static void Chain_DeckOnly_78 (benchmark::State& state)
{
    run (state, with (allOff, { { ParamId::ttRpm, 2.0f } }));
}

static void Chain_ToneOnly_CutoffSweep (benchmark::State& state)
{
    run (state, with (allOff, { { ParamId::tone, 0.5f } }), sweepLowPass);
}

BENCHMARK (Wear_Alone_Full)->Unit (benchmark::kMicrosecond);
BENCHMARK (Deck_Alone_45)->Unit (benchmark::kMicrosecond);
BENCHMARK (Deck_Alone_78)->Unit (benchmark::kMicrosecond);
BENCHMARK (ToneTilt_Alone)->Unit (benchmark::kMicrosecond);
BENCHMARK (ToneAndOutput_ByDifference_Steady)->Unit (benchmark::kMicrosecond);
BENCHMARK (ToneAndOutput_ByDifference_CutoffSweep)->Unit (benchmark::kMicrosecond);
BENCHMARK (Chain_WearOnly_Full)->Unit (benchmark::kMicrosecond);
BENCHMARK (Chain_DeckOnly_45)->Unit (benchmark::kMicrosecond);
BENCHMARK (Chain_DeckOnly_78)->Unit (benchmark::kMicrosecond);
BENCHMARK (Chain_ToneOnly_CutoffSweep)->Unit (benchmark::kMicrosecond);
