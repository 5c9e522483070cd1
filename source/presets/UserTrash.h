#pragma once

#include <juce_core/juce_core.h>

/** Moves files to the user's trash so that a file manager can put them back.

    On Linux and the BSDs this is the freedesktop.org trash in the home folder
    ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash), created when it is missing: the file goes
    into its files/ folder under a name no other trashed file has, and its info/ folder gets a
    ".trashinfo" entry with the original path and the deletion date, which is what lets a file
    manager restore it. Elsewhere the framework's own trash is used.

    Nothing here ever deletes a file: when the move cannot be made the file stays where it was. */
namespace UserTrash
{
/** Moves `file` to the trash. A file that no longer exists counts as moved. On failure the file is
    where it was, and the result's message says why, in words for the user. */
juce::Result moveToTrash (const juce::File& file);

/** The trash folder that moveToTrash() uses (on Linux and the BSDs; not created here). */
juce::File homeTrash();
} // namespace UserTrash
