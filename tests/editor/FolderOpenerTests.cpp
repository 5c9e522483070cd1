#include "editor/DeckTestTools.h"
#include "editor/FolderOpener.h"
#include "editor/GuiTestTools.h"
#include "editor/PresetPlaque.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** PATH set to a folder of fake programs for the fixture's lifetime, so that what "Show Preset
    Folder" starts can be replaced, or left missing. */
class FolderOpenerTest : public ::testing::Test
{
protected:
    FolderOpenerTest()
    {
        DeckTest::ignoreXErrorsAsHostsDo(); // the tests open message boxes
        scratch.createDirectory();
        programs.createDirectory();
        setenv ("PATH", programs.getFullPathName().toRawUTF8(), 1);
    }

    ~FolderOpenerTest() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            delete modal;

        setenv ("PATH", savedPath.toRawUTF8(), 1);
        scratch.deleteRecursively();
    }

    /** An xdg-open that writes each of its arguments on a line of its own into `record`, then ends
        with `exitCode`. */
    void fakeXdgOpen (int exitCode) const
    {
        const auto script = programs.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.getFullPathName() + "'\nexit "
                                    + juce::String (exitCode) + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
    }

    static juce::AlertWindow* shownBox()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    /** Turns the message loop until the opener stops watching (at most a few seconds). */
    static void waitForTheWatch (const FolderOpener& opener)
    {
        for (int i = 0; i < 100 && opener.isWatching(); ++i)
            GuiTestTools::pumpFor (50);
    }

    const juce::String savedPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // One folder per test: the test command runs these tests in parallel processes, and a name that
    // is merely unused when asked for can be taken by a sibling a moment later.
    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("ambrel-folder-opener-" + juce::Uuid().toString());
    const juce::File programs = scratch.getChildFile ("fake-programs");
    const juce::File record = scratch.getChildFile ("xdg-open-arguments.txt");
    juce::Component anchor;
};
} // namespace

// Without xdg-open nothing can show the folder: the plaque says where the presets are, in a field
// whose text can be copied.
TEST_F (FolderOpenerTest, WithoutAFileManagerThePlaqueShowsThePresetFolderPath)
{
    PresetManager::userFolder().deleteRecursively();
    SorvaneAudioProcessor processor;
    PresetPlaque plaque (processor.presetManager);

    plaque.menuItemChosen (PresetPlaque::showFolderId);

    auto* box = shownBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Show Preset Folder");
    EXPECT_EQ (box->getTextEditorContents ("path"), PresetManager::userFolder().getFullPathName());
    EXPECT_TRUE (PresetManager::userFolder().isDirectory());
    PresetManager::userFolder().deleteRecursively();
}

// xdg-open gets the path as its one argument, exactly as it is, whatever characters it holds: no
// shell reads it. When it succeeds nothing more is shown.
TEST_F (FolderOpenerTest, XdgOpenGetsThePathAsItIs)
{
    const auto folder = scratch.getChildFile ("ambrel presets \"quoted\" $(touch pwned) `x` 'a'; b");
    folder.createDirectory();
    fakeXdgOpen (0);

    FolderOpener opener (anchor, "Show Folder", "It is here:");
    opener.open (folder);
    EXPECT_TRUE (opener.isWatching());
    waitForTheWatch (opener);

    EXPECT_FALSE (opener.isWatching());
    EXPECT_EQ (record.loadFileAsString(), folder.getFullPathName() + "\n");
    EXPECT_EQ (shownBox(), nullptr);
    folder.deleteRecursively();
}

// An xdg-open that finds no file manager ends with an error: then the path is shown.
TEST_F (FolderOpenerTest, AFailingXdgOpenShowsThePath)
{
    const auto folder = scratch.getChildFile ("ambrel-folder");
    folder.createDirectory();
    fakeXdgOpen (3);

    FolderOpener opener (anchor, "Show Folder", "It is here:");
    opener.open (folder);
    EXPECT_EQ (shownBox(), nullptr);
    waitForTheWatch (opener);

    auto* box = shownBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTextEditorContents ("path"), folder.getFullPathName());
    folder.deleteRecursively();
}
