// The tremolo and the tape echo timed on their own (the engine's process on a 512-sample stereo
// block at 48 kHz) and inside processBlock with every other module off.

#include "ChainBenchmark.h"
#include "processor/ParameterIds.h"

using namespace ChainBenchmark;

namespace
{
void tremoloAlone (benchmark::State& state, float harmonic)
{
    Tremolo tremolo;
    tremolo.prepare (sampleRate);
    tremolo.setControls ({ 4.5f, 0.6f, 0.0f, true, 0.0f, harmonic, false, {} }, true);
    runEngine (state, [&tremolo] (juce::AudioBuffer<float>& buffer) { tremolo.process (buffer); });
}

void echoAlone (benchmark::State& state, bool pingPong)
{
    TapeEcho echo;
    echo.prepare (sampleRate);
    TapeEcho::Controls controls;
    controls.timeMs = 320.0;
    controls.repeats = 0.35f;
    controls.mix = 0.35f;
    controls.on = true;
    controls.stereo = pingPong ? TapeEcho::StereoMode::pingPong : TapeEcho::StereoMode::classic;
    echo.setControls (controls, true);
    runEngine (state, [&echo] (juce::AudioBuffer<float>& buffer) { echo.process (buffer); });
}
} // namespace

static void Tremolo_Alone (benchmark::State& state)
{
    tremoloAlone (state, 0.0f);
}

static void Tremolo_AloneHarmonic (benchmark::State& state)
{
    tremoloAlone (state, 1.0f);
}

static void TapeEcho_AloneClassic (benchmark::State& state)
{
    echoAlone (state, false);
}

static void TapeEcho_AlonePingPong (benchmark::State& state)
{
    echoAlone (state, true);
}

// processBlock with only that engine on, at the factory defaults of its controls (tremolo 4.5 Hz,
// depth 0.6; echo 320 ms, repeats 0.35, mix 0.35).
static void Chain_TremoloOnly (benchmark::State& state)
{
    run (state, with (allOff, { { ParamId::tremOn, 1 } }));
}

static void Chain_TremoloHarmonicOnly (benchmark::State& state)
{
    run (state, with (allOff, { { ParamId::tremOn, 1 }, { ParamId::tremHarmonic, 1 } }));
}

static void Chain_EchoClassicOnly (benchmark::State& state)
{
    run (state, with (allOff, { { ParamId::echoOn, 1 }, { ParamId::echoStereo, 0 } }));
}

static void Chain_EchoPingPongOnly (benchmark::State& state)
{
    run (state, with (allOff, { { ParamId::echoOn, 1 }, { ParamId::echoStereo, 2 } }));
}

BENCHMARK (Tremolo_Alone)->Unit (benchmark::kMicrosecond);
BENCHMARK (Tremolo_AloneHarmonic)->Unit (benchmark::kMicrosecond);
BENCHMARK (TapeEcho_AloneClassic)->Unit (benchmark::kMicrosecond);
BENCHMARK (TapeEcho_AlonePingPong)->Unit (benchmark::kMicrosecond);
BENCHMARK (Chain_TremoloOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_TremoloHarmonicOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_EchoClassicOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_EchoPingPongOnly)->Unit (benchmark::kMillisecond);
