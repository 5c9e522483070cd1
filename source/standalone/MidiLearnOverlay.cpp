/*
 * Draws the MIDI learn layer over an editor and turns clicks on it into armed parameters. The
 * overlay keeps no learn state of its own: it reads the mode, the armed ID and the bindings from
 * MidiControl, whose change messages lead to update() and a repaint. Controls are looked up afresh
 * in the component tree for each paint and each click, so no component pointers are kept between
 * calls. Both the editor and the MidiControl must outlive the overlay, since its destructor uses
 * them.
 */
#include "standalone/MidiLearnOverlay.h"

#include <algorithm>

namespace
{
namespace LearnColours
{
// The first byte is alpha: 0x8c is 140 of 255, so the veil is black at about 55 per cent.
const juce::Colour veil { 0x8c000000 };
const juce::Colour learnable { 0xccf2b33d };
const juce::Colour armed { 0xff7fffd4 };
const juce::Colour mark { 0xff43d9a3 };
const juce::Colour markRim { 0xff0b2a20 };
const juce::Colour promptFill { 0xf02a1a00 };
const juce::Colour promptText { 0xfff2e6c8 };
} // namespace LearnColours

constexpr float markDiameter = 8.0f;
constexpr float outlineGap = 3.0f;
constexpr float promptHeight = 28.0f, promptMargin = 10.0f;

// Walks depth first, each parent before its children and siblings from back to front, which gives
// painting order. A hidden component takes its whole subtree out of the list, while a control that
// matches is still searched for others inside it.
void collectControls (const juce::Component& parent, const juce::Component& skip,
                      std::vector<juce::Component*>& controls)
{
    for (auto* child : parent.getChildren())
    {
        if (child == &skip || ! child->isVisible())
            continue;
        if (MidiControl::isParameterID (child->getComponentID()))
            controls.push_back (child);
        collectControls (*child, skip, controls);
    }
}
} // namespace

MidiLearnOverlay::MidiLearnOverlay (juce::Component& editorToCover, MidiControl& midiControl)
    : editor (editorToCover), midi (midiControl)
{
    setTitle ("MIDI Learn");
    // Added hidden, so that update() alone decides whether the overlay shows.
    editor.addChildComponent (this);
    midi.addChangeListener (this);
    // The first fit is asked for here, as the callback otherwise comes only when the editor's size
    // changes.
    parentSizeChanged();
    update();
}

MidiLearnOverlay::~MidiLearnOverlay()
{
    midi.removeChangeListener (this);
    editor.removeChildComponent (this);
}

std::vector<juce::Component*> MidiLearnOverlay::findControls() const
{
    std::vector<juce::Component*> controls;
    collectControls (editor, *this, controls);
    return controls;
}

juce::Component* MidiLearnOverlay::controlAt (juce::Point<float> position) const
{
    // As the framework finds the component under the mouse: the point must lie within the control
    // and each of its containers up to the editor, and hit each one's shape.
    const auto isUnder = [this, position] (juce::Component& control)
    {
        // Climbs from the control to just below the editor and tests the point in each level's own
        // coordinates, so a control scrolled or clipped out of its container cannot be hit there.
        for (auto* level = &control; level != &editor && level != nullptr; level = level->getParentComponent())
        {
            const auto local = level->getLocalPoint (this, position);
            if (! level->getLocalBounds().toFloat().contains (local)
                || ! level->hitTest (juce::roundToInt (local.x), juce::roundToInt (local.y)))
                return false;
        }
        return true;
    };

    const auto controls = findControls();
    // The list has the topmost control last, so searching backwards finds the one the user sees.
    const auto found =
        std::find_if (controls.rbegin(), controls.rend(), [&] (auto* control) { return isUnder (*control); });
    return found != controls.rend() ? *found : nullptr;
}

juce::Rectangle<float> MidiLearnOverlay::areaOf (juce::Component& target) const
{
    return getLocalArea (&target, target.getLocalBounds().toFloat());
}

juce::Rectangle<float> MidiLearnOverlay::markOf (juce::Component& target) const
{
    // An area spanning x 100 to 140 with its top at 20 puts the dot at x 132, y 20, 8 wide and 8
    // high.
    const auto area = areaOf (target);
    return { area.getRight() - markDiameter, area.getY(), markDiameter, markDiameter };
}

void MidiLearnOverlay::update()
{
    const auto learning = midi.isLearning();
    // Outside learn mode the overlay still shows while bindings exist, for their marks.
    setVisible (learning || ! midi.getBindings().isEmpty());
    setInterceptsMouseClicks (learning, false);
    setWantsKeyboardFocus (learning);
    // Raised on each update, because children the editor has added since would lie above it; false
    // leaves the keyboard focus alone.
    toFront (false);

    // Focus can be taken only while on screen, and is needed for Escape to arrive. It is given
    // back only if the overlay itself holds it, so another component's focus is not disturbed.
    if (learning && isShowing())
        grabKeyboardFocus();
    else if (! learning && hasKeyboardFocus (false))
        giveAwayKeyboardFocus();

    repaint();
}

bool MidiLearnOverlay::hitTest (int, int)
{
    // This override replaces the base class test that reads the click flags, so it must itself let
    // clicks through to the editor when only marks are shown.
    return midi.isLearning();
}

void MidiLearnOverlay::mouseDown (const juce::MouseEvent& e)
{
    // A click on the bare veil finds no control and leaves the armed one as it was.
    if (auto* target = controlAt (e.position))
        midi.arm (target->getComponentID());
}

bool MidiLearnOverlay::keyPressed (const juce::KeyPress& key)
{
    // Returning false passes the key on, so other keys keep working during learn mode.
    if (key != juce::KeyPress::escapeKey || ! midi.isLearning())
        return false;
    midi.setLearning (false);
    return true;
}

juce::String MidiLearnOverlay::getPrompt()
{
    return juce::String::fromUTF8 ("MIDI Learn: click a control, then move a controller \xe2\x80\x94 Esc ends");
}

void MidiLearnOverlay::paint (juce::Graphics& g)
{
    const auto controls = findControls();

    if (midi.isLearning())
        paintVeil (g, controls);

    // Marks come after the veil so it does not dim them, and the prompt comes last, above both.
    for (auto* target : controls)
        if (midi.getBindings().isBound (target->getComponentID()))
            paintMark (g, *target);

    if (midi.isLearning())
        paintPrompt (g);
}

void MidiLearnOverlay::paintVeil (juce::Graphics& g, const std::vector<juce::Component*>& controls)
{
    // The veil leaves every learnable control clear, each in an outline; the armed one stands out.
    juce::RectangleList<float> veil (getLocalBounds().toFloat());
    // The gap matches the outline drawn below: a 40 by 20 control clears a hole of 46 by 26.
    for (auto* target : controls)
        veil.subtract (areaOf (*target).expanded (outlineGap));
    g.setColour (LearnColours::veil);
    g.fillRectList (veil);

    for (auto* target : controls)
    {
        const auto isArmed = target->getComponentID() == midi.getArmed();
        g.setColour (isArmed ? LearnColours::armed : LearnColours::learnable);
        g.drawRoundedRectangle (areaOf (*target).expanded (outlineGap), 3.0f, isArmed ? 2.5f : 1.0f);
    }
}

void MidiLearnOverlay::paintPrompt (juce::Graphics& g)
{
    const juce::Font font (15.0f, juce::Font::bold);
    const auto width = font.getStringWidthFloat (getPrompt()) + 2.0f * promptHeight;
    // The strip is 38 high and the box 28, centred in it, so 5 remain beneath the box. A text 200
    // wide gives a box of 256, capped at the overlay's width.
    const auto box = getLocalBounds()
                         .toFloat()
                         .removeFromBottom (promptHeight + promptMargin)
                         .withSizeKeepingCentre (juce::jmin (width, static_cast<float> (getWidth())), promptHeight);

    g.setColour (LearnColours::promptFill);
    g.fillRoundedRectangle (box, promptHeight * 0.5f);
    g.setColour (LearnColours::promptText);
    g.setFont (font);
    g.drawText (getPrompt(), box, juce::Justification::centred, true);
}

void MidiLearnOverlay::paintMark (juce::Graphics& g, juce::Component& target)
{
    const auto dot = markOf (target);
    g.setColour (LearnColours::markRim);
    g.fillEllipse (dot);
    g.setColour (LearnColours::mark);
    // The smaller ellipse, 5 across on the 8 wide dot, leaves the dark rim showing, which keeps
    // the mark visible on light and dark controls.
    g.fillEllipse (dot.reduced (1.5f));
}
