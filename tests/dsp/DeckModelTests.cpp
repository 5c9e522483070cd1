/*
 * Pins down the deck's motion model: the target speed, when the shifter is needed, and how motor
 * level and speed approach their goals. The caller holds the state: each stepping function takes
 * the current value and returns the next, using step sizes prepared for one sample or one frame.
 * The tests feed results back in and compare them with expected times and closed formulas.
 */
#include "dsp/DeckModel.h"

#include <gtest/gtest.h>

TEST (DeckModel, TargetSpeedIsTheRecordSpeedTimesThePitchFactorWithinItsRange)
{
    struct Case
    {
        int rpmIndex;
        float pitchPercent, speed;
    };
    // Index 1 at -8 % gives 1.35 × 0.92 = 1.242. Pitch is held within ±8 %, so 20 gives 1.08, and
    // an index out of range takes the nearest record speed: 7 acts as 2, -1 as 0.
    for (const auto& c : { Case { 0, 0.0f, 1.0f }, Case { 1, 0.0f, 1.35f }, Case { 2, 0.0f, 2.34f },
                           Case { 1, -8.0f, 1.242f }, Case { 2, 8.0f, 2.5272f }, Case { 0, 20.0f, 1.08f },
                           Case { 0, -20.0f, 0.92f }, Case { 7, 0.0f, 2.34f }, Case { -1, 0.0f, 1.0f } })
        EXPECT_NEAR (DeckModel::targetSpeed (c.rpmIndex, c.pitchPercent), c.speed, 1e-6f)
            << c.rpmIndex << " " << c.pitchPercent;
}

TEST (DeckModel, OnlySpeedsAwayFromNominalNeedTheShifter)
{
    EXPECT_FALSE (DeckModel::needsShifter (1.0f));
    EXPECT_FALSE (DeckModel::needsShifter (1.0004f));
    EXPECT_FALSE (DeckModel::needsShifter (0.9996f));
    EXPECT_TRUE (DeckModel::needsShifter (1.001f));
    EXPECT_TRUE (DeckModel::needsShifter (0.92f));
}

TEST (DeckModel, TheMotorSpinsUpInPointSixSecondsAndBrakesInOnePointTwo)
{
    constexpr float rate = 48000.0f;
    const auto steps = DeckModel::Steps::perSample (rate);
    const auto samplesUntil = [&steps] (float level, bool running, float goal)
    {
        int count = 0;
        // The exact comparison needs the level to land on its goal, not just near it; the cap ends
        // the loop if it never does.
        for (; level != goal && count < 200000; ++count)
            level = DeckModel::nextMotorLevel (level, running, steps);
        return count;
    };
    // Within 0.1 %: the float steps add up to a few samples either way.
    EXPECT_NEAR (samplesUntil (0.0f, true, 1.0f), 0.6f * rate, 0.0006f * rate);
    EXPECT_NEAR (samplesUntil (1.0f, false, 0.0f), 1.2f * rate, 0.0012f * rate);
    EXPECT_EQ (DeckModel::nextMotorLevel (1.0f, true, steps), 1.0f);
    EXPECT_EQ (DeckModel::nextMotorLevel (0.0f, false, steps), 0.0f);
}

TEST (DeckModel, StepsPerSampleAndPerFrameTellTheSameStory)
{
    // The audio deck steps the model every sample, the turntable every frame: after the same time
    // both agree on the motor level and the speed.
    constexpr float rate = 48000.0f, frame = 1.0f / 60.0f;
    const auto perSample = DeckModel::Steps::perSample (rate);
    const auto perFrame = DeckModel::Steps::over (frame);

    float audioLevel = 0.0f, audioSpeed = 1.0f, pictureLevel = 0.0f, pictureSpeed = 1.0f;
    for (int f = 0; f < 24; ++f) // 0.4 s: the motor is still spinning up, the speed still gliding
    {
        // 800 samples at 48 kHz last one frame of 1/60 s.
        for (int s = 0; s < 800; ++s)
        {
            audioLevel = DeckModel::nextMotorLevel (audioLevel, true, perSample);
            audioSpeed = DeckModel::nextSpeed (audioSpeed, 2.34f, perSample);
        }
        pictureLevel = DeckModel::nextMotorLevel (pictureLevel, true, perFrame);
        pictureSpeed = DeckModel::nextSpeed (pictureSpeed, 2.34f, perFrame);
        ASSERT_NEAR (audioLevel, pictureLevel, 1e-3f) << f;
        ASSERT_NEAR (audioSpeed, pictureSpeed, 1e-3f) << f;
    }
    // 0.4 s into a straight 0.6 s ramp the level is 0.667; the speed, gliding with a 0.12 s time
    // constant, has reached about 2.292 of 2.34.
    EXPECT_NEAR (audioLevel, 0.4f / 0.6f, 1e-3f);
    EXPECT_NEAR (audioSpeed, 2.34f - 1.34f * std::exp (-0.4f / 0.12f), 1e-3f);
}
