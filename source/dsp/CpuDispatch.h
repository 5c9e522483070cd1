#pragma once

/** Run-time choice of instruction set. The build targets plain x86-64 so that the plugin loads on
    any 64-bit PC; the hottest loops are compiled a second time for AVX2, either marked with
    AMBREL_AVX2_TARGET and picked once, when an engine is set up, through `hasAvx2()` (where a test
    must be able to run both), or marked with AMBREL_AVX2_CLONES and picked by the loader. Nothing
    here runs per sample.

    The AVX2 clones leave FMA off on purpose: a fused multiply-add rounds once where the plain build
    rounds twice, so only without it do both clones give the same samples. */
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define AMBREL_AVX2_TARGET __attribute__ ((target ("avx2")))
#else
#define AMBREL_AVX2_TARGET
#endif

/* A whole function built twice, plain and AVX2, with the loader picking one as the plugin loads (an
   indirect function). It pays for serial per-sample loops too: the three-operand VEX forms save
   register copies, and int-to-float conversions lose their false dependency on the register's old
   contents. Same operations in the same order, no FMA: the same samples.
   ThreadSanitizer instruments the loader's resolver too, which then runs before its runtime is up
   and crashes the program as it loads, so a ThreadSanitizer build keeps the plain function. */
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && defined(__linux__) \
    && ! defined(__SANITIZE_THREAD__)
#define AMBREL_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
#define AMBREL_AVX2_CLONES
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
