#include "editor/FrameTicker.h"
#include "editor/GuiTestTools.h"

#include <gtest/gtest.h>

namespace
{
/** Feeds a ticker frames every `periodMs` from `fromMs` to `toMs`; returns the ticks' times. */
std::vector<double> feedFrames (FrameTicker& ticker, double periodMs, double fromMs, double toMs)
{
    std::vector<double> ticks;
    for (auto now = fromMs; now < toMs; now += periodMs)
        if (ticker.frameIsDue (now))
            ticks.push_back (now);
    return ticks;
}
} // namespace

TEST (FrameTicker, KeepsItsRateOnScreensOfAnyRefreshRate)
{
    juce::Component owner;
    struct Case
    {
        double frameMs;
        int interval;
        size_t ticksPerSecond;
    };
    // Frames at least as frequent as the marks keep the interval's rate; slower ones tick on each.
    const Case cases[] = { { 10.0, 16, 62 }, { 1000.0 / 60.0, 16, 60 }, { 1000.0 / 144.0, 16, 62 },
                           { 10.0, 50, 20 }, { 10.0, 125, 8 },          { 1000.0 / 60.0, 125, 8 } };
    for (const auto& c : cases)
    {
        FrameTicker ticker (owner, c.interval, [] {});
        ticker.start();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto ticks = feedFrames (ticker, c.frameMs, start, start + 10000.0);
        EXPECT_NEAR ((double) ticks.size(), 10.0 * (double) c.ticksPerSecond, 10.0)
            << c.frameMs << " ms frames, " << c.interval << " ms interval";

        // A tick moves to a later frame, never by more than a frame.
        for (size_t i = 1; i < ticks.size(); ++i)
            ASSERT_LT (ticks[i] - ticks[i - 1], juce::jmax ((double) c.interval, c.frameMs) + c.frameMs + 0.001)
                << c.frameMs << " ms frames, " << c.interval << " ms interval";
        ticker.stop();
    }
}

TEST (FrameTicker, AStalledWindowDoesNotBurstWhenItResumes)
{
    juce::Component owner;
    FrameTicker ticker (owner, 16, [] {});
    ticker.start();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    feedFrames (ticker, 10.0, start, start + 100.0);

    // Half a second without frames, then frames again: one tick on the first, then the rate.
    const auto resumed = feedFrames (ticker, 10.0, start + 600.0, start + 650.0);
    ASSERT_FALSE (resumed.empty());
    EXPECT_EQ (resumed.front(), start + 600.0);
    EXPECT_LE (resumed.size(), 4u);
}

TEST (FrameTicker, TicksFromTheScreenInAWindowAndFromATimerOffIt)
{
    juce::Component window, owner;
    window.setSize (40, 40);
    owner.setSize (20, 20);
    int ticks = 0;
    FrameTicker ticker (owner, 16, [&ticks] { ++ticks; });
    ticker.start();
    EXPECT_FALSE (ticker.followsTheScreen());
    GuiTestTools::pumpFor (200);
    EXPECT_GE (ticks, 5);

    GuiTestTools::addToDesktop (window);
    window.addAndMakeVisible (owner);
    EXPECT_TRUE (ticker.followsTheScreen());
    ticks = 0;
    GuiTestTools::pumpFor (300);
    EXPECT_GE (ticks, 8);

    window.removeChildComponent (&owner);
    EXPECT_FALSE (ticker.followsTheScreen());
    ticks = 0;
    GuiTestTools::pumpFor (200);
    EXPECT_GE (ticks, 5);

    ticker.stop();
    ticks = 0;
    GuiTestTools::pumpFor (100);
    EXPECT_EQ (ticks, 0);
    EXPECT_FALSE (ticker.isRunning());
}
