/*
 * Draws the strip that shows the current preset and turns clicks on it into calls to the preset
 * manager. The manager holds the state; the plaque keeps a small copy, which a timed poll compares
 * with the manager to decide when to repaint. A press opens a menu whose result arrives
 * asynchronously and loads a preset, opens the folder, or starts a save or a delete. Those two ask
 * their questions in modal boxes, so their later steps run in callbacks that first check that the
 * plaque still exists, and an attempted save or delete ends with a refresh.
 */
#include "editor/PresetPlaque.h"

#include "editor/PedalLookAndFeel.h"
#include "presets/PresetManager.h"

namespace
{

// Together with the 4 px inset in resized() this gives textInset (4 + 20 = 24), so a change here
// needs one there too.
constexpr float arrowWidth = 20.0f;
constexpr float textInset = 24.0f; // the text area starts after the left arrow
constexpr float squeezeLimit = 0.72f;
// Room kept to the right of the name for the dot, which paint() draws from 3 to 8 px after the
// name.
constexpr float modifiedGap = 9.0f;

const juce::String saveTitle { "Save Preset" };

} // namespace

//==============================================================================
PresetPlaque::Arrow::Arrow (bool pointsLeft) : juce::Button (pointsLeft ? "Previous" : "Next"), left (pointsLeft) {}

PresetPlaque::Arrow::~Arrow() = default;

// cx and cy are the top left corner of an 8 x 10 px box centred in the button. At a width of 20,
// cx is 6: the left triangle spans x 7.5 to 15.5 and the right one 4.5 to 12.5.
void PresetPlaque::Arrow::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Each triangle sits 1.5 px off its button's centre, towards the middle of the plaque.
    const auto cx = ((float) getWidth() - 8.0f) / 2.0f;
    // The shadow, the gradient and the triangle all hang on cy, so a pressed arrow moves down as
    // one piece.
    const auto cy = ((float) getHeight() - 10.0f) / 2.0f + (down ? 0.6f : 0.0f);

    juce::Path triangle;
    if (left)
        triangle.addTriangle (cx + 9.5f, cy, cx + 9.5f, cy + 10.0f, cx + 1.5f, cy + 5.0f);
    else
        triangle.addTriangle (cx - 1.5f, cy, cx - 1.5f, cy + 10.0f, cx + 6.5f, cy + 5.0f);

    // The cast selects the 0 to 255 overload of withAlpha, where 0x99 is 60 %; a plain int would
    // be ambiguous with the float one. The shadow goes first, so that only its lowest pixel row
    // shows under the triangle.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.fillPath (triangle, juce::AffineTransform::translation (0.0f, 1.0f));

    g.setGradientFill (juce::ColourGradient (highlighted ? PlaqueColours::arrowTopHover : PlaqueColours::arrowTop, 0.0f,
                                             cy, PlaqueColours::arrowBottom, 0.0f, cy + 10.0f, false));
    g.fillPath (triangle);
}

//==============================================================================
PresetPlaque::PresetPlaque (PresetManager& presetManager) : manager (presetManager)
{
    setTitle ("Presets");
    setTooltip ("Click for the preset list, Save and Delete");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    prevArrow.setTooltip ("Previous preset");
    nextArrow.setTooltip ("Next preset");
    for (auto* arrow : { &prevArrow, &nextArrow })
    {
        arrow->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (arrow);
    }

    // Refreshing right after the step shows the new preset at once instead of at the next poll.
    prevArrow.onClick = [this]
    {
        manager.step (-1);
        refresh();
    };
    nextArrow.onClick = [this]
    {
        manager.step (1);
        refresh();
    };

    // Fills the cache before polling starts, so that a poll repaints only for a real change.
    refresh();
    polling.start();
}

PresetPlaque::~PresetPlaque() = default;

void PresetPlaque::refresh()
{
    // paint() takes only the edited state from this cache and asks the manager for the name and
    // caption. The cached index and name are what poll() compares against, so all three must be
    // stored together.
    cachedModified = manager.isModified();
    cachedIndex = manager.getCurrentIndex();
    cachedName = manager.displayName();
    repaint();
}

void PresetPlaque::poll()
{
    // Each of the three can change alone: an edit leaves the index and name as they were, for
    // example. With no difference nothing is repainted, which matters at a 125 ms interval.
    if (manager.isModified() != cachedModified || manager.getCurrentIndex() != cachedIndex
        || manager.displayName() != cachedName)
        refresh();
}

bool PresetPlaque::isCurrentUserPreset() const
{
    return manager.currentIsUserPreset();
}

juce::String PresetPlaque::getCaption() const
{
    // A negative index means that no list entry is current, so this test comes before the ones
    // that rely on an entry.
    if (manager.getCurrentIndex() < 0)
        return "UNSAVED";

    if (isCurrentUserPreset())
        return "USER PRESET";

    // The index counts from 0 and the caption from 1: index 2 of 14 gives "FACTORY  03 / 14".
    // Numbers with more than two digits are not cut.
    return "FACTORY  " + juce::String (manager.getCurrentIndex() + 1).paddedLeft ('0', 2) + " / "
           + juce::String (manager.getNumFactory());
}

//==============================================================================
void PresetPlaque::resized()
{
    // The clamps keep the sizes from going negative while the plaque is smaller than its 4 px
    // borders.
    auto inner = juce::Rectangle<float> (4.0f, 4.0f, juce::jmax ((float) getWidth() - 8.0f, 0.0f),
                                         juce::jmax ((float) getHeight() - 8.0f, 0.0f));
    // The left arrow takes its share first and the right one gets at most what remains: a plaque
    // 38 px wide leaves 30 px inside, so they get 20 and 10.
    prevArrow.setBounds (inner.removeFromLeft (juce::jmin (inner.getWidth(), arrowWidth)).toNearestInt());
    nextArrow.setBounds (inner.removeFromRight (juce::jmin (inner.getWidth(), arrowWidth)).toNearestInt());
}

juce::Rectangle<float> PresetPlaque::textArea() const
{
    return { textInset, 4.0f, juce::jmax ((float) getWidth() - 2.0f * textInset, 0.0f), (float) getHeight() - 8.0f };
}

void PresetPlaque::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (PlaqueColours::shadow);
    // Reaches one pixel further right and down than the bezel drawn over it, so just that edge
    // stays visible.
    g.fillRoundedRectangle (2.0f, 3.0f, w - 2.0f, h - 2.0f, 5.0f);

    const juce::Rectangle<float> bezel (1.0f, 1.0f, w - 2.0f, h - 2.0f);
    g.setGradientFill (PedalDraw::chromeGradient (bezel));
    g.fillRoundedRectangle (bezel, 5.0f);
    g.setColour (PlaqueColours::bezelOutline);
    g.drawRoundedRectangle (bezel, 5.0f, 1.0f);

    const juce::Rectangle<float> window (4.0f, 4.0f, w - 8.0f, h - 8.0f);
    g.setGradientFill (juce::ColourGradient (PlaqueColours::windowTop, 0.0f, window.getY(), PlaqueColours::windowBottom,
                                             0.0f, window.getBottom(), false));
    g.fillRoundedRectangle (window, 3.0f);

    // Moving onto an arrow ends the hover, because the arrows are child components and the plaque
    // then gets mouseExit. The tint therefore covers just the text area.
    if (hovering)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.fillRoundedRectangle (textArea(), 3.0f);
    }

    g.setColour (accentColour.withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (7.0f, 7.0f, juce::jmax (w - 14.0f, 0.0f), juce::jmax (h - 14.0f, 0.0f), 2.0f, 0.7f);

    const auto tw = juce::jmax (w - 2.0f * textInset, 0.0f);
    // The caption gets its height before the name does. At h = 44 there are 28 px: 10 for the
    // caption and 18 for the name. At h = 20 the caption takes all 4 and the name gets none.
    const auto available = juce::jmax (h - 16.0f, 0.0f);
    const auto ch = juce::jmin (available, 10.0f);
    const auto nh = available - ch;
    const auto gap = cachedModified ? modifiedGap : 0.0f;

    // The name is squeezed to fit, down to 72 % of its width; the framework cuts what is left over.
    const auto name = manager.displayName();
    auto font = PedalFonts::sans (15.0f, "Bold").withExtraKerningFactor (0.03f);
    const auto textWidth = PedalFonts::stringWidth (font, name);
    // With tw = 152 and the dot showing, the name may take 143 px. A text of 160 px is scaled to
    // about 0.89; one of 220 px would need 0.65 and stops at the limit of 0.72.
    const auto nw = juce::jmin (textWidth, tw - gap);
    // The second test prevents a division by zero: for an empty name, nw is negative when the
    // plaque is too narrow even for the gap.
    if (textWidth > nw && textWidth > 0.0f)
        font = font.withHorizontalScale (juce::jmax (nw / textWidth, squeezeLimit));

    // Name and dot are centred together.
    const juce::Rectangle<float> nameBox (textInset + (tw - nw - gap) / 2.0f, 8.0f, juce::jmax (nw, 0.0f), nh);
    PedalDraw::gradientText (g, name, font, nameBox, juce::Justification::centred, PlaqueColours::nameTop,
                             PlaqueColours::nameMiddle, PlaqueColours::nameBottom);

    if (cachedModified)
    {
        // The centre lies 5.5 px after the name and 3 px above the middle of its box. The 9 px
        // glow is drawn first, so the 5 px dot stays crisp on top.
        const juce::Point<float> dot (nameBox.getX() + nw + 5.5f, 8.0f + nh / 2.0f - 3.0f);
        g.setColour (PlaqueColours::modifiedGlow);
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (dot));
        g.setColour (PlaqueColours::modifiedDot);
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (dot));
    }

    g.setColour (accentColour.withAlpha ((juce::uint8) 0x99));
    g.setFont (PedalFonts::sans (8.0f, "Bold").withExtraKerningFactor (0.22f));
    // The caption box ends 8 px above the bottom edge and starts where the name box ends, as nh +
    // ch fills the height between the two margins.
    g.drawText (getCaption(), juce::Rectangle<float> (textInset, h - 8.0f - ch, tw, ch), juce::Justification::centred,
                false);
}

void PresetPlaque::mouseEnter (const juce::MouseEvent&)
{
    hovering = true;
    repaint();
}

void PresetPlaque::mouseExit (const juce::MouseEvent&)
{
    hovering = false;
    repaint();
}

void PresetPlaque::mouseDown (const juce::MouseEvent&)
{
    showMenu();
}

//==============================================================================
juce::PopupMenu PresetPlaque::buildMenu() const
{
    juce::PopupMenu menu;
    // Entries are taken to be ordered with the factory presets first and the user presets after
    // them. The smaller count keeps the loop within the list should it hold fewer entries than the
    // factory number.
    const auto numFactory = juce::jmin ((size_t) manager.getNumFactory(), manager.getEntries().size());

    // An id is the entry index + 1, because a menu returns 0 when it is dismissed. With 14 factory
    // presets these are ids 1 to 14, and the first user preset gets 15.
    menu.addSectionHeader ("Factory");
    for (size_t i = 0; i < numFactory; ++i)
        menu.addItem ((int) i + 1, manager.getEntries()[i].name, true, (int) i == manager.getCurrentIndex());

    menu.addSectionHeader ("User");
    if (manager.getEntries().size() <= numFactory)
        menu.addItem (noUserPresetsId, "(none saved yet)", false, false);

    for (auto i = numFactory; i < manager.getEntries().size(); ++i)
        menu.addItem ((int) i + 1, manager.getEntries()[i].name, true, (int) i == manager.getCurrentIndex());

    menu.addSeparator();
    // The literal holds non-ASCII bytes, which juce::String accepts only through fromUTF8.
    menu.addItem (saveId, juce::String::fromUTF8 ("Save Preset As\xe2\x80\xa6"));
    if (isCurrentUserPreset())
        menu.addItem (deleteId, "Delete \"" + manager.displayName() + "\"");
    menu.addItem (showFolderId, "Show Preset Folder");
    return menu;
}

void PresetPlaque::showMenu()
{
    // Comes before buildMenu(), which reads the entries and turns their positions into ids.
    manager.rescan();

    // The menu does not block, so the plaque may be deleted while it is open; the pointer then
    // becomes null and the result is dropped.
    juce::Component::SafePointer<PresetPlaque> safeThis (this);
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                               [safeThis] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->menuItemChosen (result);
                               });
}

void PresetPlaque::menuItemChosen (int result)
{
    // Undoes the + 1 of buildMenu(): result 15 loads entry 14. Preset ids have to stay below
    // saveId to be told apart from the actions. A result of 0 matches no branch.
    if (result >= 1 && result < saveId)
    {
        manager.load (result - 1);
    }
    else if (result == saveId)
    {
        askToSave();
    }
    else if (result == deleteId)
    {
        confirmDelete();
    }
    else if (result == showFolderId)
    {
        const auto folder = PresetManager::userFolder();
        if (! folder.isDirectory())
            folder.createDirectory();
        folderOpener.open (folder);
    }

    // Needed even after a dismissal, since showMenu() has rescanned the list. Save and delete have
    // merely opened their dialogs by now and refresh again when they are carried out.
    refresh();
}

juce::Component* PresetPlaque::dialogAnchor()
{
    // Centred on the plaque, which sits near the editor's left edge, a dialog would hang off the
    // window; centred on the editor's face, it stays inside it, and takes the face's scale.
    return getParentComponent() != nullptr ? getParentComponent() : this;
}

juce::String PresetPlaque::initialSaveName() const
{
    return isCurrentUserPreset() ? manager.displayName() : juce::String();
}

void PresetPlaque::askToSave()
{
    // Not deleted here: the last argument of enterModalState hands the dialog to JUCE, which
    // deletes it after the callback has run. That is why the callback can still read the name
    // field.
    auto* dialog = new SaveDialog (manager, initialSaveName(), dialogAnchor());

    juce::Component::SafePointer<PresetPlaque> safeThis (this);
    juce::Component::SafePointer<SaveDialog> safeDialog (dialog);
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, safeDialog] (int result)
                                 {
                                     // 1 is the result given to the Save button in the SaveDialog
                                     // constructor; Cancel gives 0.
                                     if (result != 1 || safeThis == nullptr || safeDialog == nullptr)
                                         return;

                                     safeThis->saveOrAskToReplace (safeDialog->nameField().getText());
                                 }),
                             true);
    // Has to follow enterModalState, which makes the dialog visible, as a component that is not
    // showing cannot take the keyboard focus.
    dialog->takeKeyboard();
}

void PresetPlaque::saveOrAskToReplace (const juce::String& typedName)
{
    if (manager.saveTargetFor (typedName) != PresetManager::SaveTarget::otherPreset)
    {
        saveAs (typedName);
        return;
    }

    // The callback captures the name by value, because it runs after this call has returned and
    // the caller's string may be gone.
    juce::Component::SafePointer<PresetPlaque> safeThis (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, saveTitle,
                                        "Replace \"" + PresetManager::presetNameFor (typedName)
                                            + "\"?\nYour preset of that name will hold the settings you have now.",
                                        "Replace", "Cancel", dialogAnchor(),
                                        juce::ModalCallbackFunction::create (
                                            [safeThis, typedName] (int result)
                                            {
                                                if (result == 1 && safeThis != nullptr)
                                                    safeThis->saveAs (typedName);
                                            }));
}

juce::String PresetPlaque::SaveDialog::hintFor (const juce::String& typedName) const
{
    const auto name = PresetManager::presetNameFor (typedName).quoted();
    juce::String said;
    switch (manager.saveTargetFor (typedName))
    {
        case PresetManager::SaveTarget::noName:
            said = "Type a name for the preset.";
            break;
        case PresetManager::SaveTarget::newPreset:
            said = "Saves the new preset " + name + ".";
            break;
        case PresetManager::SaveTarget::currentPreset:
            said = "Saves your changes to " + name + ".";
            break;
        case PresetManager::SaveTarget::otherPreset:
            said = "Replaces your preset " + name + " (asks first).";
            break;
    }

    // Name the typed characters that a name cannot hold, so that the saved name never surprises.
    juce::StringArray leftOut;
    // Each character is put through presetNameFor() by itself; an empty result means that a name
    // cannot hold it. White space is skipped, so it is never reported, and repeated characters are
    // listed once.
    for (const auto c : typedName.trim())
    {
        const auto character = juce::String::charToString (c);
        if (! juce::CharacterFunctions::isWhitespace (c) && PresetManager::presetNameFor (character).isEmpty())
            leftOut.addIfNotAlreadyThere (character.quoted());
    }
    if (! leftOut.isEmpty())
    {
        // The last item is split off to be joined with "and": one item stands alone, two read "A
        // and B", three "A, B and C".
        const auto last = leftOut[leftOut.size() - 1];
        leftOut.remove (leftOut.size() - 1);
        said << "\n"
             << (leftOut.isEmpty() ? last : leftOut.joinIntoString (", ") + " and " + last)
             << " cannot be part of a name.";
    }

    return said;
}

//==============================================================================
PresetPlaque::SaveDialog::SaveDialog (PresetManager& presetManager, const juce::String& initialName,
                                      juce::Component* anchor)
    : juce::AlertWindow (saveTitle, "Name your preset:", juce::MessageBoxIconType::NoIcon, anchor),
      manager (presetManager)
{
    addTextEditor ("name", initialName);

    // Set before the label is added, because AlertWindow lays out a custom component by the size
    // it has. The label stays a member of this class; the window does not take ownership.
    hint.setSize (280, 44);
    hint.setFont (getLookAndFeel().getAlertWindowMessageFont().withHeight (13.0f));
    hint.setJustificationType (juce::Justification::centredTop);
    hint.setColour (juce::Label::textColourId, findColour (juce::AlertWindow::textColourId).withAlpha (0.75f));
    addCustomComponent (&hint);

    addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // addButton() returns no pointer, so the button is found by its text. The text compared here
    // must match the one passed to addButton(), since update() and saveButton() dereference the
    // result.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == "Save")
            save = button;

    // The buttons come first in the dialog's focus order, so a window manager that focuses the
    // dialog's window late would hand the keys to the Save button. The name field goes first.
    nameField().setExplicitFocusOrder (1);
    nameField().onTextChange = [this] { update(); };
    // Sets the hint and the button for the initial name, as onTextChange has not fired yet. It
    // needs both the name field and the save pointer to be in place.
    update();
}

PresetPlaque::SaveDialog::~SaveDialog() = default;

juce::TextEditor& PresetPlaque::SaveDialog::nameField() const
{
    // Looks the editor up by the name given in the constructor, so the two strings must stay
    // equal.
    return *getTextEditor ("name");
}

juce::Button& PresetPlaque::SaveDialog::saveButton() const
{
    return *save;
}

void PresetPlaque::SaveDialog::takeKeyboard()
{
    nameField().grabKeyboardFocus();
}

void PresetPlaque::SaveDialog::update()
{
    const auto typed = nameField().getText();
    hint.setText (hintFor (typed), juce::dontSendNotification);
    save->setEnabled (PresetManager::presetNameFor (typed).isNotEmpty());
}

juce::String PresetPlaque::saveAs (const juce::String& typedName)
{
    // An empty message means success, both here and for the caller. The warning box is
    // asynchronous, so the refresh and the return do not wait for it to be closed.
    const auto failure = manager.saveUserPreset (typedName).getErrorMessage();
    if (failure.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, saveTitle, failure, "OK",
                                                dialogAnchor());

    refresh();
    return failure;
}

void PresetPlaque::confirmDelete()
{
    juce::Component::SafePointer<PresetPlaque> safeThis (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Delete Preset",
                                        "Move \"" + manager.displayName() + "\" to the Trash?", "Delete", "Cancel",
                                        dialogAnchor(),
                                        juce::ModalCallbackFunction::create (
                                            [safeThis] (int result)
                                            {
                                                if (result == 1 && safeThis != nullptr)
                                                    safeThis->deleteCurrent();
                                            }));
}

bool PresetPlaque::deleteCurrent()
{
    // Checked again here because another preset may have become current while the question was
    // open.
    if (! isCurrentUserPreset())
        return false;

    const auto deleted = manager.deleteCurrentUserPreset();
    if (deleted.failed())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Delete Preset",
                                                deleted.getErrorMessage(), "OK", dialogAnchor());

    // Runs after a failure too, so the display follows whatever state the manager is in.
    refresh();
    return deleted.wasOk();
}
