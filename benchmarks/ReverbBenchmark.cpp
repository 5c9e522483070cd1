// The reverb alone (its own process on a 48 kHz stereo 512-sample block) and processBlock with
// only the reverb on. Both report "realtime_x": seconds of audio processed per CPU second.

#include "ChainBenchmark.h"
#include "dsp/VintageReverb.h"
#include "processor/ParameterIds.h"

using namespace ChainBenchmark;

namespace
{

/** Times VintageReverb::process on noise at a typical setting; the noise never stops, so the tail
    is always full. */
void runReverb (benchmark::State& state, float plateMix, float decay)
{
    VintageReverb reverb;
    reverb.prepare (sampleRate);
    reverb.setControls ({ decay, 0.22f, true, plateMix > 0.0f, 0.5f, false }, true);

    runEngine (state, [&reverb] (juce::AudioBuffer<float>& buffer) { reverb.process (buffer); });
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
    run (state, with (allOff, { { ParamId::verbOn, 1 }, { ParamId::verbType, 0 }, { ParamId::verbDecay, 0.45f } }));
}

static void Chain_OnlyPlateOn (benchmark::State& state)
{
    run (state, with (allOff, { { ParamId::verbOn, 1 }, { ParamId::verbType, 1 }, { ParamId::verbDecay, 0.55f } }));
}

BENCHMARK (Reverb_SpringAlone)->Unit (benchmark::kMicrosecond);
BENCHMARK (Reverb_PlateAlone)->Unit (benchmark::kMicrosecond);
BENCHMARK (Chain_OnlySpringOn)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_OnlyPlateOn)->Unit (benchmark::kMillisecond);
