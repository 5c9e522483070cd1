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

BENCHMARK (Chain_Defaults)->Unit (benchmark::kMillisecond);
BENCHMARK (Chain_AllOff)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
