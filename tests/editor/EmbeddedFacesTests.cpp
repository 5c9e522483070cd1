#include "editor/GuiTestTools.h"

#include <gtest/gtest.h>

namespace
{
/** Runs this program's snapshot of the editor at its defaults in a child process, with `environment`
    added to this one's, writing into `folder`; returns the picture. */
juce::Image editorSnapshotOfChild (const juce::StringArray& environment, const juce::File& folder)
{
    folder.deleteRecursively();

    juce::StringArray command { "env", "AMBREL_SNAPSHOT_DIR=" + folder.getFullPathName() };
    command.addArray (environment);
    command.add (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    command.add ("--gtest_filter=EditorTest.SnapshotAtTheDefaults");

    juce::ChildProcess child;
    if (! child.start (command))
    {
        ADD_FAILURE() << "could not start " << command.joinIntoString (" ");
        return {};
    }
    const auto output = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    return juce::ImageFileFormat::loadFrom (folder.getChildFile ("editor-default.png"));
}
} // namespace

TEST (EmbeddedFaces, TheEditorLooksTheSameWithTheSystemFontsHidden)
{
    // The framework does not ask fontconfig for fonts: it scans the folders that /etc/fonts/fonts.conf
    // names, or those in JUCE_FONT_PATH instead. An empty folder there hides every installed font;
    // the empty FONTCONFIG_FILE hides them from anything that does ask fontconfig.
    const auto scratch = juce::File::createTempFile ("fonts");
    const auto noFonts = scratch.getChildFile ("none");
    const auto emptyConfig = scratch.getChildFile ("fonts.conf");
    ASSERT_TRUE (noFonts.createDirectory());
    ASSERT_TRUE (emptyConfig.replaceWithText ("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n"));

    const auto installed = editorSnapshotOfChild ({}, GuiTestTools::snapshotFolder().getChildFile ("fonts-installed"));
    const auto hidden = editorSnapshotOfChild (
        { "JUCE_FONT_PATH=" + noFonts.getFullPathName(), "FONTCONFIG_FILE=" + emptyConfig.getFullPathName() },
        GuiTestTools::snapshotFolder().getChildFile ("fonts-hidden"));
    scratch.deleteRecursively();

    ASSERT_TRUE (installed.isValid());
    ASSERT_TRUE (hidden.isValid());
    ASSERT_EQ (hidden.getBounds(), installed.getBounds());

    int differing = 0;
    for (int y = 0; y < installed.getHeight(); ++y)
        for (int x = 0; x < installed.getWidth(); ++x)
            differing += installed.getPixelAt (x, y) != hidden.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}
