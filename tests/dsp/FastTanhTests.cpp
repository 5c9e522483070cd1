/*
 * Bounds the approximation's relative error against std::tanh over a dense sweep, then checks
 * extremes, odd symmetry and zero.
 */
#include "dsp/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (FastTanh, MatchesStdTanhWithinItsStatedError)
{
    double worst = 0.0;
    for (int i = -400000; i <= 400000; ++i)
    {
        const auto x = static_cast<float> (i) * 5e-5f; // -20 … 20
        const auto exact = std::tanh (static_cast<double> (x));
        // Zero is skipped, as the relative error would divide by it.
        if (exact != 0.0)
            worst = std::max (worst, std::abs (FastTanh::tanh (x) - exact) / std::abs (exact));
    }
    // 1e-6 and below fall under the sweep's 5e-5 step; 100 and 1e30 lie beyond its ±20.
    for (auto x : { 1e-30f, 1e-12f, 1e-6f, 3e-4f, 100.0f, 1e30f })
    {
        EXPECT_NEAR (FastTanh::tanh (x), std::tanh (x), 2e-7 * std::tanh (x)) << x;
        EXPECT_EQ (FastTanh::tanh (-x), -FastTanh::tanh (x));
    }
    EXPECT_EQ (FastTanh::tanh (0.0f), 0.0f);
    EXPECT_LT (worst, 1e-6);
}
