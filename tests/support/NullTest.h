#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

/** The null test the project holds its sound to: a signal against the one it should equal, the
    residual (actual − expected) measured by its peak and RMS against full scale. −100 dBFS lies far
    below anything audible next to the signal, yet far above the last-bit rounding a reordered sum
    or another framework version's arithmetic leaves, even after the chain's feedback loops: so a
    refactor passes, and a changed gain, delay or value fails. */
namespace NullTest
{
inline constexpr double peakToleranceDb = -100.0;
inline constexpr double rmsToleranceDb = -110.0;

struct Residual
{
    bool sameShape = true; // same channel count and length
    double peakDb = -std::numeric_limits<double>::infinity();
    double rmsDb = -std::numeric_limits<double>::infinity();
    double levelChangeDb = 0.0; // the actual signal's RMS against the expected one's

    /** The first sample where the residual crosses the tolerance it breaks (the peak's, or else
        the RMS level), and its channel. */
    std::optional<int> firstCrossing;
    int crossingChannel = 0;

    bool identical() const { return sameShape && peakDb == -std::numeric_limits<double>::infinity(); }
    bool withinTolerance() const { return sameShape && peakDb <= peakToleranceDb && rmsDb <= rmsToleranceDb; }
    double crossedLevelDb() const { return peakDb > peakToleranceDb ? peakToleranceDb : rmsToleranceDb; }
};

inline double toDb (double gain)
{
    return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
}

inline Residual measure (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    Residual residual;
    if (expected.getNumChannels() != actual.getNumChannels() || expected.getNumSamples() != actual.getNumSamples())
    {
        residual.sameShape = false;
        return residual;
    }

    const auto numChannels = expected.getNumChannels(), numSamples = expected.getNumSamples();
    const auto residualAt = [&] (int c, int s)
    { return static_cast<double> (actual.getSample (c, s)) - static_cast<double> (expected.getSample (c, s)); };

    double peak = 0.0, residualSquares = 0.0, actualSquares = 0.0, expectedSquares = 0.0;
    for (int c = 0; c < numChannels; ++c)
        for (int s = 0; s < numSamples; ++s)
        {
            const auto r = residualAt (c, s);
            peak = std::max (peak, std::abs (r));
            residualSquares += r * r;
            actualSquares += static_cast<double> (actual.getSample (c, s)) * actual.getSample (c, s);
            expectedSquares += static_cast<double> (expected.getSample (c, s)) * expected.getSample (c, s);
        }
    residual.peakDb = toDb (peak);
    residual.rmsDb = toDb (std::sqrt (residualSquares / std::max (1, numChannels * numSamples)));
    if (actualSquares > 0.0 && expectedSquares > 0.0)
        residual.levelChangeDb = 10.0 * std::log10 (actualSquares / expectedSquares);

    if (! residual.withinTolerance())
    {
        const auto level = std::pow (10.0, residual.crossedLevelDb() / 20.0);
        for (int s = 0; s < numSamples && ! residual.firstCrossing; ++s)
            for (int c = 0; c < numChannels && ! residual.firstCrossing; ++c)
                if (std::abs (residualAt (c, s)) > level)
                {
                    residual.firstCrossing = s;
                    residual.crossingChannel = c;
                }
    }
    return residual;
}

/** "identical", or the residual's peak and RMS, the level change and the first crossing. */
inline juce::String describe (const Residual& residual, double sampleRate)
{
    if (! residual.sameShape)
        return "differs in length or channel count";
    if (residual.identical())
        return "identical";

    auto text = "residual peak " + juce::String (residual.peakDb, 1) + " dBFS, RMS " + juce::String (residual.rmsDb, 1)
                + " dBFS, level " + (residual.levelChangeDb >= 0.0 ? "+" : "")
                + juce::String (residual.levelChangeDb, 4) + " dB";
    if (residual.firstCrossing)
        text << "; first above " << juce::String (residual.crossedLevelDb(), 0) << " dBFS at sample "
             << *residual.firstCrossing << " (" << juce::String (*residual.firstCrossing / sampleRate, 3)
             << " s), channel " << (residual.crossingChannel + 1);
    return text;
}

/** A gtest check: `actual` equals `expected` within the tolerance. */
inline ::testing::AssertionResult matches (const juce::AudioBuffer<float>& expected,
                                           const juce::AudioBuffer<float>& actual, double sampleRate)
{
    const auto residual = measure (expected, actual);
    if (residual.withinTolerance())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe (residual, sampleRate) << " (tolerance: peak " << peakToleranceDb
                                         << " dBFS, RMS " << rmsToleranceDb << " dBFS)";
}

/** actual − expected, sample by sample (both of the same shape). */
inline juce::AudioBuffer<float> difference (const juce::AudioBuffer<float>& expected,
                                            const juce::AudioBuffer<float>& actual)
{
    auto residual = actual;
    for (int c = 0; c < residual.getNumChannels(); ++c)
        residual.addFrom (c, 0, expected, c, 0, residual.getNumSamples(), -1.0f);
    return residual;
}
} // namespace NullTest
