#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Calls `tick` on the message thread every `intervalMs` for as long as it runs.

    While its component sits in a window, the ticks ride on the window's display-refresh callback:
    each one falls on the first screen frame at or after its mark. Every window runs that callback
    anyway, so however many widgets poll, an idle editor wakes the process once per screen frame and
    no more; a timer of a widget's own would add a wake-up of its own, and on a virtual machine each
    one costs tens of microseconds in the scheduler alone. The marks keep the interval's average
    rate as long as frames come at least that often; a tick only moves to the next frame, by up to
    one frame period.

    Off screen (before the editor has a window, or in a test) it falls back to a timer with the
    same interval. A window taken off the screen as it is (not by moving the component) sends
    neither frames nor notice: the ticks pause until it is shown again, when nothing they draw
    can be seen anyway. */
class FrameTicker : private juce::Timer, private juce::ComponentListener
{
public:
    FrameTicker (juce::Component& owner, int intervalMs, std::function<void()> tick);
    ~FrameTicker() override;

    /** Starts ticking, the first tick one interval from now; running on is left alone. */
    void start();
    void stop();
    bool isRunning() const noexcept { return running; }

    /** Whether the ticks come from the window's screen frames rather than the fallback timer. */
    bool followsTheScreen() const noexcept { return running && ! isTimerRunning(); }

    /** Whether a screen frame arriving at `nowMs` (on the high-resolution millisecond clock) is due
        to tick; a due frame moves the mark on. Public for the pacing tests. */
    bool frameIsDue (double nowMs) noexcept;

    /** A frame may come this much before its mark and still count for it: frames come on the
        display's clock, the marks on ours. */
    static constexpr double earlyFrameMs = 2.0;

private:
    void timerCallback() override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void onFrame();
    void followWindow();
    bool isOnScreen() const;

    juce::Component& owner;
    const int intervalMs;
    std::function<void()> tick;
    juce::VBlankAttachment frames;
    bool running = false;
    double nextDueMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameTicker)
};
