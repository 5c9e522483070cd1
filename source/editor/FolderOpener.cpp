/*
 * Starts the desktop's file manager through a child process and falls back to a message box when
 * that fails. On Linux and BSD, open returns as soon as the process has started, and the ticker
 * then calls poll until the process ends or the deadline passes. A missing program, a failed start
 * and a non-zero exit code all lead to tellThePath. Other platforms hand the folder to the
 * framework and report nothing.
 */
#include "editor/FolderOpener.h"

#if JUCE_LINUX || JUCE_BSD
#include <unistd.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
/** The program of that name in an absolute folder of PATH, as the shell would find it; relative
    entries (the current folder) are passed over. */
juce::File findOnPath (const juce::String& program)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (program);
        // Folders can carry the execute permission too, so access alone would not do.
        if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}
#endif
} // namespace

FolderOpener::FolderOpener (juce::Component& ownerToAnchor, juce::String dialogTitle, juce::String leadText)
    : owner (ownerToAnchor), title (std::move (dialogTitle)), whereText (std::move (leadText))
{
}

void FolderOpener::open (const juce::File& folderToShow)
{
    // Kept as a member because poll may need the path long after this call has returned.
    folder = folderToShow;

#if JUCE_LINUX || JUCE_BSD
    const auto xdgOpen = findOnPath ("xdg-open");
    if (xdgOpen == juce::File())
    {
        tellThePath ("No file manager could be asked to open it: xdg-open (from the package xdg-utils) is "
                     "not installed.");
        return;
    }

    if (! opener.start (juce::StringArray { xdgOpen.getFullPathName(), folder.getFullPathName() }, 0))
    {
        tellThePath ("xdg-open could not be started.");
        return;
    }

    watchEndsMs = juce::Time::getMillisecondCounterHiRes() + watchMs;
    watch.start();
#else
    folder.revealToUser();
#endif
}

void FolderOpener::poll()
{
    if (opener.isRunning())
    {
        // Still running after 10000 ms counts as success: the watch ends without a message and the
        // process is left alone.
        if (juce::Time::getMillisecondCounterHiRes() >= watchEndsMs)
            watch.stop();
        return;
    }

    watch.stop();
    if (const auto code = opener.getExitCode(); code != 0)
        tellThePath ("No file manager opened it (xdg-open ended with error " + juce::String (code) + ").");
}

void FolderOpener::tellThePath (const juce::String& reason)
{
    auto* box = new juce::AlertWindow (title, reason + "\n\n" + whereText, juce::MessageBoxIconType::InfoIcon,
                                       owner.getTopLevelComponent());

    // A text field, so that the path can be selected and copied.
    box->addTextEditor ("path", folder.getFullPathName());
    if (auto* path = box->getTextEditor ("path"))
    {
        path->setReadOnly (true);
        path->setCaretVisible (false);
    }
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    // The last argument makes the box delete itself when dismissed, so nothing here holds the
    // pointer.
    box->enterModalState (true, nullptr, true);
}
