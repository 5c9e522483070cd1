/*
 * Checks what the processor derives from its parameters and the host's play head at the start of a
 * block: tempo, ramp targets, delay lengths, tremolo phase and deck speed. Each test sets
 * parameters or play head fields on a harness, runs one frame without samples, then reads the
 * effect's getters. State carries over from frame to frame within a harness, so the order of the
 * cases matters in several tests.
 */
#include "support/ProcessorHarness.h"

#include "processor/ParameterIds.h"
#include <gtest/gtest.h>

namespace
{
/** Runs the per-block frame without audio: play head and targets only. */
void runFrame (ProcessorHarness& h)
{
    // With no samples there is nothing to advance a ramp by, so a value that glides still reports
    // isSmoothing() when the frame is over.
    juce::AudioBuffer<float> empty (2, 0);
    h.processBlock (empty);
}
} // namespace

TEST (EffectTargets, TempoRules)
{
    // The rows build on each other. Tempos are held to 20 … 400, so 10 gives 20 and 500 gives 400.
    // Values of 1 or less are ignored and the last tempo stays, which is why 0.5 and 1.0 still
    // read 400. A missing tempo and NaN likewise keep the 250 of the row before.
    const std::tuple<juce::Optional<double>, double> cases[] = {
        { 90.0, 90.0 }, { 10.0, 20.0 },   { 500.0, 400.0 },         { 0.5, 400.0 },
        { 1.0, 400.0 }, { 250.0, 250.0 }, { juce::nullopt, 250.0 }, { std::numeric_limits<double>::quiet_NaN(), 250.0 },
    };
    ProcessorHarness h;
    EXPECT_DOUBLE_EQ (h.processor.getHostBpm(), 120.0);
    for (const auto& [bpm, expected] : cases)
    {
        h.playHead.bpm = bpm;
        runFrame (h);
        EXPECT_DOUBLE_EQ (h.processor.getHostBpm(), expected);
    }

    // A host that reports no position at all is treated like one without a tempo: the last one
    // holds.
    h.playHead.hasPosition = false;
    runFrame (h);
    EXPECT_DOUBLE_EQ (h.processor.getHostBpm(), 250.0);
}

TEST (EffectTargets, TremoloRates)
{
    ProcessorHarness h;
    runFrame (h);
    EXPECT_FLOAT_EQ (h.processor.getTremolo().getRamps().rate.getTargetValue(), 4.5f);

    // 120 bpm is 2 quarter notes a second and an eighth is half a quarter, so 2 / 0.5 = 4 Hz. The
    // note itself is left at its default.
    h.setParam (ParamId::tremSync, 1.0f); // "1/8" at 120 bpm: one cycle per eighth note
    runFrame (h);
    EXPECT_FLOAT_EQ (h.processor.getTremolo().getRamps().rate.getCurrentValue(), 4.0f);
    EXPECT_FALSE (h.processor.getTremolo().getRamps().rate.isSmoothing()); // synced rates never glide

    // Rate = bpm / 60 / length in quarters. 20 bpm with a whole note gives 1/3 / 4 = 1/12 Hz; 400
    // bpm with 1/32 gives about 53.3 Hz, well beyond the 12 Hz end of the free rate; 60 bpm with
    // 1/8T gives 3 Hz.
    const std::tuple<double, int, float> synced[] = { { 20.0, 12, 1.0f / 12.0f },
                                                      { 400.0, 0, 400.0f / 60.0f / 0.125f },
                                                      { 60.0, 3, 3.0f } };
    for (const auto& [bpm, note, expected] : synced)
    {
        h.playHead.bpm = bpm;
        h.setParam (ParamId::tremDiv, static_cast<float> (note));
        runFrame (h);
        EXPECT_NEAR (h.processor.getTremolo().getRamps().rate.getCurrentValue(), expected, expected * 1e-5f);
    }

    h.setParam (ParamId::tremSync, 0.0f);
    h.setParam (ParamId::tremRate, 8.0f);
    // The glide starts from the 3 Hz of the last synced case, so the ramp has a real distance to
    // cover.
    runFrame (h);
    EXPECT_FLOAT_EQ (h.processor.getTremolo().getRamps().rate.getTargetValue(), 8.0f);
    EXPECT_TRUE (h.processor.getTremolo().getRamps().rate.isSmoothing()); // a free rate glides
}

TEST (EffectTargets, EchoDelayTimes)
{
    {
        ProcessorHarness h (48000.0);
        h.setParam (ParamId::echoSync, 1.0f); // "1/8D" at 120 bpm = 375 ms
        runFrame (h);
        // 0.75 quarters of 0.5 s each make 0.375 s, which is 18000 samples.
        EXPECT_FLOAT_EQ (h.processor.getEcho().getDelayTarget(), 0.375f * 48000.0f);

        h.playHead.bpm = 20.0; // "1/1" at 20 bpm asks for 12 s
        // Four quarters of 3 s each. The target stops at 2.5 s, or 120000 samples, instead of
        // following the note.
        h.setParam (ParamId::echoDiv, 12.0f);
        runFrame (h);
        EXPECT_FLOAT_EQ (h.processor.getEcho().getDelayTarget(), 2.5f * 48000.0f);
    }
    {
        ProcessorHarness h (44100.0);
        h.setParam (ParamId::echoTime, 40.0f);
        runFrame (h);
        // 40 ms at 44100 Hz. A second sample rate shows that the time is scaled by the rate in
        // use.
        EXPECT_FLOAT_EQ (h.processor.getEcho().getDelayTarget(), 1764.0f);
    }
}

TEST (EffectTargets, EchoStereoModes)
{
    ProcessorHarness h (48000.0);
    // Mode, left offset, right offset, ping-pong amount. Offsets are in samples: 2.1 ms is 100.8
    // on the right only, and 7 ms is 336 with opposite signs on the two sides. Ping-pong uses no
    // offset.
    const std::tuple<int, float, float, float> modes[] = {
        { 0, 0.0f, 0.0021f * 48000.0f, 0.0f },
        { 1, -0.007f * 48000.0f, 0.007f * 48000.0f, 0.0f },
        { 2, 0.0f, 0.0f, 1.0f },
    };
    for (const auto& [mode, left, right, pingPong] : modes)
    {
        h.setParam (ParamId::echoStereo, static_cast<float> (mode));
        runFrame (h);
        const auto& echo = h.processor.getEcho();
        EXPECT_NEAR (echo.getRamps().offsetLeft.getTargetValue(), left, 1e-3f);
        EXPECT_NEAR (echo.getRamps().offsetRight.getTargetValue(), right, 1e-3f);
        EXPECT_FLOAT_EQ (echo.getRamps().pingPong.getTargetValue(), pingPong);
    }
}

TEST (EffectTargets, TremoloPhaseLocksToTheBeatGrid)
{
    ProcessorHarness h (48000.0);
    h.setParam (ParamId::tremSync, 1.0f);
    h.setParam (ParamId::tremDiv, 8.0f); // "1/4"
    h.playHead.playing = true;

    // Latency shifts the phase, so it is cleared to let the position alone decide: with a cycle of
    // one quarter note, 10.25 leaves 0.25.
    h.processor.setLatencySamples (0);
    h.playHead.ppq = 10.25;
    runFrame (h);
    EXPECT_NEAR (h.processor.getTremolo().getPhase(), 0.25f, 1e-6f);

    // A latency of a quarter beat (0.125 s at 120 bpm) moves the pulse back to the downbeat.
    h.processor.setLatencySamples (6000);
    h.playHead.ppq = 10.25;
    runFrame (h);
    EXPECT_NEAR (h.processor.getTremolo().getPhase(), 0.0f, 1e-6f);

    // Negative positions (count-in) still give a phase in 0 … 1.
    h.processor.setLatencySamples (0);
    // The phase is measured from the beat below, -1, which gives 0.25. A plain remainder would
    // give -0.75.
    h.playHead.ppq = -0.75;
    runFrame (h);
    EXPECT_NEAR (h.processor.getTremolo().getPhase(), 0.25f, 1e-6f);

    // A stopped host does not lock the phase.
    h.playHead.playing = false;
    // Position 3.5 would give 0.5 if it were followed; the phase of the frame before remains.
    h.playHead.ppq = 3.5;
    runFrame (h);
    EXPECT_NEAR (h.processor.getTremolo().getPhase(), 0.25f, 1e-6f);
}

TEST (EffectTargets, DeckSpeedTargets)
{
    // Speed is relative to 33 1/3 rpm: 45 gives 1.35 and 78 gives 2.34. Pitch is a percentage on
    // top, so 45 rpm at -8 is 1.35 * 0.92 = 1.242.
    const std::tuple<int, float, float> cases[] = {
        { 0, 0.0f, 1.0f },    { 1, 0.0f, 1.35f },  { 2, 0.0f, 2.34f },  { 1, -8.0f, 1.242f },
        { 2, 8.0f, 2.5272f }, { 0, -4.0f, 0.96f }, { 0, 2.5f, 1.025f },
    };
    ProcessorHarness h;
    for (const auto& [rpm, pitch, expected] : cases)
    {
        h.setParam (ParamId::ttRpm, static_cast<float> (rpm));
        h.setParam (ParamId::ttPitch, pitch);
        runFrame (h);
        EXPECT_NEAR (h.processor.getDeck().getSpeedTarget(), expected, 1e-5f) << rpm << " " << pitch;
    }
}

TEST (EffectTargets, SnapSetsDeckStateAtOnce)
{
    ProcessorHarness h;
    h.setParam (ParamId::ttRpm, 1.0f);
    h.setParam (ParamId::bypass, 1.0f);
    // No block runs after this, so the values read below must have been set by prepare itself and
    // not reached by a ramp.
    h.prepare();
    const auto& deck = h.processor.getDeck();
    EXPECT_FLOAT_EQ (deck.getSpeed(), 1.35f);
    EXPECT_FLOAT_EQ (deck.getShiftMix(), 1.0f);
    EXPECT_FLOAT_EQ (deck.getMotorLevel(), 0.0f);
    EXPECT_FALSE (deck.isRunning());
    EXPECT_DOUBLE_EQ (deck.getLag(), 0.0);
    EXPECT_FLOAT_EQ (deck.getCatchUp(), 0.0f);

    // The way back is checked too: a second prepare must replace the snapped state, not keep it.
    // The deck reference is read again without being fetched anew.
    h.setParam (ParamId::ttRpm, 0.0f);
    h.setParam (ParamId::bypass, 0.0f);
    h.prepare();
    EXPECT_FLOAT_EQ (deck.getSpeed(), 1.0f);
    EXPECT_FLOAT_EQ (deck.getShiftMix(), 0.0f);
    EXPECT_FLOAT_EQ (deck.getMotorLevel(), 1.0f);
}

TEST (EffectTargets, SwitchesBecomeRampTargets)
{
    ProcessorHarness h;
    // Without this frame the changes below would themselves be snapped, and isSmoothing() would be
    // false.
    runFrame (h); // the first block after a prepare snaps
    h.setParam (ParamId::tremOn, 1.0f);
    h.setParam (ParamId::tremShape, 1.0f);
    h.setParam (ParamId::echoRepeats, 0.5f);
    h.setParam (ParamId::echoHold, 1.0f);
    h.setParam (ParamId::verbType, 1.0f);
    h.setParam (ParamId::verbPreDelay, 1.0f);
    h.setParam (ParamId::wear, 0.7f);
    runFrame (h);

    EXPECT_FLOAT_EQ (h.processor.getTremolo().getRamps().on.getTargetValue(), 1.0f);
    EXPECT_TRUE (h.processor.getTremolo().getRamps().on.isSmoothing());
    EXPECT_FLOAT_EQ (h.processor.getTremolo().getRamps().shape.getTargetValue(), 1.0f);
    // The feedback is not the parameter as it stands: 0.5 of repeats becomes 0.65.
    EXPECT_FLOAT_EQ (h.processor.getEcho().getRamps().feedback.getTargetValue(), 0.65f);
    EXPECT_FLOAT_EQ (h.processor.getEcho().getRamps().hold.getTargetValue(), 1.0f);
    EXPECT_FLOAT_EQ (h.processor.getReverb().getRamps().plateMix.getTargetValue(), 1.0f);
    EXPECT_FLOAT_EQ (h.processor.getReverb().getRamps().preDelay.getTargetValue(), 1.0f);
    EXPECT_FLOAT_EQ (h.processor.getRecordWear().getRamps().wear.getTargetValue(), 0.7f);
}
