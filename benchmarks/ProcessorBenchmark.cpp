#include "ChainBenchmark.h"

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
    run (state, { { "fuzzOn", 1 },
                  { "fuzzOctave", 1 },
                  { "tremOn", 1 },
                  { "tremHarmonic", 1 },
                  { "tremStereo", 0.5f },
                  { "echoOn", 1 },
                  { "echoStereo", 2 },
                  { "verbOn", 1 },
                  { "wear", 0.5f },
                  { "ttRpm", 1 },
                  { "tone", 0.3f },
                  { "lowPass", 8000 },
                  { "highPass", 80 } });
}

BENCHMARK (Chain_Defaults)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_AllOff)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_EverythingOn)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
