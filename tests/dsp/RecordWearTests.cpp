#include "dsp/RecordWear.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace SignalTools;

namespace
{
constexpr double rate = 48000.0;

RecordWear preparedWear (double sampleRate, float amount)
{
    RecordWear wear;
    wear.prepare (sampleRate);
    wear.setControls ({ amount }, true);
    return wear;
}

/** Runs the buffer through in host-sized blocks, optionally calling `beforeBlock` with each
    block's start sample. */
template <typename BeforeBlock>
void renderInBlocks (RecordWear& wear, juce::AudioBuffer<float>& buffer, BeforeBlock&& beforeBlock, int blockSize = 512)
{
    forEachBlock (buffer, blockSize,
                  [&] (juce::AudioBuffer<float>& block, int start)
                  {
                      beforeBlock (start);
                      wear.process (block);
                  });
}

void renderInBlocks (RecordWear& wear, juce::AudioBuffer<float>& buffer)
{
    renderInBlocks (wear, buffer, [] (int) {});
}

/** The surface impulses (left, right) that the generator seeded 45 schedules at full wear. Per
    sample: one flutter draw, one event draw, the event's own draws (a crackle: size and place; a
    tick: size and side), then two hiss draws. */
struct SurfaceSchedule
{
    std::vector<std::array<float, 2>> impulses;
    int crackles = 0;
    int ticks = 0;
};

SurfaceSchedule fullWearSchedule (float sampleRate, int numSamples)
{
    juce::Random random (45);
    const auto crackleChance = 6.0f / sampleRate;
    const auto tickThreshold = crackleChance + 380.0f / sampleRate;

    SurfaceSchedule schedule;
    schedule.impulses.resize (static_cast<size_t> (numSamples));
    for (auto& impulse : schedule.impulses)
    {
        random.nextFloat();
        const auto event = random.nextFloat();
        if (event < crackleChance)
        {
            const auto a = 0.1f * (2.0f * random.nextFloat() - 1.0f);
            const auto v = random.nextFloat();
            impulse = { a * (1.2f - v), a * (0.2f + v) };
            ++schedule.crackles;
        }
        else if (event < tickThreshold)
        {
            const auto a = 0.02f * (2.0f * random.nextFloat() - 1.0f);
            impulse[random.nextBool() ? 0 : 1] = a;
            ++schedule.ticks;
        }
        random.nextFloat();
        random.nextFloat();
    }
    return schedule;
}
} // namespace

TEST (RecordWear, RingLengthIsTenMillisecondsAndAMargin)
{
    const std::pair<double, int> cases[] = { { 44100.0, 449 }, { 48000.0, 488 }, { 96000.0, 968 } };
    for (const auto& [sampleRate, length] : cases)
    {
        RecordWear wear;
        wear.prepare (sampleRate);
        EXPECT_EQ (wear.getRingLength(), length) << sampleRate;
    }
}

TEST (RecordWear, SettledZeroIsSampleExactAndDrawsNoNoise)
{
    auto wear = preparedWear (rate, 0.0f);
    const auto input = noise (4800);
    auto output = input;
    renderInBlocks (wear, output);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < input.getNumSamples(); ++s)
            ASSERT_EQ (output.getSample (c, s), input.getSample (c, s)) << c << " " << s;

    // The bypassed blocks took nothing from the generator: once worn (after a stretch of silence
    // that empties the delay line and settles the filters), the surface noise is the same as that
    // of a record worn from the start.
    auto silence = noise (1024, 2, 0.0f);
    renderInBlocks (wear, silence);
    wear.setControls ({ 1.0f }, true);
    auto afterBypass = noise (4800, 2, 0.0f);
    renderInBlocks (wear, afterBypass);

    auto fresh = preparedWear (rate, 1.0f);
    auto fromStart = noise (4800, 2, 0.0f);
    renderInBlocks (fresh, fromStart);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < fromStart.getNumSamples(); ++s)
            ASSERT_EQ (afterBypass.getSample (c, s), fromStart.getSample (c, s)) << c << " " << s;
}

TEST (RecordWear, FullWearOnSilenceGivesHissTicksAndCrackles)
{
    constexpr int seconds = 20;
    constexpr int numSamples = seconds * static_cast<int> (rate);
    auto wear = preparedWear (rate, 1.0f);
    auto output = noise (numSamples, 2, 0.0f);
    renderInBlocks (wear, output);

    const auto schedule = fullWearSchedule (static_cast<float> (rate), numSamples);
    EXPECT_NEAR (schedule.ticks / double (seconds), 380.0, 15.0);
    EXPECT_NEAR (schedule.crackles / double (seconds), 6.0, 1.5);

    // The click filter turns each impulse step into a jump of the same size: x[k] − c·x[k−1] is
    // the impulse step plus at most the hiss's own step (hiss samples stay within ±0.0012). This
    // pins every click to its sample and side, so ticks are on one side only and crackles on both.
    const auto c = std::exp (-2.0f * juce::MathConstants<float>::pi * 1500.0f / static_cast<float> (rate));
    const auto hissStepBound = 0.0012f * (1.0f + c) + 1.0e-5f;
    for (size_t side = 0; side < 2; ++side)
    {
        const auto* x = output.getReadPointer (static_cast<int> (side));
        for (int k = 1; k < numSamples; ++k)
        {
            const auto step =
                schedule.impulses[static_cast<size_t> (k)][side] - schedule.impulses[static_cast<size_t> (k - 1)][side];
            ASSERT_NEAR (x[k] - c * x[k - 1], step, hissStepBound) << "side " << side << " sample " << k;
        }
    }

    // Crackles peak near 0.12; ticks stay at 0.02.
    const auto loudest = juce::jmax (peak (output, 0), peak (output, 1));
    EXPECT_LE (loudest, 0.125f);
    EXPECT_GT (loudest, 0.08f);

    // The hiss alone, measured where the last click on that side has died away (100 samples).
    for (size_t side = 0; side < 2; ++side)
    {
        double sum = 0.0;
        int count = 0, sinceClick = 0;
        for (int k = 0; k < numSamples; ++k)
        {
            sinceClick = schedule.impulses[static_cast<size_t> (k)][side] != 0.0f ? 0 : sinceClick + 1;
            if (sinceClick >= 100 && k > 4800)
            {
                sum += juce::square (static_cast<double> (output.getSample (static_cast<int> (side), k)));
                ++count;
            }
        }
        ASSERT_GT (count, numSamples / 4);
        EXPECT_NEAR (std::sqrt (sum / count), 0.00042, 0.00004) << "side " << side;
    }
}

TEST (RecordWear, FullWearNarrowsTheBand)
{
    // Two poles at 4.4 kHz and one at 135 Hz: highs and lows fall away, the middle stays.
    const std::tuple<double, double, double> cases[] = {
        // frequency, lowest and highest level in dB
        { 10000.0, -18.0, -12.0 },
        { 50.0, -12.0, -7.0 },
        { 1000.0, -1.5, 0.0 },
    };
    for (const auto& [frequency, lowest, highest] : cases)
    {
        auto wear = preparedWear (rate, 1.0f);
        const auto input = sine (frequency, rate, 48000);
        auto output = input;
        renderInBlocks (wear, output);
        const auto level = toDecibels (rms (output, 0, 24000) / rms (input, 0, 24000));
        EXPECT_GT (level, lowest) << frequency;
        EXPECT_LT (level, highest) << frequency;
    }
}

TEST (RecordWear, WowSwaysThePitchEveryOnePointEightSecondsWithFlutterOnTop)
{
    // Local frequency of a worn 1 kHz tone from its upward zero crossings, 20 periods at a time.
    constexpr int numSamples = 5 * static_cast<int> (rate);
    auto wear = preparedWear (rate, 1.0f);
    auto output = sine (1000.0, rate, numSamples);
    renderInBlocks (wear, output);

    std::vector<double> crossings;
    const auto* x = output.getReadPointer (0);
    for (int k = 4800; k < numSamples; ++k)
        if (x[k - 1] < 0.0f && x[k] >= 0.0f)
            crossings.push_back (k - 1 + x[k - 1] / (x[k - 1] - x[k]));

    std::vector<double> times, frequencies;
    for (size_t i = 0; i + 20 < crossings.size(); i += 20)
    {
        const auto span = (crossings[i + 20] - crossings[i]) / rate;
        times.push_back ((crossings[i] + crossings[i + 20]) / 2.0 / rate);
        frequencies.push_back (20.0 / span);
    }
    ASSERT_GT (times.size(), 150u);

    // Project the local frequency on 0.55 Hz over two whole wow cycles.
    const auto wowHz = 0.55;
    const auto cycles = 2.0 / wowHz;
    double re = 0.0, im = 0.0, mean = 0.0;
    int used = 0;
    for (size_t i = 0; i < times.size() && times[i] - times.front() < cycles; ++i, ++used)
        mean += frequencies[i];
    mean /= used;
    for (int i = 0; i < used; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * wowHz * times[static_cast<size_t> (i)];
        re += (frequencies[static_cast<size_t> (i)] - mean) * std::cos (phase);
        im += (frequencies[static_cast<size_t> (i)] - mean) * std::sin (phase);
    }
    const auto wowSwingHz = 2.0 * std::hypot (re, im) / used;

    // A 2.4 ms sway at 0.55 Hz bends 1 kHz by 2.4 ms × π × 0.55 Hz ≈ ±4.1 Hz.
    EXPECT_NEAR (wowSwingHz, 4.1, 0.8);
    EXPECT_NEAR (mean, 1000.0, 0.5);

    // What the wow does not explain is the flutter's fast wobble.
    double residual = 0.0;
    for (int i = 0; i < used; ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * wowHz * times[static_cast<size_t> (i)];
        const auto wow = 2.0 * (re * std::cos (phase) + im * std::sin (phase)) / used;
        residual += juce::square (frequencies[static_cast<size_t> (i)] - mean - wow);
    }
    EXPECT_GT (std::sqrt (residual / used), 0.5);
}

TEST (RecordWear, TurningWearUpDoesNotClick)
{
    // A 100 Hz tone moves at most 0.0066 per sample. Starting from an empty delay line or from
    // unprimed filters would jump by a large part of the 0.5 amplitude.
    auto wear = preparedWear (rate, 0.0f);
    auto output = sine (100.0, rate, 24000);
    renderInBlocks (wear, output,
                    [&wear] (int start)
                    {
                        if (start == 12288)
                            wear.setControls ({ 0.5f }, false);
                    });

    float largestStep = 0.0f;
    for (int k = 12288; k < 12288 + 2400; ++k)
        largestStep = juce::jmax (largestStep, std::abs (output.getSample (0, k) - output.getSample (0, k - 1)));
    EXPECT_LT (largestStep, 0.03f);
}
