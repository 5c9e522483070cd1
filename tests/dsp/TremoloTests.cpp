#include "dsp/Tremolo.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace SignalTools;

namespace
{
constexpr double rate48k = 48000.0;
constexpr int blockSize = 512;

struct TremoloSettings
{
    float rate = 4.5f;
    float depth = 1.0f;
    float shape = 0.0f;
    float on = 1.0f;
    float stereo = 0.0f;
    float harmonic = 0.0f;
};

void setTargets (Tremolo& t, const TremoloSettings& s, bool snap = true)
{
    t.setControls ({ s.rate, s.depth, s.shape, s.on > 0.0f, s.stereo, s.harmonic, false, {} }, snap);
}

/** A prepared tremolo with its targets set at once, as a snapped target update would. */
Tremolo makeTremolo (const TremoloSettings& s, double sampleRate = rate48k)
{
    Tremolo t;
    t.prepare (sampleRate);
    setTargets (t, s);
    return t;
}

/** Runs the buffer through the tremolo in host-sized blocks, in place. */
void run (Tremolo& t, juce::AudioBuffer<float>& buffer, int block = blockSize)
{
    forEachBlock (buffer, block, [&t] (juce::AudioBuffer<float>& view, int) { t.process (view); });
}

/** The gain applied to a constant 1: without harmonic mode the output is exactly x × gain. */
juce::AudioBuffer<float> gainCurve (Tremolo& t, int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> ones (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::fill (ones.getWritePointer (c), 1.0f, numSamples);
    run (t, ones);
    return ones;
}

/** Number of separate stretches in which the curve stays below `level`. */
int countDips (const juce::AudioBuffer<float>& curve, int channel, float level)
{
    int dips = 0;
    bool inside = false;
    for (int s = 0; s < curve.getNumSamples(); ++s)
    {
        const bool below = curve.getSample (channel, s) < level;
        dips += below && ! inside ? 1 : 0;
        inside = below;
    }
    return dips;
}
} // namespace

TEST (Tremolo, SoftSquareIsNormalisedToReachExactlyOne)
{
    EXPECT_FLOAT_EQ (Tremolo::squareNorm(), static_cast<float> (1.0 / std::tanh (5.0)));
    EXPECT_NEAR (Tremolo::oscillator (0.25f, 1.0f, Tremolo::squareNorm()), 1.0f, 1e-6f);
    EXPECT_NEAR (Tremolo::oscillator (0.75f, 1.0f, Tremolo::squareNorm()), -1.0f, 1e-6f);
    EXPECT_NEAR (Tremolo::oscillator (0.25f, 0.0f, Tremolo::squareNorm()), 1.0f, 1e-6f);
}

TEST (Tremolo, DepthZeroLeavesTheSignalExactlyUnchangedWhateverTheCrossoverHolds)
{
    const std::tuple<float, float, float> shapeStereoHarmonic[] = { { 0.0f, 0.0f, 0.0f },
                                                                    { 1.0f, 0.5f, 1.0f },
                                                                    { 0.3f, 1.0f, 0.5f } };
    for (const auto& [shape, stereo, harmonic] : shapeStereoHarmonic)
    {
        // Load the crossover states with full-depth harmonic processing, then drop the depth to 0.
        auto t = makeTremolo ({ 4.5f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f });
        auto primer = noise (4096);
        run (t, primer);
        setTargets (t, { 4.5f, 0.0f, shape, 1.0f, stereo, harmonic });

        const auto input = noise (8192, 2, 0.8f, 3);
        auto output = input;
        run (t, output);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < input.getNumSamples(); ++s)
                ASSERT_EQ (output.getSample (c, s), input.getSample (c, s)) << "channel " << c << " sample " << s;
    }
}

TEST (Tremolo, FullDepthSineFollowsTheRaisedSineAndTouchesZeroOncePerCycle)
{
    auto t = makeTremolo ({ 4.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f });
    const auto curve = gainCurve (t, 48000);

    for (int s = 0; s < curve.getNumSamples(); ++s)
    {
        const auto expected = 0.5 * (1.0 + std::sin (juce::MathConstants<double>::twoPi * 4.5 * s / rate48k));
        // The float phase accumulator drifts from an exact 4.5 Hz by a few 1e-4 cycles per second.
        ASSERT_NEAR (curve.getSample (0, s), expected, 1e-3) << "sample " << s;
        ASSERT_EQ (curve.getSample (1, s), curve.getSample (0, s)) << "sample " << s;
    }

    // 4.5 cycles from phase 0: troughs at 0.75, 1.75, 2.75 and 3.75 cycles, each reaching 0.
    EXPECT_EQ (countDips (curve, 0, 1e-3f), 4);
    EXPECT_LT (juce::FloatVectorOperations::findMinimum (curve.getReadPointer (0), 48000), 1e-6f);
}

// A shape resting at 0 runs the plain sine without the soft square's tanh: the gain must still be
// the whole oscillator formula's, sample for sample, on both sides of a stereo spread.
TEST (Tremolo, SineShapeGivesExactlyTheFullOscillatorFormula)
{
    constexpr float depth = 0.8f, stereo = 0.5f, rate = 4.5f;
    auto t = makeTremolo ({ rate, depth, 0.0f, 1.0f, stereo, 0.0f });
    const auto curve = gainCurve (t, 24000);

    float phase = 0.0f;
    for (int s = 0; s < curve.getNumSamples(); ++s)
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto lfo =
                Tremolo::oscillator (phase + 0.5f * stereo * static_cast<float> (c), 0.0f, Tremolo::squareNorm());
            ASSERT_EQ (curve.getSample (c, s), 1.0f - depth * (1.0f - lfo) * 0.5f)
                << "channel " << c << ", sample " << s;
        }
        phase += rate / static_cast<float> (rate48k);
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
}

TEST (Tremolo, FullStereoSpreadPutsTheRightChannelInAntiPhase)
{
    auto t = makeTremolo ({ 4.5f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f });
    const auto curve = gainCurve (t, 24000);

    for (int s = 0; s < curve.getNumSamples(); ++s)
        ASSERT_NEAR (curve.getSample (0, s) + curve.getSample (1, s), 1.0f, 1e-5f) << "sample " << s;

    const auto top = peakIndex (curve, 0);
    EXPECT_GT (curve.getSample (0, top), 0.9999f);
    EXPECT_LT (curve.getSample (1, top), 1e-4f);
}

TEST (Tremolo, SquareShapeDwellsAtTheExtremesAndStillMovesSmoothly)
{
    // Fraction of time within 1 % of the gain's extremes: |sin| > 0.98 for the sine,
    // tanh(5 sin) > 0.98 (|sin| > 0.458) for the soft square. One step per sample stays small.
    const std::tuple<float, double, float> shapeDwellMaxStep[] = {
        { 0.0f, 1.0 - 2.0 / juce::MathConstants<double>::pi * std::asin (0.98), 0.0004f },
        { 1.0f, 1.0 - 2.0 / juce::MathConstants<double>::pi * std::asin (std::atanh (0.98 / 1.0000908) / 5.0), 0.002f },
    };
    for (const auto& [shape, dwell, maxStep] : shapeDwellMaxStep)
    {
        auto t = makeTremolo ({ 4.5f, 1.0f, shape, 1.0f, 0.0f, 0.0f });
        const auto curve = gainCurve (t, 48000, 1);

        int nearExtremes = 0;
        float largestStep = 0.0f;
        for (int s = 0; s < curve.getNumSamples(); ++s)
        {
            const auto g = curve.getSample (0, s);
            nearExtremes += (g < 0.01f || g > 0.99f) ? 1 : 0;
            if (s > 0)
                largestStep = std::max (largestStep, std::abs (g - curve.getSample (0, s - 1)));
        }
        EXPECT_NEAR (nearExtremes / 48000.0, dwell, 0.01) << "shape " << shape;
        EXPECT_LT (largestStep, maxStep) << "shape " << shape;
        EXPECT_LT (juce::FloatVectorOperations::findMinimum (curve.getReadPointer (0), 48000), 1e-4f);
        EXPECT_GT (juce::FloatVectorOperations::findMaximum (curve.getReadPointer (0), 48000), 0.9999f);
    }
}

TEST (Tremolo, HarmonicModePulsesLowsAndHighsInOppositePhase)
{
    // 100 Hz and 5 kHz at the input; envelopes measured in 20 ms windows over two 2 Hz cycles.
    const std::tuple<float, bool> harmonicOpposite[] = { { 1.0f, true }, { 0.0f, false } };
    for (const auto& [harmonic, opposite] : harmonicOpposite)
    {
        auto t = makeTremolo ({ 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, harmonic });
        auto buffer = sine (100.0, rate48k, 48000, 1, 0.4f);
        const auto high = sine (5000.0, rate48k, 48000, 1, 0.4f);
        buffer.addFrom (0, 0, high, 0, 0, 48000);
        run (t, buffer);

        constexpr int window = 960;
        std::vector<double> lows, highs;
        for (int start = 0; start + window <= 48000; start += window)
        {
            lows.push_back (toneAmplitude (buffer, 0, 100.0, rate48k, start, window));
            highs.push_back (toneAmplitude (buffer, 0, 5000.0, rate48k, start, window));
        }

        const auto mean = [] (const std::vector<double>& v)
        { return std::accumulate (v.begin(), v.end(), 0.0) / v.size(); };
        const auto ml = mean (lows), mh = mean (highs);
        double cov = 0.0, vl = 0.0, vh = 0.0;
        for (size_t i = 0; i < lows.size(); ++i)
        {
            cov += (lows[i] - ml) * (highs[i] - mh);
            vl += (lows[i] - ml) * (lows[i] - ml);
            vh += (highs[i] - mh) * (highs[i] - mh);
        }
        const auto correlation = cov / std::sqrt (vl * vh);

        const auto argMax = [] (const std::vector<double>& v)
        { return static_cast<int> (std::max_element (v.begin(), v.end()) - v.begin()); };
        const auto argMin = [] (const std::vector<double>& v)
        { return static_cast<int> (std::min_element (v.begin(), v.end()) - v.begin()); };

        if (opposite)
        {
            EXPECT_LT (correlation, -0.95);
            // The lows are loudest where the highs are quietest (within a window). Where the highs are
            // loudest the lows sit on their floor: the part of 100 Hz that the subtractive split
            // leaves in the highs keeps that floor flat, with two shallow dips around the centre.
            EXPECT_LE (std::abs (argMax (lows) - argMin (highs)), 1);
            const auto lowFloor = *std::min_element (lows.begin(), lows.end());
            const auto lowRange = *std::max_element (lows.begin(), lows.end()) - lowFloor;
            EXPECT_LT (lows[(size_t) argMax (highs)] - lowFloor, 0.05 * lowRange);
            EXPECT_GT (*std::max_element (highs.begin(), highs.end()), 0.35);
            EXPECT_LT (*std::min_element (highs.begin(), highs.end()), 0.05);
        }
        else
        {
            EXPECT_GT (correlation, 0.95);
        }
    }
}

TEST (Tremolo, PhaseAdvancesByRateOverSampleRateAlsoWhileOff)
{
    for (const auto on : { 1.0f, 0.0f })
    {
        auto t = makeTremolo ({ 4.5f, 0.6f, 0.0f, on, 0.0f, 0.0f });
        auto one = noise (1);
        t.process (one);
        EXPECT_NEAR (t.getPhase(), 0.00009375f, 1e-10f) << "on " << on;

        // The rest of one second: 4.5 cycles in all.
        auto rest = noise (47999);
        run (t, rest);
        EXPECT_NEAR (t.getPhase(), 0.5f, 1e-3f) << "on " << on;
    }
}

TEST (Tremolo, SwitchingOffFadesWithin30MsAndTheRhythmContinues)
{
    const TremoloSettings full { 4.5f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    auto reference = makeTremolo (full);
    auto subject = makeTremolo (full);
    constexpr int third = 5120; // about a third of a cycle in, mid-swing

    gainCurve (reference, third);
    gainCurve (subject, third);

    setTargets (subject, { 4.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }, false);
    const auto fade = gainCurve (subject, 24000);
    const auto rampEnd = static_cast<int> (0.03 * rate48k);
    EXPECT_LT (fade.getSample (0, 0), 0.99f); // still modulating as the fade starts
    for (int s = rampEnd; s < fade.getNumSamples(); ++s)
        ASSERT_EQ (fade.getSample (0, s), 1.0f) << "sample " << s;
    gainCurve (reference, 24000);

    // Off for another half second, then on again: the pulse is where it would have been.
    gainCurve (subject, 24000);
    gainCurve (reference, 24000);
    EXPECT_NEAR (subject.getPhase(), reference.getPhase(), 1e-3f); // float rounding of two ways of counting

    setTargets (subject, full, false);
    gainCurve (subject, rampEnd);
    gainCurve (reference, rampEnd);
    const auto a = gainCurve (subject, 12000);
    const auto b = gainCurve (reference, 12000);
    for (int s = 0; s < a.getNumSamples(); ++s)
        ASSERT_NEAR (a.getSample (0, s), b.getSample (0, s), 5e-3f) << "sample " << s;
}

TEST (Tremolo, MonoRunsLikeTheLeftChannelAndFurtherChannelsAreUntouched)
{
    const TremoloSettings settings { 6.0f, 0.8f, 0.5f, 1.0f, 1.0f, 1.0f };
    auto stereo = makeTremolo (settings);
    auto mono = makeTremolo (settings);
    auto wide = makeTremolo (settings);

    const auto input = noise (6000, 3);
    juce::AudioBuffer<float> stereoOut (2, 6000), monoOut (1, 6000), threeOut (input);
    stereoOut.copyFrom (0, 0, input, 0, 0, 6000);
    stereoOut.copyFrom (1, 0, input, 1, 0, 6000);
    monoOut.copyFrom (0, 0, input, 0, 0, 6000);
    run (stereo, stereoOut);
    run (mono, monoOut);
    run (wide, threeOut);

    for (int s = 0; s < 6000; ++s)
    {
        ASSERT_EQ (monoOut.getSample (0, s), stereoOut.getSample (0, s)) << "sample " << s;
        ASSERT_EQ (threeOut.getSample (1, s), stereoOut.getSample (1, s)) << "sample " << s;
        ASSERT_EQ (threeOut.getSample (2, s), input.getSample (2, s)) << "sample " << s;
    }
}

TEST (Tremolo, SyncedToAPlayingHostTheTroughLandsOnTheBeatGridAfterTheLatency)
{
    ProcessorHarness h (rate48k, 512);
    const std::pair<const char*, float> settings[] = {
        { ParamId::fuzzOn, 0.0f },  { ParamId::verbOn, 0.0f },    { ParamId::wear, 0.0f },
        { ParamId::tremOn, 1.0f },  { ParamId::tremDepth, 1.0f }, { ParamId::tremSync, 1.0f },
        { ParamId::tremDiv, 8.0f }, // "1/4": one cycle per beat
    };
    for (const auto& [id, value] : settings)
        h.setParam (id, value);
    h.playHead.bpm = 120.0;
    h.playHead.ppq = 0.0;
    h.playHead.playing = true;
    h.prepare();

    const auto output = h.render (sine (1000.0, rate48k, 60000, 2, 0.5f));
    const auto latency = h.processor.getLatencySamples();
    ASSERT_GT (latency, 24); // larger than the tolerance below, so that the check can tell it

    // The gain's trough is at phase 0.75 of each beat; heard through the host's latency
    // compensation, output sample n belongs to beat position (n − latency) / 24000.
    const auto expected = latency + 18000;
    double best = 1e9;
    int trough = -1;
    for (int centre = expected - 6000; centre < expected + 6000; ++centre)
        if (const auto level = rms (output, 0, centre - 24, 48); level < best)
        {
            best = level;
            trough = centre;
        }
    EXPECT_NEAR (trough, expected, 24);
    EXPECT_LT (best, 0.01);
}
