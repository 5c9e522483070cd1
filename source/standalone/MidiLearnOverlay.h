#pragma once

#include "standalone/MidiControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A layer over the editor for MIDI control. It marks every control a controller is bound to with a
    small dot, and in MIDI learn mode it veils the editor, outlines the controls that can be learned
    and takes the clicks: a click on a control arms it for the next controller that moves. Escape
    ends the mode.

    It knows the editor only as a component tree: a control is any showing component whose
    component ID is a parameter ID, wherever it sits, and every position goes through the tree's own
    coordinate conversions, so the marks stay on their controls under any transform the window gives
    the editor. It lies in the editor as its topmost child and is hidden while there is nothing to
    show. */
class MidiLearnOverlay : public juce::Component, private juce::ChangeListener
{
public:
    MidiLearnOverlay (juce::Component& editorToCover, MidiControl& midiControl);
    ~MidiLearnOverlay() override;

    /** The editor's controls in painting order (the topmost last). */
    std::vector<juce::Component*> findControls() const;

    /** The topmost control under a point of this overlay, or null. */
    juce::Component* controlAt (juce::Point<float> position) const;

    /** A control's bounds in this overlay's coordinates (the box around them under a rotation). */
    juce::Rectangle<float> areaOf (juce::Component& control) const;

    /** Where a bound control's mark is drawn: a dot in its top-right corner. */
    juce::Rectangle<float> markOf (juce::Component& control) const;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    static juce::String getPrompt();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { update(); }
    void parentSizeChanged() override { setBounds (editor.getLocalBounds()); }

    void update();
    void paintVeil (juce::Graphics& g, const std::vector<juce::Component*>& controls);
    void paintPrompt (juce::Graphics& g);
    void paintMark (juce::Graphics& g, juce::Component& control);

    juce::Component& editor;
    MidiControl& midi;

    JUCE_DECLARE_NON_COPYABLE (MidiLearnOverlay)
};
