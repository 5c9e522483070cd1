#include "dsp/RecordDeck.h"
#include "processor/ParameterIds.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

using namespace SignalTools;

namespace
{
constexpr double rate = 48000.0;

constexpr RecordDeck::Controls running33 { true, 0, 0.0f }, running45 { true, 1, 0.0f }, stopped33 { false, 0, 0.0f };

/** A prepared deck put straight into the state of its controls, as a snapped target update does. */
RecordDeck preparedDeck (double sampleRate, const RecordDeck::Controls& controls)
{
    RecordDeck deck;
    deck.prepare (sampleRate);
    deck.setControls (controls, true);
    return deck;
}

void render (RecordDeck& deck, juce::AudioBuffer<float>& buffer, int start = 0, int length = -1, int blockSize = 512)
{
    forEachBlock (
        buffer, blockSize, [&deck] (juce::AudioBuffer<float>& block, int) { deck.process (block); }, start,
        length < 0 ? -1 : start + length);
}

/** Every module before the deck off, so the deck and the output stage hear the input. */
void quietChain (ProcessorHarness& h)
{
    for (const auto* id : { ParamId::fuzzOn, ParamId::tremOn, ParamId::echoOn, ParamId::verbOn, ParamId::wear })
        h.setParam (id, 0.0f);
    h.prepare();
}

void expectSameFrom (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int from,
                     int inputOffset = 0)
{
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int s = from; s < output.getNumSamples(); ++s)
            ASSERT_EQ (output.getSample (c, s), input.getSample (c, s - inputOffset))
                << "channel " << c << " sample " << s;
}
} // namespace

TEST (RecordDeck, RingSizesArePowersOfTwoForTheWindowAndTheBrake)
{
    const std::tuple<double, int, int> cases[] = {
        { 44100.0, 4096, 131072 },
        { 48000.0, 4096, 262144 },
        { 96000.0, 8192, 524288 },
    };
    for (const auto& [sampleRate, shiftSize, brakeSize] : cases)
    {
        RecordDeck deck;
        deck.prepare (sampleRate);
        EXPECT_EQ (deck.getShiftRingSize(), shiftSize) << sampleRate;
        EXPECT_EQ (deck.getBrakeRingSize(), brakeSize) << sampleRate;
    }
}

TEST (RecordDeck, StraightSpeedIsSampleExact)
{
    auto deck = preparedDeck (rate, running33);
    const auto input = noise (9600);
    auto output = input;
    render (deck, output);
    expectSameFrom (output, input, 0);
}

TEST (RecordDeck, RecordSpeedAndPitchShiftA440Tone)
{
    const std::tuple<int, float, double> cases[] = {
        // ttRpm index, ttPitch %, expected frequency
        { 1, 0.0f, 594.0 },  // 45 rpm: 440 × 1.35
        { 2, 0.0f, 1029.6 }, // 78 rpm: 440 × 2.34
        { 0, -8.0f, 404.8 }, // 33⅓ rpm at −8 %
    };
    for (const auto& [rpm, pitch, expected] : cases)
    {
        ProcessorHarness h;
        quietChain (h);
        // Set after the prepare, so the speed glides and the shifter fades in as on a live change.
        h.setParam (ParamId::ttRpm, static_cast<float> (rpm));
        h.setParam (ParamId::ttPitch, pitch);
        const auto output = h.render (sine (440.0, rate, 48000));
        // Each head jumps back a whole window, so the tone lands on the nearest line of a comb
        // around 440 Hz × speed (lines 2 × head-jump rate apart): within 1 %.
        EXPECT_NEAR (dominantFrequency (output, 0, rate, 0.9 * expected, 1.1 * expected, 24000, 24000), expected,
                     0.01 * expected)
            << rpm << " " << pitch;
        EXPECT_LT (toneAmplitude (output, 0, 440.0, rate, 24000, 24000), 0.01) << rpm << " " << pitch;
    }
}

TEST (RecordDeck, ReturningToStraightFadesTheShifterOutWithin40ms)
{
    auto deck = preparedDeck (rate, running45);
    auto warmUp = noise (24000, 2, 0.5f, 3);
    render (deck, warmUp);

    deck.setControls (running33, false);
    const auto input = noise (4800);
    auto output = input;
    int fadedAt = -1;
    for (int s = 0; s < input.getNumSamples() && fadedAt < 0; ++s)
    {
        render (deck, output, s, 1, 1);
        if (deck.getShiftMix() <= 0.0f)
            fadedAt = s;
    }
    EXPECT_GE (fadedAt, 1900);
    EXPECT_LE (fadedAt, 1921); // 40 ms at 48 kHz, give or take the float steps
    EXPECT_NE (output.getSample (0, 960), input.getSample (0, 960));

    render (deck, output, fadedAt + 1, input.getNumSamples() - fadedAt - 1);
    expectSameFrom (output, input, fadedAt);
}

TEST (RecordDeck, StopBrakesToSilenceWithFallingPitch)
{
    auto deck = preparedDeck (rate, running33);
    deck.setControls (stopped33, false);
    const auto input = sine (1000.0, rate, 62400);
    auto output = input;
    render (deck, output);

    // The record keeps playing at the platter's falling speed: 0.3 … 0.4 s after the switch the
    // motor runs at 0.75 … 0.67 of its speed, 0.9 … 1 s after at 0.25 … 0.17.
    EXPECT_NEAR (dominantFrequency (output, 0, rate, 500.0, 1200.0, 14400, 4800), 708.0, 30.0);
    EXPECT_GT (rms (output, 0, 14400, 4800), 0.3);
    EXPECT_LT (dominantFrequency (output, 0, rate, 100.0, 1200.0, 43200, 4800), 300.0);

    // 1.2 s after the switch it has faded out; from then on the deck is silent.
    constexpr int silentAt = 57600;
    EXPECT_LT (rms (output, 0, silentAt - 960, 960), 0.005);
    // (The float motor steps land on 0 a few samples either side of 57600.)
    EXPECT_EQ (peak (output, 0, silentAt + 48), 0.0f);
    EXPECT_EQ (peak (output, 1, silentAt + 48), 0.0f);
    EXPECT_EQ (deck.getMotorLevel(), 0.0f);
    EXPECT_DOUBLE_EQ (deck.getLag(), 0.0);
}

TEST (RecordDeck, StartSpinsUpRisingInPitchAndCatchesUpWithinEightyMilliseconds)
{
    auto deck = preparedDeck (rate, stopped33);
    deck.setControls (running33, false);
    const auto input = sine (1000.0, rate, 48000);
    auto output = input;
    render (deck, output);

    // The platter reaches speed after 0.6 s; the pitch follows it up.
    EXPECT_NEAR (dominantFrequency (output, 0, rate, 200.0, 1200.0, 9600, 4800), 417.0, 30.0);
    EXPECT_NEAR (dominantFrequency (output, 0, rate, 200.0, 1200.0, 19200, 4800), 750.0, 30.0);
    EXPECT_LT (rms (output, 0, 2400, 2400), rms (output, 0, 14400, 2400));

    constexpr int atSpeed = 28800;
    EXPECT_NE (output.getSample (0, atSpeed + 1920), input.getSample (0, atSpeed + 1920));
    expectSameFrom (output, input, atSpeed + 3840 + 4);
    EXPECT_DOUBLE_EQ (deck.getLag(), 0.0);
    EXPECT_EQ (deck.getCatchUp(), 0.0f);
}

TEST (RecordDeck, StopReleasedAfterPointThreeSecondsTurnsTheMotorAround)
{
    auto deck = preparedDeck (rate, running33);
    auto input = noise (48000);
    auto output = input;

    deck.setControls (stopped33, false);
    render (deck, output, 0, 14400);
    EXPECT_NEAR (deck.getMotorLevel(), 0.75f, 1e-3f);
    EXPECT_NEAR (deck.getLag(), 1800.0, 5.0); // the record fell behind by ∫ t / 1.2 s

    deck.setControls (running33, false);
    int s = 14400;
    while (deck.getMotorLevel() < 1.0f && s < 48000)
        render (deck, output, s++, 1, 1);

    EXPECT_NEAR (s - 14400, 7200, 20); // back at speed within about 0.15 s
    EXPECT_NEAR (deck.getLag(), 2700.0, 5.0);
    EXPECT_GT (deck.getCatchUp(), 0.99f);

    render (deck, output, s, 3840);
    EXPECT_DOUBLE_EQ (deck.getLag(), 0.0);
    render (deck, output, s + 3840, 48000 - s - 3840);
    expectSameFrom (output, input, s + 3840);
}
