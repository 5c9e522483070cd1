#pragma once

#include "editor/FrameTicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows a folder in the desktop's file manager and, when that fails, tells the user where the
    folder is, in a message box whose path can be selected and copied.

    On Linux it starts xdg-open itself, with the path as its one argument: no shell comes between
    them, so no character of the path is ever read as part of a command. (The framework's own way
    hands the path to `sh -c` and, when xdg-open is missing, tries a list of web browsers; either
    way it cannot tell whether anything opened.) A missing xdg-open fails at once; one that ends
    with an error within `watchMs` fails then, and one still running by then is taken to have
    opened the folder. The watch ticks on the owner's screen frames. Message thread only. */
class FolderOpener
{
public:
    /** `title` heads the message box; `whereText` leads up to the path ("Your presets are in:"). */
    FolderOpener (juce::Component& owner, juce::String title, juce::String whereText);

    /** Opens `folder`, which must exist. */
    void open (const juce::File& folder);

    /** Whether a started xdg-open is still being watched for a failure. */
    bool isWatching() const noexcept { return watch.isRunning(); }

    static constexpr int watchMs = 10000;
    static constexpr int pollMs = 100;

private:
    void poll();
    void tellThePath (const juce::String& reason);

    juce::Component& owner;
    const juce::String title, whereText;
    juce::File folder;
    juce::ChildProcess opener;
    double watchEndsMs = 0.0;
    FrameTicker watch { owner, pollMs, [this] { poll(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderOpener)
};
