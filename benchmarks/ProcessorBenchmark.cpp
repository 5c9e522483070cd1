#include "ChainBenchmark.h"
#include "processor/ParameterIds.h"

using namespace ChainBenchmark;

static void Chain_Defaults (benchmark::State& state)
{
    run (state, {});
}

static void Chain_AllOff (benchmark::State& state)
{
    run (state, allOff);
}

// Every module on at once: germanium fuzz with the octave, harmonic stereo tremolo, ping-pong echo,
// spring reverb, a worn 45 rpm record, tilted tone and both filters in.
static void Chain_EverythingOn (benchmark::State& state)
{
    run (state, { { ParamId::fuzzOn, 1 },
                  { ParamId::fuzzOctave, 1 },
                  { ParamId::tremOn, 1 },
                  { ParamId::tremHarmonic, 1 },
                  { ParamId::tremStereo, 0.5f },
                  { ParamId::echoOn, 1 },
                  { ParamId::echoStereo, 2 },
                  { ParamId::verbOn, 1 },
                  { ParamId::wear, 0.5f },
                  { ParamId::ttRpm, 1 },
                  { ParamId::tone, 0.3f },
                  { ParamId::lowPass, 8000 },
                  { ParamId::highPass, 80 } });
}

BENCHMARK (Chain_Defaults)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_AllOff)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_EverythingOn)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
