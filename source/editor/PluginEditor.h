#pragma once

#include "editor/DeckControls.h"
#include "editor/PedalLookAndFeel.h"
#include "editor/PedalModule.h"
#include "editor/PresetPlaque.h"
#include "editor/Turntable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class SorvaneAudioProcessor;

/** The editor: the header and the record deck on the left, the pedal plate with its four effect
    modules in the middle, the master plate on the right. Every control binds itself to its
    parameter and carries the parameter's ID as its component ID (see ParameterLink); the editor
    lays the parts out, paints the enclosure and the plates, and runs no timer of its own.

    Everything is laid out once at 940 × 560 on the editor's face, which is scaled as a whole to
    the editor's size: resizing changes the scale (75 % to 200 %, the aspect ratio kept), never
    the layout, so no size can make two controls meet. A host's own scale factor comes on top,
    as the framework's transform of the editor. */
class SorvaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int editorWidth = 940;
    static constexpr int editorHeight = 560;
    static constexpr float minScale = 0.75f;
    static constexpr float maxScale = 2.0f;

    explicit SorvaneAudioProcessorEditor (SorvaneAudioProcessor& processorToEdit);
    ~SorvaneAudioProcessorEditor() override;

    /** Fills whatever the face leaves uncovered, when a host gives the editor another shape. */
    void paint (juce::Graphics& g) override;
    /** Scales the face to the editor's size. */
    void resized() override;

    /** The scale the face is shown at: 1 at 940 × 560. */
    float getScale() const noexcept { return faceScale; }
    /** Resizes the editor to show its face at `scale`, kept within minScale … maxScale. */
    void setScale (float scale);

private:
    /** Everything the user sees, at the layout's own 940 × 560: the editor scales it as a whole. */
    struct Face : juce::Component
    {
        explicit Face (SorvaneAudioProcessorEditor& owner) : editor (owner) {}

        void paint (juce::Graphics& g) override { editor.paintFace (g); }
        void resized() override { editor.layOut(); }
        // A frame of the picture, not a control: its children are what accessibility reads.
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
        {
            return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::ignored);
        }

        SorvaneAudioProcessorEditor& editor;
    };

    void editKnobValue (Knob& knob);
    void closeValueEditor();

    void paintFace (juce::Graphics& g);
    void layOut();
    void layoutMaster (juce::Rectangle<int> inner);
    void layoutDeck (juce::Rectangle<int> deckArea);

    void paintHeader (juce::Graphics& g);
    void paintModuleSeparators (juce::Graphics& g);
    void paintMaster (juce::Graphics& g);
    void paintPlate (juce::Graphics& g, juce::Rectangle<float> r);

    SorvaneAudioProcessor& audioProcessor;
    FuzzLookAndFeel lookAndFeel;
    Face face { *this };
    juce::TooltipWindow tooltipWindow { &face, 600 };

    // The pedal's four modules, made from their table, and the master plate's knobs.
    std::array<std::unique_ptr<PedalModule>, 4> modules;
    std::array<std::unique_ptr<Knob>, 5> masterKnobs;

    // The record deck. The turntable's tonearm and the start/stop key both drive `bypass`; the
    // speed keys and the pitch fader set `ttRpm` and `ttPitch`, which the platter follows.
    Turntable turntable;
    StatusLed statusLamp;
    PresetPlaque presetPlaque;
    StartStopButton startStopKey;
    SpeedSelector speedKeys;
    PitchFader pitchFader;

    float faceScale = 1.0f;
    juce::Rectangle<float> headerArea, pedalArea, masterArea;
    std::unique_ptr<juce::TextEditor> valueEditor;

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvaneAudioProcessorEditor)
};
