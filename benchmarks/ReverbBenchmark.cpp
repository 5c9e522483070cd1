// The reverb alone (its own process on a 48 kHz stereo 512-sample block) and processBlock with
// only the reverb on. Both report "realtime_x": seconds of audio processed per CPU second.

#include "ChainBenchmark.h"
#include "VintageReverb.h"

namespace
{
/** Times VintageReverb::process on noise at a typical setting. */
void runReverb (benchmark::State& state, float plateMix, float decay)
{
    using namespace ChainBenchmark;

    VintageReverb reverb;
    reverb.prepare (sampleRate);
    const std::pair<VintageReverb::Ramp*, float> targets[] = { { &reverb.decay, decay }, { &reverb.mix, 0.22f },
                                                               { &reverb.on, 1.0f },     { &reverb.plateMix, plateMix },
                                                               { &reverb.tone, 0.5f },   { &reverb.preDelay, 0.0f } };
    for (const auto& [ramp, value] : targets)
        ramp->setCurrentAndTargetValue (value);

    // A few seconds of noise, cycled, so the tail is always full.
    constexpr int numBlocks = 256;
    juce::AudioBuffer<float> input (2, numBlocks * blockSize);
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < input.getNumSamples(); ++s)
            input.setSample (c, s, 0.25f * (2.0f * random.nextFloat() - 1.0f));

    juce::AudioBuffer<float> buffer (2, blockSize);
    int blockIndex = 0;
    for (auto _ : state)
    {
        const auto start = (blockIndex++ % numBlocks) * blockSize;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, start, blockSize);
        reverb.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}
} // namespace

static void Reverb_SpringAlone (benchmark::State& state)
{
    runReverb (state, 0.0f, 0.45f);
}

static void Reverb_PlateAlone (benchmark::State& state)
{
    runReverb (state, 1.0f, 0.55f);
}

static void Chain_OnlySpringOn (benchmark::State& state)
{
    using namespace ChainBenchmark;
    run (state, with (allOff, { { "verbOn", 1 }, { "verbType", 0 }, { "verbDecay", 0.45f } }));
}

static void Chain_OnlyPlateOn (benchmark::State& state)
{
    using namespace ChainBenchmark;
    run (state, with (allOff, { { "verbOn", 1 }, { "verbType", 1 }, { "verbDecay", 0.55f } }));
}

BENCHMARK (Reverb_SpringAlone)->Unit (benchmark::kMicrosecond);
BENCHMARK (Reverb_PlateAlone)->Unit (benchmark::kMicrosecond);
BENCHMARK (Chain_OnlySpringOn)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_OnlyPlateOn)->Unit (benchmark::kMillisecond);
