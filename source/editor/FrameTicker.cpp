#include "editor/FrameTicker.h"

FrameTicker::FrameTicker (juce::Component& ownerToFollow, int interval, std::function<void()> callback)
    : owner (ownerToFollow), intervalMs (interval), tick (std::move (callback)), frames (&owner, [this] { onFrame(); })
{
    jassert (intervalMs > 0 && tick != nullptr);
    owner.addComponentListener (this);
}

FrameTicker::~FrameTicker()
{
    owner.removeComponentListener (this);
    stopTimer();
}

void FrameTicker::start()
{
    if (running)
        return;

    running = true;
    nextDueMs = juce::Time::getMillisecondCounterHiRes() + intervalMs;
    followWindow();
}

void FrameTicker::stop()
{
    running = false;
    stopTimer();
}

bool FrameTicker::frameIsDue (double nowMs) noexcept
{
    if (nowMs < nextDueMs - earlyFrameMs)
        return false;

    // A frame more than an interval late (a stalled window) starts the marks afresh instead of
    // ticking on every frame until they catch up.
    nextDueMs = nowMs - nextDueMs > intervalMs ? nowMs + intervalMs : nextDueMs + intervalMs;
    return true;
}

void FrameTicker::onFrame()
{
    // The window's callback keeps coming after the component has left it; the timer then ticks.
    if (running && ! isTimerRunning() && frameIsDue (juce::Time::getMillisecondCounterHiRes()))
        tick();
}

void FrameTicker::timerCallback()
{
    tick();
}

void FrameTicker::componentParentHierarchyChanged (juce::Component&)
{
    followWindow();
}

void FrameTicker::followWindow()
{
    if (running && ! isOnScreen())
    {
        if (! isTimerRunning())
            startTimer (intervalMs);
    }
    else
    {
        stopTimer();
    }
}

bool FrameTicker::isOnScreen() const
{
    return owner.getPeer() != nullptr;
}
