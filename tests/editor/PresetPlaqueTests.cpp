/*
 * Drives a preset plaque built on a real processor and its preset manager, and checks what it
 * shows, offers in its menu and writes to disk. The fixture empties the user preset folder before
 * and after each test, so the list starts with the factory entries at indices 0 to 13 and saved
 * presets come after them. The plaque's mark follows edits only when poll() runs, so tests call it
 * themselves instead of waiting for a timer. Dialogs and messages open as modal components, which
 * the tests fetch from the framework, check, and either answer or leave to the fixture.
 */
#include "editor/DeckTestTools.h"
#include "editor/PresetPlaque.h"
#include "presets/PresetTestTools.h"
#include "presets/UserTrash.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Holds copies of the item fields under test, so the lines stay valid after the temporary menu
// from buildMenu() is gone.
struct MenuLine
{
    int id;
    juce::String text;
    bool enabled, ticked, header, separator;
};

/** The message an alert window shows (the framework keeps it in the window's description). */
juce::String messageOf (const juce::AlertWindow& box)
{
    // Only the first "name. " is cut, so later full stops in the message survive. A description
    // without that prefix gives an empty string.
    return box.getDescription().fromFirstOccurrenceOf (box.getName() + ". ", false, false);
}

std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    // The iterator starts before the first item, so next() must run before getItem(). Submenus
    // would not be entered.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back (
            { item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator });
    }
    return lines;
}

class PresetPlaqueTest : public ::testing::Test
{
protected:
    PresetPlaqueTest()
    {
        DeckTest::ignoreXErrorsAsHostsDo(); // some tests open message boxes
        // The processor is built before this body runs and may already have listed files left on
        // disk. Deleting first and rescanning second leaves the factory presets alone in the list.
        PresetManager::userFolder().deleteRecursively();
        processor.presetManager.rescan();
        plaque = std::make_unique<PresetPlaque> (manager);
        plaque->setSize (214, 50);
    }

    // Deleting the current modal component uncovers the one below it, so the loop ends once none
    // is left.
    ~PresetPlaqueTest() override
    {
        // Message boxes opened by a test go with it.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            delete modal;

        plaque.reset();
        PresetManager::userFolder().deleteRecursively();
    }

    SorvaneAudioProcessor processor;
    // Refers into the processor, which must therefore be declared first.
    PresetManager& manager = processor.presetManager;
    std::unique_ptr<PresetPlaque> plaque;
};
} // namespace

TEST_F (PresetPlaqueTest, ANewInstanceShowsTheFirstFactoryPresetUnedited)
{
    EXPECT_EQ (plaque->getShownName(), "Gold Standard");
    EXPECT_EQ (plaque->getCaption(), "FACTORY  01 / 14");
    EXPECT_FALSE (plaque->showsModifiedMark());
    EXPECT_EQ (plaque->getTitle(), "Presets");
    // The arrows are 20 px wide and inset by 4 px: in a plaque of 214 by 50 the right one starts
    // at 214 - 4 - 20 = 190, and both are 50 - 8 = 42 high.
    EXPECT_EQ (plaque->getPreviousArrow().getBounds(), juce::Rectangle<int> (4, 4, 20, 42));
    EXPECT_EQ (plaque->getNextArrow().getBounds(), juce::Rectangle<int> (190, 4, 20, 42));
}

TEST_F (PresetPlaqueTest, AnEditShowsTheDotAtTheNextPollAndUndoingItRemovesIt)
{
    auto& fuzz = *processor.apvts.getParameter ("fuzz");
    auto& bypass = *processor.apvts.getParameter ("bypass");

    DeckTest::setPlain (bypass, 1.0f); // start/stop is no edit
    plaque->poll();
    EXPECT_FALSE (plaque->showsModifiedMark());

    DeckTest::setPlain (fuzz, 0.5f);
    EXPECT_FALSE (plaque->showsModifiedMark()); // nothing until the timer looks
    plaque->poll();
    EXPECT_TRUE (plaque->showsModifiedMark());
    EXPECT_EQ (plaque->getCaption(), "FACTORY  01 / 14");

    // 0.8 is the value the loaded preset holds. The mark goes because the settings match again, so
    // it reflects a comparison and not a record that something was touched.
    DeckTest::setPlain (fuzz, 0.8f);
    plaque->poll();
    EXPECT_FALSE (plaque->showsModifiedMark());
}

TEST_F (PresetPlaqueTest, CaptionNamesThePlaceOfTheCurrentPreset)
{
    ASSERT_EQ (manager.getEntries().size(), 14u);
    // The caption counts from one in two digits, so index 2 reads "03". It is expected to be right
    // at once, with no poll in between.
    manager.markCurrent (2);
    EXPECT_EQ (plaque->getCaption(), "FACTORY  03 / 14");
    manager.markCurrent (13);
    EXPECT_EQ (plaque->getCaption(), "FACTORY  14 / 14");
    // Index -1 stands for no list entry, so there is no place to number.
    manager.markCurrent (-1);
    EXPECT_EQ (plaque->getCaption(), "UNSAVED");

    // A host program change or a state restore shows at the next poll.
    manager.markCurrent (4);
    plaque->poll();
    EXPECT_EQ (plaque->getShownName(), manager.getEntries()[4].name);
}

TEST_F (PresetPlaqueTest, ArrowsStepThroughTheListWithWrapAround)
{
    // Calls the button's handler directly, so no mouse event or message loop is needed. Going back
    // from index 0 wraps to 13, and the next step forward wraps to 0.
    plaque->getPreviousArrow().onClick();
    EXPECT_EQ (manager.getCurrentIndex(), 13);
    EXPECT_EQ (plaque->getCaption(), "FACTORY  14 / 14");

    plaque->getNextArrow().onClick();
    EXPECT_EQ (manager.getCurrentIndex(), 0);
    EXPECT_EQ (plaque->getShownName(), "Gold Standard");
}

TEST_F (PresetPlaqueTest, MenuListsFactoryAndUserPresetsThenTheActions)
{
    auto lines = linesOf (plaque->buildMenu());
    // Factory header, 14 presets, User header, placeholder, separator and two actions make 20
    // lines. This has to be an assertion because the fixed indices below would otherwise run past
    // the end.
    ASSERT_EQ (lines.size(), 1 + 14 + 1 + 1 + 1 + 2u);

    EXPECT_TRUE (lines[0].header);
    EXPECT_EQ (lines[0].text, "Factory");
    for (int i = 0; i < 14; ++i)
    {
        const auto& line = lines[(size_t) i + 1];
        // Preset ids are the list index plus one, because a menu reports 0 when it is dismissed.
        EXPECT_EQ (line.id, i + 1);
        EXPECT_EQ (line.text, manager.getEntries()[(size_t) i].name);
        EXPECT_TRUE (line.enabled);
        EXPECT_EQ (line.ticked, i == 0);
    }
    EXPECT_TRUE (lines[15].header);
    EXPECT_EQ (lines[15].text, "User");
    EXPECT_EQ (lines[16].id, -1);
    EXPECT_EQ (lines[16].text, "(none saved yet)");
    EXPECT_FALSE (lines[16].enabled);
    EXPECT_TRUE (lines[17].separator);
    EXPECT_EQ (lines[18].id, 10000);
    // The bytes after "As" are not ASCII, so the string has to be built explicitly from UTF-8.
    EXPECT_EQ (lines[18].text, juce::String::fromUTF8 ("Save Preset As\xe2\x80\xa6"));
    EXPECT_EQ (lines[19].id, 10002);
    EXPECT_EQ (lines[19].text, "Show Preset Folder");

    // With a user preset current, it is listed (ticked) and can be deleted.
    ASSERT_TRUE (plaque->saveAs ("My Tone").isEmpty());
    lines = linesOf (plaque->buildMenu());
    // The saved preset takes the placeholder's line and Delete adds one, which makes 21.
    ASSERT_EQ (lines.size(), 1 + 14 + 1 + 1 + 1 + 3u);
    // The user preset follows the 14 factory ones at index 14, hence id 15.
    EXPECT_EQ (lines[16].id, 15);
    EXPECT_EQ (lines[16].text, "My Tone");
    EXPECT_TRUE (lines[16].ticked);
    EXPECT_FALSE (lines[1].ticked);
    EXPECT_EQ (lines[19].id, 10001);
    EXPECT_EQ (lines[19].text, "Delete \"My Tone\"");
    EXPECT_EQ (lines[20].id, 10002);
}

TEST_F (PresetPlaqueTest, MenuChoicesLoadAPresetOrDoNothing)
{
    // Id 3 means index 2, which the caption shows as "03".
    plaque->menuItemChosen (3);
    EXPECT_EQ (manager.getCurrentIndex(), 2);
    EXPECT_EQ (plaque->getCaption(), "FACTORY  03 / 14");

    plaque->menuItemChosen (0); // dismissed
    EXPECT_EQ (manager.getCurrentIndex(), 2);
}

TEST_F (PresetPlaqueTest, SavingMakesTheFileTheCurrentUneditedUserPreset)
{
    EXPECT_EQ (plaque->initialSaveName(), ""); // a factory preset is never offered as the name

    // Moves a value away from the factory preset, so the save has an edit to clear.
    DeckTest::setPlain (*processor.apvts.getParameter ("fuzz"), 0.3f);
    // An empty result means success. The spaces around the name are trimmed before it becomes the
    // file name.
    EXPECT_TRUE (plaque->saveAs ("  My Tone ").isEmpty());

    EXPECT_TRUE (PresetManager::userFolder().getChildFile ("My Tone.ambrel").existsAsFile());
    EXPECT_EQ (plaque->getShownName(), "My Tone");
    EXPECT_EQ (plaque->getCaption(), "USER PRESET");
    EXPECT_FALSE (plaque->showsModifiedMark());
    EXPECT_EQ (plaque->initialSaveName(), "My Tone");
}

TEST_F (PresetPlaqueTest, AFailedSaveSaysWhyInAMessageBox)
{
    // Three spaces trim to nothing. The reason is both returned and shown in a box.
    const auto failure = plaque->saveAs ("   ");
    EXPECT_EQ (failure, "A preset needs a name: type one, then save again.");

    // The cast gives null when nothing is modal and also when something else is, so the assertion
    // below covers both.
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Save Preset");
    EXPECT_EQ (plaque->getCaption(), "FACTORY  01 / 14");
    // The refusal comes before anything touches the disk: not even the folder is created.
    EXPECT_FALSE (PresetManager::userFolder().exists());
}

TEST_F (PresetPlaqueTest, TheSaveDialogTakesTheKeysShowsTheNameToBeSavedAndRefusesAnEmptyOne)
{
    ASSERT_TRUE (plaque->saveAs ("Other").isEmpty());
    // Makes a factory preset current, so that typing "Other" in the last case means replacing a
    // different preset and not saving changes to the one being edited.
    manager.load (0);

    plaque->askToSave();
    auto* dialog = dynamic_cast<PresetPlaque::SaveDialog*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    auto& field = dialog->nameField();

    // Whenever the dialog's window gets the focus, the name field has the keys, not a button.
    EXPECT_EQ (dialog->createKeyboardFocusTraverser()->getDefaultComponent (dialog), &field);

    // A refused character is dropped and named once, in order of first appearance: "///" leaves
    // nothing and lists one slash, while "My Lead: 78/slow" becomes "My Lead 78slow" and lists the
    // colon, then the slash.
    const struct
    {
        const char* typed;
        bool canSave;
        const char* hint;
    } cases[] = {
        { "", false, "Type a name for the preset." },
        { " \t ", false, "Type a name for the preset." },
        { "///", false, "Type a name for the preset.\n\"/\" cannot be part of a name." },
        { " Fine ", true, "Saves the new preset \"Fine\"." },
        { "My Lead: 78/slow", true,
          "Saves the new preset \"My Lead 78slow\".\n\":\" and \"/\" cannot be part of a name." },
        { "A?B*C", true, "Saves the new preset \"ABC\".\n\"?\" and \"*\" cannot be part of a name." },
        { "a#b@c,d", true, "Saves the new preset \"abcd\".\n\"#\", \"@\" and \",\" cannot be part of a name." },
        { "Other", true, "Replaces your preset \"Other\" (asks first)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        field.setText (c.typed);
        // The text editor announces a change through a posted message, so the hint and button are
        // only up to date after the queue has run.
        GuiTestTools::pumpMessages();
        EXPECT_EQ (dialog->getHint(), c.hint);
        EXPECT_EQ (dialog->saveButton().isEnabled(), c.canSave);
    }

    // Return with nothing usable typed saves nothing and keeps the dialog open.
    field.setText ("  ");
    GuiTestTools::pumpMessages();
    // Called through the base class, where keyPressed is public; the virtual call still reaches
    // the dialog's own handling.
    static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    GuiTestTools::pumpMessages();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), dialog);
    // The one file is "Other", saved at the start of the test.
    EXPECT_EQ (PresetManager::userFolder().findChildFiles (juce::File::findFiles, false).size(), 1);

    // The preset being edited is offered under its own name, for saving one's changes.
    delete dialog;
    // The false asks for the user preset of that name, not a factory one.
    manager.load (manager.indexOf ("Other", false));
    plaque->askToSave();
    dialog = dynamic_cast<PresetPlaque::SaveDialog*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->nameField().getText(), "Other");
    EXPECT_EQ (dialog->getHint(), "Saves your changes to \"Other\".");
}

TEST_F (PresetPlaqueTest, SavingOverAnotherUserPresetAsksFirst)
{
    auto& wear = *processor.apvts.getParameter ("wear");
    // This is the name left once the refused characters are gone from "My Lead: 78/slow", so
    // typing that below aims at this same file.
    const auto file = PresetManager::userFolder().getChildFile ("My Lead 78slow.ambrel");
    // Differs from the 0 that "Gold Standard" sets, so replacing the preset from there must change
    // the file's text.
    DeckTest::setPlain (wear, 0.24f);
    ASSERT_TRUE (plaque->saveAs ("My Lead 78slow").isEmpty());
    const auto kept = file.loadFileAsString();
    // Presses a button of the open box, 1 to go ahead or 0 to cancel, and returns its name and
    // message, or an empty string if no box is open. The text is copied first because the box is
    // deleted while the messages are pumped.
    const auto answer = [] (int button)
    {
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (box == nullptr)
            return juce::String();
        const auto question = box->getName() + ": " + messageOf (*box);
        box->exitModalState (button); // the box goes once its callback has run
        GuiTestTools::pumpMessages();
        return question;
    };

    // From "Gold Standard", typed through the dialog: the question comes, and Cancel keeps the file.
    manager.load (0);
    plaque->askToSave();
    auto* dialog = dynamic_cast<PresetPlaque::SaveDialog*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    dialog->nameField().setText ("My Lead: 78/slow");
    // This answers the save dialog itself. Its callback opens the replace question during the
    // pump, where the next call finds it.
    EXPECT_EQ (answer (1), "Save Preset: Name your preset:");
    EXPECT_EQ (answer (0), "Save Preset: Replace \"My Lead 78slow\"?\nYour preset of that name will hold the "
                           "settings you have now.");
    EXPECT_EQ (file.loadFileAsString(), kept);
    EXPECT_EQ (manager.displayName(), "Gold Standard");

    // Replace overwrites it, and it becomes the current preset.
    plaque->saveOrAskToReplace ("My Lead 78slow");
    EXPECT_TRUE (answer (1).contains ("Replace"));
    EXPECT_NE (file.loadFileAsString(), kept);
    EXPECT_EQ (plaque->getShownName(), "My Lead 78slow");
    // Replacing stores the present settings in the file; it does not load the old 0.24 back.
    EXPECT_FLOAT_EQ (DeckTest::getPlain (wear), 0.0f);

    // Saving the preset being edited under its own name asks nothing.
    DeckTest::setPlain (wear, 0.5f);
    plaque->saveOrAskToReplace ("My Lead 78slow");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    // Loading another preset first moves wear away from 0.5, so the value read at the end can only
    // come from the file.
    manager.load (0);
    manager.load (manager.indexOf ("My Lead 78slow", false));
    EXPECT_FLOAT_EQ (DeckTest::getPlain (wear), 0.5f);
}

TEST_F (PresetPlaqueTest, DeletingTheCurrentUserPresetLeavesItsNameUnsavedAndEdited)
{
    ASSERT_TRUE (plaque->saveAs ("My Tone").isEmpty());
    const auto file = PresetManager::userFolder().getChildFile ("My Tone.ambrel");

    // The confirmation asks first; only its Delete button deletes.
    plaque->confirmDelete();
    // confirmDelete() returns with the box still open and unanswered, which is why the file must
    // still exist here.
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete Preset");
    EXPECT_TRUE (file.existsAsFile());

    // Deletes directly, past the box, which stays open until the fixture removes it.
    EXPECT_TRUE (plaque->deleteCurrent());
    EXPECT_FALSE (file.existsAsFile());
    // The settings stay in use under the old name, but no file holds them any more, so they count
    // as unsaved and edited.
    EXPECT_EQ (plaque->getShownName(), "My Tone");
    EXPECT_EQ (plaque->getCaption(), "UNSAVED");
    EXPECT_TRUE (plaque->showsModifiedMark());

    // Nothing left to delete, and no Delete item in the menu.
    EXPECT_FALSE (plaque->deleteCurrent());
    // The Delete item depends on a user preset being current, and now none is.
    for (const auto& line : linesOf (plaque->buildMenu()))
        EXPECT_NE (line.id, 10001);
}

TEST_F (PresetPlaqueTest, APresetThatCannotGoToTheTrashIsKeptAndTheUserIsTold)
{
    ASSERT_TRUE (plaque->saveAs ("My Tone").isEmpty());
    const auto trash = UserTrash::homeTrash();
    trash.deleteRecursively();
    trash.getParentDirectory().createDirectory();
    // A plain file where the trash folder belongs means no folder can be made there, so the move
    // to the trash fails. Its parent must exist for this write to succeed.
    ASSERT_TRUE (trash.replaceWithText ("not a folder"));

    EXPECT_FALSE (plaque->deleteCurrent());

    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete Preset");
    EXPECT_TRUE (messageOf (*box).startsWith ("\"My Tone\" was kept in the preset folder"));
    EXPECT_TRUE (PresetManager::userFolder().getChildFile ("My Tone.ambrel").existsAsFile());
    // After the failed delete the preset is still current and unedited, as if nothing had been
    // tried.
    EXPECT_EQ (plaque->getCaption(), "USER PRESET");
    EXPECT_FALSE (plaque->showsModifiedMark());
    // Frees the path so that a trash folder can be created there again.
    trash.deleteFile();
}

TEST_F (PresetPlaqueTest, SnapshotsOfThePlaque)
{
    DeckTest::writeSnapshot (*plaque, "plaque-new", 3.0f);
    DeckTest::setPlain (*processor.apvts.getParameter ("fuzz"), 0.5f);
    // The probe hands out a reference to the manager's flag. It has to be set before the poll,
    // which is when the plaque picks it up.
    PresetManagerProbe::forceModified (manager) = true; // the edited look, whatever the manager's check says
    plaque->poll();
    // Only the file's existence is checked; the picture is not compared with anything here.
    EXPECT_TRUE (DeckTest::writeSnapshot (*plaque, "plaque-edited", 3.0f).existsAsFile());
}
