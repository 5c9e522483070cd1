#pragma once

/** Run-time choice of instruction set. The build targets plain x86-64 so that the plugin loads on
    any 64-bit PC; the hottest loops are compiled a second time for AVX2 (marked with
    AMBREL_AVX2_TARGET) and picked once, when an engine is set up, through `hasAvx2()`. Nothing
    here runs per sample.

    The AVX2 clones leave FMA off on purpose: a fused multiply-add rounds once where the plain build
    rounds twice, so only without it do both clones give the same samples. */
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define AMBREL_AVX2_TARGET __attribute__ ((target ("avx2")))
#else
#define AMBREL_AVX2_TARGET
#endif

namespace CpuDispatch
{
/** True when this processor (and its operating system) runs AVX2 code. */
inline bool hasAvx2() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}
} // namespace CpuDispatch
