#include "dsp/FuzzEngine.h"
#include "dsp/HalfBandOversampler.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

using namespace SignalTools;
using Controls = FuzzEngine::Controls;

namespace
{
constexpr double rate192k = 192000.0;

Controls controls (float drive, float type, float wet, float tone, float octave)
{
    Controls c;
    c.drive = drive;
    c.type = type;
    c.wet = wet;
    c.tone = tone;
    c.octave = octave;
    return c;
}

const Controls germanium = controls (0.8f, 0.0f, 1.0f, 0.5f, 0.0f);
const Controls silicon = controls (0.8f, 1.0f, 1.0f, 0.5f, 0.0f);

/** Runs the engine over a whole buffer at the oversampled rate, in blocks, with steady controls. */
void render (FuzzEngine& fuzz, juce::AudioBuffer<float>& buffer, const Controls& c, juce::Random& noise,
             int blockSize = 2048)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        fuzz.process (juce::dsp::AudioBlock<float> (buffer).getSubBlock (static_cast<size_t> (start),
                                                                         static_cast<size_t> (length)),
                      c, c, noise);
    }
}

juce::AudioBuffer<float> renderFresh (double rate, const juce::AudioBuffer<float>& input, const Controls& c,
                                      juce::int64 seed = 1)
{
    FuzzEngine fuzz;
    fuzz.prepare (rate);
    juce::Random noise (seed);
    auto output = input;
    render (fuzz, output, c, noise);
    return output;
}

double mean (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    double sum = 0.0;
    for (int s = start; s < start + length; ++s)
        sum += buffer.getSample (channel, s);
    return sum / length;
}

/** The hiss's uniform draws, one at a time, as written down: a 48-bit linear congruential generator
    whose draw is bits 16 … 47 over 2^32, never quite 1. */
struct PlainDraws
{
    std::uint64_t seed;

    float nextFloat()
    {
        seed = (seed * 0x5deece66dULL + 11) & ((std::uint64_t { 1 } << 48) - 1);
        return std::min (static_cast<float> (static_cast<std::uint32_t> (seed >> 16)) * 0x1p-32f,
                         1.0f - std::numeric_limits<float>::epsilon());
    }
};

/** The fuzz written sample by sample straight from its formulas, with std::tanh, the framework's
    IIR filters and the plain draws, one channel after the other: what the engine must reproduce. */
class PlainFuzz
{
public:
    explicit PlainFuzz (double rate) : F (rate)
    {
        using Coefficients = juce::dsp::IIR::Coefficients<float>;
        for (auto& ch : channels)
        {
            ch.inputHighPass.coefficients = Coefficients::makeHighPass (F, 120.0f, 1.0f / std::sqrt (2.0f));
            ch.presence.coefficients = Coefficients::makePeakFilter (F, 2300.0f, 1.1f, 1.41254f);
            ch.inputHighPass.reset();
            ch.presence.reset();
        }
        attack = static_cast<float> (1.0 - std::exp (-1.0 / (0.015 * F)));
        release = static_cast<float> (1.0 - std::exp (-1.0 / (0.4 * F)));
        hpAlpha = static_cast<float> (0.000353677664 / (0.000353677664 + 1.0 / F));
        dcCoeff = static_cast<float> (1.0 - 50.2654824574 / F);
    }

    void process (juce::AudioBuffer<float>& buffer, const Controls& start, const Controls& end, PlainDraws& noise)
    {
        if (start.wet <= 0.0f && end.wet <= 0.0f)
            return;

        const auto N = buffer.getNumSamples();
        const auto Ff = static_cast<float> (F);
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        {
            auto& ch = channels[static_cast<size_t> (c)];
            auto* x = buffer.getWritePointer (c);
            float g = 0.0f, h = 0.0f;
            for (int m = 0; m < N; ++m)
            {
                const auto t = static_cast<float> (m) / static_cast<float> (N);
                auto at = [t] (float a, float b) { return a + t * (b - a); };
                const auto d = at (start.drive, end.drive), y = at (start.type, end.type);
                const auto w = at (start.wet, end.wet), o = at (start.octave, end.octave);
                if (m % 16 == 0)
                {
                    const auto fc = std::min (0.45f * Ff, 1500.0f * std::pow (13.4446669f, at (start.tone, end.tone)));
                    g = std::tan (juce::MathConstants<float>::pi * fc / Ff);
                    h = 1.0f / (1.0f + std::sqrt (2.0f) * g + g * g);
                }

                auto s = ch.inputHighPass.processSample (x[m]);
                const auto a = std::abs (s);
                ch.octaveEnv = a + (ch.octaveEnv - a) * std::exp (-251.327423f / Ff);
                if (o > 0.0f)
                    s = s + o * (1.6f * (a - ch.octaveEnv) - s);

                float gOut = 0.0f, sOut = 0.0f;
                if (y < 1.0f)
                {
                    auto u = s * (6.0f * d * d + 0.3f);
                    const float pos[] { 1.8f, 1.4f, 1.1f }, neg[] { 2.6f, 2.2f, 1.9f }, G[] { 2.2f, 2.8f, 1.0f };
                    for (int k = 0; k < 3; ++k)
                    {
                        auto& env = ch.env[k];
                        env = env + (std::abs (u) - env) * (std::abs (u) > env ? attack : release);
                        const auto b = -0.3f * env;
                        const auto v = u * (1.0f + 0.25f * b) + 0.35f * b;
                        const auto gain = v < 0.0f ? neg[k] : pos[k];
                        u = std::tanh (gain * v) / gain * G[k];
                    }
                    gOut = u + (2.0f * noise.nextFloat() - 1.0f) * 0.3f * 0.0015f;
                }
                if (y > 0.0f)
                {
                    ch.hpOut = hpAlpha * (ch.hpOut + s - ch.hpPrevIn);
                    ch.hpPrevIn = s;
                    auto v = std::clamp (ch.hpOut * (16.0f * d * d + 0.6f) + 0.04f, -1.5f, 1.5f);
                    v = std::clamp ((v - 0.148148149f * v * v * v) * 5.0f - 0.02f, -1.5f, 1.5f);
                    sOut = (v - 0.148148149f * v * v * v) * 0.62f;
                }
                const auto mixed = gOut + y * (sOut - gOut);
                ch.dcOut = mixed - ch.dcPrevIn + dcCoeff * ch.dcOut;
                ch.dcPrevIn = mixed;
                const auto p = ch.presence.processSample (ch.dcOut);
                const auto hp = (p - (g + std::sqrt (2.0f)) * ch.s1 - ch.s2) * h;
                const auto bp = g * hp + ch.s1;
                const auto lp = g * bp + ch.s2;
                ch.s1 = g * hp + bp;
                ch.s2 = g * bp + lp;
                x[m] = x[m] + w * (0.32f * lp - x[m]);
            }
        }
    }

private:
    struct Channel
    {
        juce::dsp::IIR::Filter<float> inputHighPass, presence;
        float octaveEnv = 0.0f, env[3] {}, hpOut = 0.0f, hpPrevIn = 0.0f, dcOut = 0.0f, dcPrevIn = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
    };

    double F;
    float attack, release, hpAlpha, dcCoeff;
    std::array<Channel, 2> channels;
};
} // namespace

//==============================================================================
TEST (FuzzEngine, CoefficientsForTheOversampledRate)
{
    struct Expected
    {
        double rate;
        float attack, release, hpAlpha, dcCoeff;
    };
    // 15 ms / 400 ms envelopes, 450 Hz bass cut, 8 Hz DC blocker (exact double result as float).
    const Expected table[] = {
        { 176400.0, 0.000377857543f, 1.41722352e-05f, 0.984224328f, 0.99971503019f },
        { 192000.0, 0.000347161948f, 1.30207486e-05f, 0.985487499f, 0.99973821640f },
    };

    for (const auto& e : table)
    {
        FuzzEngine fuzz;
        fuzz.prepare (e.rate);
        EXPECT_EQ (fuzz.getOversampledRate(), e.rate);
        for (const auto& ch : fuzz.getChannels())
        {
            for (const auto& stage : ch.stages)
            {
                EXPECT_NEAR (stage.attack, e.attack, e.attack * 1e-6);
                EXPECT_NEAR (stage.release, e.release, e.release * 1e-6);
            }
            EXPECT_NEAR (ch.hpAlpha, e.hpAlpha, 1e-7);
            EXPECT_EQ (ch.dcCoeff, e.dcCoeff);

            // 120 Hz Butterworth high-pass: -3 dB at the corner, flat far above it.
            EXPECT_NEAR (ch.inputHighPass.getMagnitudeForFrequency (120.0, e.rate), std::sqrt (0.5), 1e-4);
            EXPECT_NEAR (ch.inputHighPass.getMagnitudeForFrequency (12.0, e.rate), 0.01, 2e-4);
            EXPECT_NEAR (ch.inputHighPass.getMagnitudeForFrequency (5000.0, e.rate), 1.0, 1e-4);
            // +3 dB presence peak at 2300 Hz.
            EXPECT_NEAR (ch.presence.getMagnitudeForFrequency (2300.0, e.rate), 1.41254, 1e-4);
            EXPECT_NEAR (ch.presence.getMagnitudeForFrequency (40000.0, e.rate), 1.0, 0.01);
        }
    }
}

//==============================================================================
// The engine against the plain formulas, block after block, for both characters, the crossfade
// between them, the octave and moving controls; stereo with different left and right signals,
// and mono.
TEST (FuzzEngine, MatchesThePlainPerSampleFormulas)
{
    const std::vector<int> regular (12, 1024);
    // Shorter than the engine's internal pipeline, and irregular, with a ramp in the fifth block.
    const std::vector<int> ragged { 1, 2, 3, 5, 8, 13, 64, 4, 1, 7, 100, 2, 3, 1000, 1, 6 };
    struct Case
    {
        const char* name;
        Controls start, end;
        int numChannels;
        const std::vector<int>& blockSizes;
    };
    const Case cases[] = {
        { "germanium", germanium, germanium, 2, regular },
        { "silicon", silicon, silicon, 2, regular },
        { "type crossfade", germanium, silicon, 2, regular },
        { "octave fades in, drive and tone sweep", controls (0.0f, 0.0f, 1.0f, 0.0f, 0.0f),
          controls (1.0f, 0.3f, 1.0f, 1.0f, 1.0f), 2, regular },
        { "half blend fading out", controls (0.5f, 0.7f, 0.5f, 0.8f, 1.0f), controls (0.5f, 0.7f, 0.0f, 0.8f, 1.0f), 2,
          regular },
        { "mono germanium with octave", controls (0.3f, 0.0f, 1.0f, 0.2f, 1.0f),
          controls (0.3f, 0.0f, 1.0f, 0.2f, 1.0f), 1, regular },
        { "ragged blocks, silicon to both", silicon, controls (0.6f, 0.5f, 1.0f, 0.9f, 1.0f), 2, ragged },
        { "ragged mono blocks, germanium", germanium, germanium, 1, ragged },
    };

    for (const auto& c : cases)
    {
        FuzzEngine fuzz;
        fuzz.prepare (rate192k);
        PlainFuzz plain (rate192k);
        juce::Random engineNoise (99);
        PlainDraws plainNoise { 99 };

        // Left: a loud low note; right: a quieter, brighter one; both with a little noise.
        const auto length = std::accumulate (c.blockSizes.begin(), c.blockSizes.end(), 0);
        auto input = sine (220.0, rate192k, length, c.numChannels, 0.6f);
        const auto right = sine (1330.0, rate192k, length, 1, 0.15f);
        const auto hiss = noise (length, c.numChannels, 0.01f, 5);
        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            if (ch == 1)
                input.copyFrom (1, 0, right, 0, 0, length);
            input.addFrom (ch, 0, hiss, ch, 0, length);
        }

        double worst = 0.0, loudest = 0.0;
        for (size_t b = 0, position = 0; b < c.blockSizes.size(); position += static_cast<size_t> (c.blockSizes[b++]))
        {
            // Ramp over the fifth block, steady before and after.
            const auto& from = b <= 4 ? c.start : c.end;
            const auto& to = b < 4 ? c.start : c.end;
            const auto size = c.blockSizes[b];
            const auto offset = static_cast<int> (position);
            juce::AudioBuffer<float> block (c.numChannels, size), reference (c.numChannels, size);
            for (int ch = 0; ch < c.numChannels; ++ch)
            {
                block.copyFrom (ch, 0, input, ch, offset, size);
                reference.copyFrom (ch, 0, input, ch, offset, size);
            }

            fuzz.process (juce::dsp::AudioBlock<float> (block), from, to, engineNoise);
            plain.process (reference, from, to, plainNoise);

            for (int ch = 0; ch < c.numChannels; ++ch)
                for (int s = 0; s < size; ++s)
                {
                    const auto expected = static_cast<double> (reference.getSample (ch, s));
                    worst = std::max (worst, std::abs (block.getSample (ch, s) - expected));
                    loudest = std::max (loudest, std::abs (expected));
                }
            ASSERT_EQ (static_cast<std::uint64_t> (engineNoise.getSeed()), plainNoise.seed)
                << c.name << ": hiss draws differ in block " << b;
        }
        // Same formulas, different rounding in the last bit (the rational tanh, the stage scale and
        // the bias taken as one factor each): the DC blocker's slow leaky sum lets such differences
        // add up to a few parts in a million of the level, no more.
        EXPECT_GT (loudest, 0.1) << c.name;
        EXPECT_LT (worst, 2e-5 * loudest) << c.name;
    }
}

//==============================================================================
/** Plants a state in an engine, as though a block had left it there. */
struct FuzzEngineProbe
{
    static void plantEnvelope (FuzzEngine& fuzz, float env) { fuzz.channels[0].stages[0].env = env; }
};

namespace
{
/** The oversampler of the fuzz stage. */
std::unique_ptr<HalfBandOversampler> makeOversampler (int blockSize)
{
    auto oversampler = std::make_unique<HalfBandOversampler> (2);
    oversampler->initProcessing (blockSize);
    return oversampler;
}

/** A fuzz stage as the chain runs it (up, fuzz, down) beside a bare oversampler round trip. */
struct StageAndRoundTrip
{
    static constexpr int blockSize = 480;

    StageAndRoundTrip() { fuzz.prepare (4.0 * 48000.0); }

    /** Runs one host block through both; returns the largest difference between them. */
    float run (const juce::AudioBuffer<float>& input, int block, const Controls& start, const Controls& end)
    {
        juce::AudioBuffer<float> staged (2, blockSize), plain (2, blockSize);
        for (int c = 0; c < 2; ++c)
        {
            staged.copyFrom (c, 0, input, c, block * blockSize, blockSize);
            plain.copyFrom (c, 0, input, c, block * blockSize, blockSize);
        }

        juce::dsp::AudioBlock<float> stagedBlock (staged), plainBlock (plain);
        auto oversampled = stageOversampler->processSamplesUp (stagedBlock);
        fuzz.process (oversampled, start, end, noise);
        stageOversampler->processSamplesDown (stagedBlock);
        roundTrip->processSamplesUp (plainBlock);
        roundTrip->processSamplesDown (plainBlock);

        lastLevel = rms (staged, 0);
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < blockSize; ++s)
                worst = std::max (worst, std::abs (staged.getSample (c, s) - plain.getSample (c, s)));
        return worst;
    }

    FuzzEngine fuzz;
    std::unique_ptr<HalfBandOversampler> stageOversampler = makeOversampler (blockSize);
    std::unique_ptr<HalfBandOversampler> roundTrip = makeOversampler (blockSize);
    juce::Random noise { 11 };
    double lastLevel = 0.0;
};
} // namespace

TEST (FuzzEngine, IdleLeavesOnlyTheOversamplerAndResetsItsStateOnce)
{
    StageAndRoundTrip rig;
    const auto input = sine (330.0, 48000.0, 40 * StageAndRoundTrip::blockSize, 2, 0.5f);
    const auto off = controls (0.8f, 0.0f, 0.0f, 0.5f, 1.0f);
    const auto on = controls (0.8f, 0.0f, 1.0f, 0.5f, 1.0f);

    // Never switched on: exactly the round trip, and the hiss is never drawn.
    const auto seed = rig.noise.getSeed();
    for (int b = 0; b < 4; ++b)
        ASSERT_EQ (rig.run (input, b, off, off), 0.0f) << "block " << b;
    EXPECT_EQ (rig.noise.getSeed(), seed);
    EXPECT_EQ (rig.fuzz.getActiveLevel(), 0.0f);

    // On: clearly not the round trip.
    for (int b = 4; b < 10; ++b)
        EXPECT_GT (rig.run (input, b, on, on), 0.01f);
    EXPECT_EQ (rig.fuzz.getActiveLevel(), 1.0f);
    EXPECT_GT (rig.fuzz.getChannels()[1].stages[0].env, 0.0f);

    // The blend ramps down to 0 within a block; the next, idle block clears the state. The clean
    // signal keeps flowing through that block (no gap), and once the oversampler's filters hold
    // no more fuzz the output is exactly the round trip again.
    rig.run (input, 10, on, off);
    EXPECT_EQ (rig.fuzz.getActiveLevel(), 0.0f);
    rig.run (input, 11, off, off);
    EXPECT_NEAR (rig.lastLevel, 0.5 / std::sqrt (2.0), 0.02);
    for (const auto& ch : rig.fuzz.getChannels())
        for (auto value : { ch.stages[0].env, ch.stages[1].env, ch.stages[2].env, ch.hpPrevIn, ch.hpOut, ch.dcPrevIn,
                            ch.dcOut, ch.toneS1, ch.toneS2, ch.octaveEnv, ch.presence.s1, ch.presence.s2,
                            ch.inputHighPass.s1, ch.inputHighPass.s2 })
            EXPECT_EQ (value, 0.0f);
    for (int b = 12; b < 14; ++b)
        EXPECT_EQ (rig.run (input, b, off, off), 0.0f) << "block " << b;

    // Only the first idle block resets: later idle blocks leave the state alone.
    FuzzEngineProbe::plantEnvelope (rig.fuzz, 0.25f);
    rig.run (input, 14, off, off);
    EXPECT_EQ (rig.fuzz.getChannels()[0].stages[0].env, 0.25f);
}

TEST (FuzzEngine, SilenceGivesGermaniumHissAndSiliconSilence)
{
    const auto silence = [] (int n)
    {
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        return buffer;
    };
    const auto bright = [] (Controls c)
    {
        c.tone = 1.0f;
        return c;
    };

    // Germanium: uniform hiss of ±0.00045 (rms 0.00045 / √3) through the tone low-pass at
    // 20.17 kHz (noise bandwidth 1.11 × 20.17 kHz of the 96 kHz band) and the 0.32 output scale.
    const auto hiss = renderFresh (rate192k, silence (96000), bright (germanium));
    const auto expected = 0.32 * 0.00045 / std::sqrt (3.0) * std::sqrt (1.1107 * 20170.0 / 96000.0);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (rms (hiss, c, 19200), expected, 0.15 * expected) << "channel " << c;
    EXPECT_LT (peak (hiss, 0, 19200), 10.0 * expected);

    // The two channels draw different hiss.
    double correlation = 0.0;
    for (int s = 19200; s < 96000; ++s)
        correlation += hiss.getSample (0, s) * hiss.getSample (1, s);
    EXPECT_LT (std::abs (correlation / (76800.0 * expected * expected)), 0.05);

    // Silicon: the biases give a constant offset that the DC blocker removes.
    const auto quiet = renderFresh (rate192k, silence (96000), bright (silicon));
    EXPECT_GT (peak (quiet, 0, 0, 1000), 0.01f);
    EXPECT_LT (peak (quiet, 0, 86000), 1e-7f);
    EXPECT_LT (peak (quiet, 1, 86000), 1e-7f);
}

TEST (FuzzEngine, OctaveDoublesTheFrequencyAndItsFollowerAlwaysTracks)
{
    constexpr double f = 1000.0;
    const auto input = sine (f, rate192k, 96000, 1, 0.5f);
    const auto window = [] (const juce::AudioBuffer<float>& b, double frequency)
    { return toneAmplitude (b, 0, frequency, rate192k, 48000, 48000); };

    for (const auto type : { 0.0f, 1.0f })
    {
        const auto octaveOff = renderFresh (rate192k, input, controls (0.5f, type, 1.0f, 0.7f, 0.0f));
        const auto octaveOn = renderFresh (rate192k, input, controls (0.5f, type, 1.0f, 0.7f, 1.0f));

        EXPECT_GT (window (octaveOff, f), 2.0 * window (octaveOff, 2.0 * f)) << type;
        // Rectified: the fundamental is gone, the octave carries the note.
        EXPECT_GT (window (octaveOn, 2.0 * f), 0.1) << type;
        EXPECT_GT (window (octaveOn, 2.0 * f), 100.0 * window (octaveOn, f)) << type;
    }

    // Off, the follower still tracks the rectified input: its mean is 2/π × the amplitude.
    FuzzEngine fuzz;
    fuzz.prepare (rate192k);
    juce::Random noise (1);
    auto buffer = input;
    render (fuzz, buffer, germanium, noise);
    EXPECT_NEAR (fuzz.getChannels()[0].octaveEnv, 0.5 * 2.0 / juce::MathConstants<double>::pi, 0.01);
}

TEST (FuzzEngine, SymmetricInputGivesAsymmetricOutputWithoutDc)
{
    // A sign-symmetric curve would give odd harmonics only; the unequal stage gains (germanium) and
    // the biases (silicon) add even ones, and with them an offset that the DC blocker must remove.
    constexpr double f = 1000.0; // 192 samples a period
    const auto input = sine (f, rate192k, 192000, 1, 0.5f);

    for (const auto type : { 0.0f, 1.0f })
    {
        const auto output = renderFresh (rate192k, input, controls (0.3f, type, 1.0f, 0.7f, 0.0f));
        const auto fundamental = toneAmplitude (output, 0, f, rate192k, 96000, 96000);
        EXPECT_GT (toneAmplitude (output, 0, 2.0 * f, rate192k, 96000, 96000), 0.02 * fundamental) << type;
        EXPECT_LT (std::abs (mean (output, 0, 96000, 96000)), 1e-4 * fundamental) << type;
    }
}

TEST (FuzzEngine, DriveZeroStillShapesLoudSignals)
{
    constexpr double f = 500.0;
    for (const auto type : { 0.0f, 1.0f })
    {
        const auto c = controls (0.0f, type, 1.0f, 1.0f, 0.0f);
        const auto thirdHarmonicShare = [&] (float amplitude)
        {
            const auto output = renderFresh (rate192k, sine (f, rate192k, 96000, 1, amplitude), c);
            return toneAmplitude (output, 0, 3.0 * f, rate192k, 48000, 48000)
                   / toneAmplitude (output, 0, f, rate192k, 48000, 48000);
        };
        EXPECT_LT (thirdHarmonicShare (0.01f), 0.002) << type;
        EXPECT_GT (thirdHarmonicShare (1.0f), 0.05) << type;
    }
}

TEST (FuzzEngine, ToneLowPassFromFifteenHundredHertzCappedAtFortyFivePercentOfTheRate)
{
    // Silicon with a tiny input is linear, so the ratio of two tone settings is the ratio of the
    // two low-passes: Butterworth responses, frequency-warped by the bilinear transform.
    const auto lowPass = [] (double frequency, double cutoff, double rate)
    {
        const auto ratio = std::tan (juce::MathConstants<double>::pi * frequency / rate)
                           / std::tan (juce::MathConstants<double>::pi * cutoff / rate);
        return 1.0 / std::sqrt (1.0 + std::pow (ratio, 4.0));
    };
    const auto level = [] (float tone, double frequency)
    {
        const auto output = renderFresh (rate192k, sine (frequency, rate192k, 38400, 1, 0.001f),
                                         controls (0.5f, 1.0f, 1.0f, tone, 0.0f));
        return toneAmplitude (output, 0, frequency, rate192k, 19200, 19200);
    };
    for (const auto frequency : { 1500.0, 6000.0 })
        EXPECT_NEAR (level (0.0f, frequency) / level (1.0f, frequency),
                     lowPass (frequency, 1500.0, rate192k) / lowPass (frequency, 20170.0, rate192k), 0.01)
            << frequency;

    // At 32 kHz the ceiling is 14.4 kHz: tone 1 (20.2 kHz) and 0.95 (17.7 kHz) both sit on it.
    const auto input = noise (16384, 2, 0.3f, 3);
    const auto at = [&] (double rate, float tone)
    { return renderFresh (rate, input, controls (0.5f, 1.0f, 1.0f, tone, 0.0f)); };
    const auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < a.getNumSamples(); ++s)
                if (a.getSample (c, s) != b.getSample (c, s))
                    return false;
        return true;
    };
    const auto top = at (32000.0, 1.0f);
    EXPECT_TRUE (allFinite (top));
    EXPECT_LT (peak (top, 0), 1.0f);
    EXPECT_TRUE (same (top, at (32000.0, 0.95f)));
    EXPECT_FALSE (same (top, at (32000.0, 0.85f)));
    EXPECT_FALSE (same (at (rate192k, 1.0f), at (rate192k, 0.95f)));
}

TEST (FuzzEngine, HalfwayThroughTheTypeCrossfadeBothCharactersAreHeard)
{
    // Everything after the character mix is linear, so halfway the output is the mean of the two
    // characters' outputs (the germanium hiss is the same: same seed, same draws).
    const auto input = sine (440.0, rate192k, 38400, 2, 0.4f);
    auto halfway = germanium;
    halfway.type = 0.5f;
    const auto g = renderFresh (rate192k, input, germanium);
    const auto s = renderFresh (rate192k, input, silicon);
    const auto h = renderFresh (rate192k, input, halfway);

    EXPECT_GT (rms (g, 0), 0.05);
    EXPECT_GT (rms (s, 0), 0.05);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (h.getSample (c, i), 0.5f * (g.getSample (c, i) + s.getSample (c, i)), 1e-5f) << i;
    double difference = 0.0;
    for (int i = 0; i < input.getNumSamples(); ++i)
        difference = std::max (difference, static_cast<double> (std::abs (g.getSample (0, i) - s.getSample (0, i))));
    EXPECT_GT (difference, 0.05);
}

//==============================================================================
namespace
{
/** Every other module off, the given fuzz settings, then prepared so that nothing ramps. */
void onlyTheFuzz (ProcessorHarness& h, std::initializer_list<std::pair<const char*, float>> settings = {})
{
    for (const auto* id : { ParamId::tremOn, ParamId::echoOn, ParamId::verbOn, ParamId::wear })
        h.setParam (id, 0.0f);
    for (const auto& [id, value] : settings)
        h.setParam (id, value);
    h.prepare();
}
} // namespace

TEST (FuzzProcessor, BlendZeroIsTheSameAsFuzzOff)
{
    ProcessorHarness off, blendZero;
    onlyTheFuzz (off, { { ParamId::fuzzOn, 0.0f } });
    onlyTheFuzz (blendZero, { { ParamId::fuzzBlend, 0.0f } });

    const auto input = noise (8192, 2, 0.4f, 4);
    const auto a = off.render (input);
    const auto b = blendZero.render (input);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < input.getNumSamples(); ++s)
            ASSERT_EQ (a.getSample (c, s), b.getSample (c, s)) << s;
    EXPECT_GT (rms (a, 0, 4096), 0.1);
}

TEST (FuzzProcessor, SwitchingOffFadesOutThenResetsTheFuzz)
{
    ProcessorHarness h;
    onlyTheFuzz (h);
    h.render (sine (220.0, 48000.0, 9600, 2, 0.5f));
    const auto& fuzz = h.processor.getFuzzEngine();
    EXPECT_EQ (fuzz.getActiveLevel(), 1.0f);
    EXPECT_GT (fuzz.getChannels()[0].stages[0].env, 0.0f);

    // The blend ramps to 0 over 30 ms; the block after that clears the state.
    h.setParam (ParamId::fuzzOn, 0.0f);
    h.render (sine (220.0, 48000.0, 4096, 2, 0.5f));
    EXPECT_EQ (fuzz.getActiveLevel(), 0.0f);
    for (const auto& ch : fuzz.getChannels())
        for (auto value : { ch.stages[0].env, ch.stages[1].env, ch.stages[2].env, ch.dcOut, ch.toneS1, ch.octaveEnv,
                            ch.presence.s1 })
            EXPECT_EQ (value, 0.0f);
}
