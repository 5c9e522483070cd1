#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <complex>

/** A second-order filter section in transposed direct form II: two states, and well behaved in
    float at the low corners the chain uses. `Sample` is a float, or a vector of lanes
    (`Lanes::Float4`) that runs several channels in step, each lane with its own coefficients. */
template <typename Sample>
struct Biquad
{
    /** b0, b1, b2, a1, a2, normalised by a0. */
    struct Coefficients
    {
        Sample b0 = Sample {} + 1.0f, b1 {}, b2 {}, a1 {}, a2 {};
    };

    Coefficients coefficients;
    Sample s1 {}, s2 {};

    /** Takes a design as raw b0, b1, b2, a0, a1, a2 (the order of the framework's
        `IIR::ArrayCoefficients`), normalised here by a0. */
    void setCoefficients (const std::array<float, 6>& raw) noexcept
    {
        const auto a0Inverse = raw[3] != 0.0f ? 1.0f / raw[3] : 0.0f;
        coefficients = { raw[0] * a0Inverse, raw[1] * a0Inverse, raw[2] * a0Inverse, raw[4] * a0Inverse,
                         raw[5] * a0Inverse };
    }

    void reset() noexcept { s1 = s2 = Sample {}; }

    Sample process (Sample x) noexcept
    {
        const auto& c = coefficients;
        const auto y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    /** Magnitude response at `frequency` for the given sample rate (float sections). */
    double getMagnitudeForFrequency (double frequency, double sampleRate) const noexcept
    {
        const auto& c = coefficients;
        const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
        const auto numerator =
            static_cast<double> (c.b0) + static_cast<double> (c.b1) * z1 + static_cast<double> (c.b2) * z2;
        const auto denominator = 1.0 + static_cast<double> (c.a1) * z1 + static_cast<double> (c.a2) * z2;
        return std::abs (numerator / denominator);
    }
};
