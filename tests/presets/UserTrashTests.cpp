/*
 * Moves real files to the Trash and reads back what landed on disk: contents, folder modes and the
 * .trashinfo text. The fixture points XDG_DATA_HOME at a folder below the test home that does not
 * exist yet, so the first move in a test has to build the Trash itself. The tests throw away files
 * made in a separate work folder, then compare the "files" and "info" folders, which must stay in
 * step by name. The environment variable is shared by the whole process, so it is put back after
 * each test.
 */
#include "presets/UserTrash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
/** A private data home for the trash, set as XDG_DATA_HOME while the test runs, and a folder of
    files to throw away. */
class UserTrashTest : public ::testing::Test
{
protected:
    // The old value is read before setenv replaces it, as the pointer from getenv may not survive
    // that call; the juce::String keeps a copy.
    void SetUp() override
    {
        const auto* saved = std::getenv ("XDG_DATA_HOME");
        savedDataHome = saved != nullptr ? juce::String (saved) : juce::String();
        // An unset variable and an empty one both leave savedDataHome empty, so this flag tells
        // TearDown which of the two to restore.
        hadDataHome = saved != nullptr;
        // Leftovers of a run that was cut short would break tests that expect no Trash at the
        // start.
        root.deleteRecursively();
        setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (hadDataHome)
            setenv ("XDG_DATA_HOME", savedDataHome.toRawUTF8(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
        root.deleteRecursively();
    }

    // Creates the parent folder on demand, since SetUp has just removed everything below root. The
    // same name can be made again once the earlier file has moved to the Trash.
    juce::File make (const juce::String& name, const juce::String& text)
    {
        const auto file = work.getChildFile (name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // Sorted because a folder is listed in no fixed order. The sort is by character, so
    // "Tone.2.ambrel" comes before "Tone.ambrel": '2' sorts ahead of 'a'.
    static juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // The mask drops the file type bits and keeps the permissions. A folder that cannot be read
    // gives -1, which matches no mode, so a missing folder fails the comparison.
    static int modeOf (const juce::File& folder)
    {
        struct stat info;
        return stat (folder.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int> (info.st_mode & 0777) : -1;
    }

    // Inside the test binary's private home, so that parallel test runs never share it.
    const juce::File root = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("trash-test");
    // Members are initialised in the order they are declared, so root must stay above dataHome and
    // work, and dataHome above trash.
    const juce::File dataHome = root.getChildFile ("fresh profile/.local/share");
    const juce::File work = root.getChildFile ("work");
    const juce::File trash = dataHome.getChildFile ("Trash");
    juce::String savedDataHome;
    bool hadDataHome = false;
};
} // namespace

TEST_F (UserTrashTest, MakesTheTrashAndLeavesAnEntryThatRestoresTheFile)
{
    // Guards the point of the test: the parents of the Trash are missing too, so the move has to
    // create the whole chain.
    ASSERT_FALSE (dataHome.exists());
    // The name covers three kinds of escaping: a letter of two UTF-8 bytes (%C3%B6), spaces (%20)
    // and the percent sign itself (%25).
    const auto file = make (juce::String::fromUTF8 ("M\xc3\xb6n 100% Lead.ambrel"), "the preset");
    const auto before = juce::Time::getCurrentTime();

    ASSERT_TRUE (UserTrash::moveToTrash (file).wasOk());

    EXPECT_EQ (UserTrash::homeTrash(), trash);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trash.getChildFile ("files").getChildFile (file.getFileName()).loadFileAsString(), "the preset");
    for (const auto* folder : { "", "files", "info" })
        EXPECT_EQ (modeOf (trash.getChildFile (folder)), 0700) << folder;

    // The original path, its bytes escaped as in a URL, and the local time of the deletion.
    const auto lines = juce::StringArray::fromLines (
        trash.getChildFile ("info").getChildFile (file.getFileName() + ".trashinfo").loadFileAsString());
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], "[Trash Info]");
    // Slashes stay as they are. For the folder part only spaces are escaped here, so the test home
    // must hold no other character that needs it.
    EXPECT_EQ (lines[1], "Path=" + work.getFullPathName().replace (" ", "%20") + "/M%C3%B6n%20100%25%20Lead.ambrel");
    ASSERT_TRUE (lines[2].startsWith ("DeletionDate="));
    const auto date = lines[2].fromFirstOccurrenceOf ("=", false, false);
    // "YYYY-MM-DDThh:mm:ss" is 19 characters, with no fraction and no time zone.
    EXPECT_EQ (date.length(), 19) << date;
    EXPECT_EQ (date.retainCharacters ("-T:"), "--T::") << date;
    // juce::Time counts months from 0, hence the - 1, and takes the fields as local time. The end
    // index of substring is exclusive.
    const auto stamp = juce::Time (date.substring (0, 4).getIntValue(), date.substring (5, 7).getIntValue() - 1,
                                   date.substring (8, 10).getIntValue(), date.substring (11, 13).getIntValue(),
                                   date.substring (14, 16).getIntValue(), date.substring (17, 19).getIntValue());
    // The stamp has whole seconds only and can lie just before the start time, so the distance is
    // compared without its sign.
    EXPECT_LE (std::abs ((stamp - before).inSeconds()), 5.0) << date;
}

TEST_F (UserTrashTest, ClashingNamesGetNamesOfTheirOwn)
{
    for (const auto* text : { "first", "second", "third" })
        ASSERT_TRUE (UserTrash::moveToTrash (make ("Tone.ambrel", text)).wasOk()) << text;
    // An entry left without its file still holds its name.
    trash.getChildFile ("info/Tone.4.ambrel.trashinfo").replaceWithText ("[Trash Info]\n");
    // Number 4 is taken in "info" though "files" has no such file, so the fourth file becomes
    // number 5 in both folders.
    ASSERT_TRUE (UserTrash::moveToTrash (make ("Tone.ambrel", "fourth")).wasOk());

    EXPECT_EQ (namesIn (trash.getChildFile ("files")),
               juce::StringArray ({ "Tone.2.ambrel", "Tone.3.ambrel", "Tone.5.ambrel", "Tone.ambrel" }));
    EXPECT_EQ (namesIn (trash.getChildFile ("info")),
               juce::StringArray ({ "Tone.2.ambrel.trashinfo", "Tone.3.ambrel.trashinfo", "Tone.4.ambrel.trashinfo",
                                    "Tone.5.ambrel.trashinfo", "Tone.ambrel.trashinfo" }));
    // The clash must not overwrite: the first file keeps its plain name and its contents.
    EXPECT_EQ (trash.getChildFile ("files/Tone.ambrel").loadFileAsString(), "first");
    EXPECT_EQ (trash.getChildFile ("files/Tone.5.ambrel").loadFileAsString(), "fourth");
}

TEST_F (UserTrashTest, AFileThatCannotGoToTheTrashStaysWhereItIs)
{
    const auto file = make ("Keep.ambrel", "kept");

    // The trash, or one of its folders, is a plain file: nothing can be put there.
    for (const auto* blocked : { "Trash", "Trash/files", "Trash/info" })
    {
        SCOPED_TRACE (blocked);
        // Clears the previous obstacle, as each round needs exactly one. For "Trash/files",
        // create() makes Trash a real folder and only "files" a plain file.
        dataHome.deleteRecursively();
        dataHome.getChildFile (blocked).create();

        const auto result = UserTrash::moveToTrash (file);

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), "The Trash folder " + trash.getFullPathName() + " could not be created.");
        // A failed move must leave the original whole, not half moved or emptied.
        EXPECT_EQ (file.loadFileAsString(), "kept");
    }

    // A file already gone is nothing to keep.
    EXPECT_TRUE (UserTrash::moveToTrash (work.getChildFile ("Never There.ambrel")).wasOk());
}

TEST_F (UserTrashTest, FollowsXdgDataHomeOnlyWhenItIsAnAbsolutePath)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The variable is changed between calls in one process, so homeTrash() has to read it each
    // time and not remember its first answer.
    for (const char* ignored : { "relative/share", "" })
    {
        setenv ("XDG_DATA_HOME", ignored, 1);
        EXPECT_EQ (UserTrash::homeTrash(), home.getChildFile (".local/share/Trash")) << ignored;
    }
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (UserTrash::homeTrash(), home.getChildFile (".local/share/Trash"));
}
