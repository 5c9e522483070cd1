#pragma once

#include "editor/FolderOpener.h"
#include "editor/FrameTicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PresetManager;

/** The deck's preset display: a chrome-framed window with the current preset's name in gold, its
    place in the list ("FACTORY  03 / 14", "USER PRESET" or "UNSAVED"), an amber dot once it has been
    edited, and arrows at both ends that step through the list. A click opens the preset menu with
    Save, Delete and Show Preset Folder. The plaque holds no preset data: it asks the preset manager
    and polls it for changes made elsewhere (host program changes, state restores, edits). */
class PresetPlaque : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** A gold triangle that steps to the previous or next preset. */
    class Arrow : public juce::Button
    {
    public:
        explicit Arrow (bool pointsLeft);
        ~Arrow() override;

        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

        const bool left;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Arrow)
    };

    /** The "Save Preset" dialog: the name field, which has the keyboard as soon as the dialog
        shows, a line under it that tells the name the preset will get and what saving does, and
        a Save button that is enabled only for a name that can be saved. */
    class SaveDialog : public juce::AlertWindow
    {
    public:
        SaveDialog (PresetManager& presetManager, const juce::String& initialName, juce::Component* anchor);
        ~SaveDialog() override;

        juce::TextEditor& nameField() const;
        juce::Button& saveButton() const;
        juce::String getHint() const { return hint.getText(); }

        /** Makes the name field the dialog's keyboard focus, whenever its window gets the focus. */
        void takeKeyboard();

        /** What the dialog says under the name field while `typedName` is typed. */
        juce::String hintFor (const juce::String& typedName) const;

    private:
        void update();

        PresetManager& manager;
        juce::Label hint;
        juce::Button* save = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveDialog)
    };

    /** Menu item ids: presets are their entry index + 1, the actions follow. */
    enum MenuId
    {
        noUserPresetsId = -1,
        saveId = 10000,
        deleteId = 10001,
        showFolderId = 10002
    };

    static constexpr int pollIntervalMs = 125;

    explicit PresetPlaque (PresetManager& presetManager);
    ~PresetPlaque() override;

    /** Reads the manager's state into the cache and repaints. */
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** Rescans the preset folder and opens the preset menu below the plaque. */
    void showMenu();
    /** The "Save Preset" dialog; on Save the current parameters are saved under the typed name,
        after asking when that would replace another user preset. */
    void askToSave();
    /** Saves under `typedName`, asking first whether to replace another user preset of that name.
        The preset that is current may be saved over without a question: that is saving one's
        changes, and the dialog offers its name for just that. */
    void saveOrAskToReplace (const juce::String& typedName);
    /** Asks whether to move the current user preset to the trash. */
    void confirmDelete();

    /** The menu as showMenu opens it (without rescanning). */
    juce::PopupMenu buildMenu() const;
    /** Acts on a menu result (0 = dismissed), then refreshes. */
    void menuItemChosen (int result);
    /** The name the save dialog starts with: the current user preset's, empty for a factory one. */
    juce::String initialSaveName() const;
    /** Saves the current parameters as a user preset named after `typedName`. On failure tells the
        user in a message box and returns its text; returns an empty string on success. */
    juce::String saveAs (const juce::String& typedName);
    /** Moves the current user preset to the trash; the parameters stay. When the file cannot be
        moved there it is kept, and a message box says why. */
    bool deleteCurrent();

    /** One poll: refreshes when the manager's current preset, its name or its edited state changed. */
    void poll();

    juce::String getCaption() const;
    juce::String getShownName() const { return cachedName; }
    bool showsModifiedMark() const noexcept { return cachedModified; }
    bool isCurrentUserPreset() const;

    Arrow& getPreviousArrow() noexcept { return prevArrow; }
    Arrow& getNextArrow() noexcept { return nextArrow; }

    juce::Colour accentColour { 0xffd8b25a };

private:
    juce::Rectangle<float> textArea() const;
    /** The component the dialogs are centred on. */
    juce::Component* dialogAnchor();

    PresetManager& manager;
    Arrow prevArrow { true };
    Arrow nextArrow { false };

    juce::String cachedName;
    int cachedIndex = -2; // never a real index, so the first poll refreshes
    bool cachedModified = false;
    bool hovering = false;
    FrameTicker polling { *this, pollIntervalMs, [this] { poll(); } };
    FolderOpener folderOpener { *this, "Show Preset Folder", "Your presets are in this folder:" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPlaque)
};
