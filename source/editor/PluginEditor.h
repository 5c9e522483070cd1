#pragma once

#include "editor/DeckControls.h"
#include "editor/PedalControls.h"
#include "editor/PedalLookAndFeel.h"
#include "editor/PresetPlaque.h"
#include "editor/Turntable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class SorvaneAudioProcessor;

/** The editor: the header and the record deck on the left, the pedal plate with its four effect
    modules in the middle, the master plate on the right. Every control is bound to its parameter
    through the framework's attachments and carries that parameter's ID as its component ID (the
    standalone app's MIDI learn finds the controls by it); the editor runs no timer of its own.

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

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    /** A rotary knob with its caption, which shows the value while the knob is touched. */
    struct Knob : ValueSlider
    {
        Knob();

        juce::Label label;
        juce::String name;
        bool dimmed = false;
        std::unique_ptr<SliderAttachment> attachment;
    };

    struct Selector : SelectorKnob
    {
        std::unique_ptr<juce::ParameterAttachment> attachment;
    };

    /** A two-position slide switch; the option texts and caption are painted by the editor. */
    struct SwitchRow : SlideSwitch
    {
        std::unique_ptr<ButtonAttachment> buttonAttachment;
        std::unique_ptr<juce::ParameterAttachment> attachment; // only to learn about changes
        juce::String leftText, rightText, caption;
        juce::Rectangle<float> area;
        int lastIndex = -1;
    };

    struct ChoiceRow : ChoiceSwitch
    {
        ChoiceRow();

        std::unique_ptr<juce::ParameterAttachment> attachment;
        juce::StringArray choices;
        juce::String caption;
        juce::Rectangle<float> area;
    };

    struct SyncToggle : SyncButton
    {
        std::unique_ptr<ButtonAttachment> buttonAttachment;
        std::unique_ptr<juce::ParameterAttachment> attachment;
    };

    struct Module
    {
        std::unique_ptr<ModuleSwitch> toggle;
        std::unique_ptr<ButtonAttachment> buttonAttachment;
        std::unique_ptr<juce::ParameterAttachment> attachment;
        std::vector<juce::Component*> controls; // for dimming only; not owned
        SyncToggle* sync = nullptr;
        juce::Colour colour;
        bool on = true;
        juce::Rectangle<float> bounds;
    };

    void setupKnob (Knob& knob, const juce::String& paramID, const juce::String& name, float labelFontHeight);
    void bindKnob (Knob& knob, const juce::String& paramID, const juce::String& name);
    void updateKnobLabel (Knob& knob);
    void editKnobValue (Knob& knob);
    void closeValueEditor();
    void setupSelector (Selector& selector, const juce::String& paramID, const juce::String& name,
                        juce::StringArray options, const juce::String& tooltip);
    void setupSwitchRow (SwitchRow& row, const juce::String& paramID, const juce::String& tooltip,
                         const juce::String& leftText, const juce::String& rightText,
                         std::function<void (int)> onChange);
    void setupChoiceRow (ChoiceRow& row, const juce::String& paramID, const juce::String& tooltip);
    void setupSync (SyncToggle& toggle, const juce::String& paramID, std::function<void (bool)> onChange);
    void setupModule (Module& module, const juce::String& paramID, const juce::String& title, juce::Colour colour,
                      std::vector<juce::Component*> controls);
    void setModuleOn (Module& module, bool on);

    void paintFace (juce::Graphics& g);
    void layOut();
    void layoutModule (Module& module, juce::Rectangle<float> block, std::initializer_list<juce::Component*> cells);
    void layoutMaster (juce::Rectangle<int> inner);
    void layoutDeck (juce::Rectangle<int> deckArea);
    static void placeKnob (Knob& knob, juce::Rectangle<int> cell, int maxSide);

    void paintHeader (juce::Graphics& g);
    void paintModuleDecor (juce::Graphics& g);
    void paintChoiceRow (juce::Graphics& g);
    void paintMaster (juce::Graphics& g);
    void paintPlate (juce::Graphics& g, juce::Rectangle<float> r);
    void paintSwitchRow (juce::Graphics& g, const SwitchRow& row);

    SorvaneAudioProcessor& audioProcessor;
    FuzzLookAndFeel lookAndFeel;
    Face face { *this };
    juce::TooltipWindow tooltipWindow { &face, 600 };

    Knob fuzzKnob, fuzzToneKnob, fuzzBlendKnob;
    Knob tremRateKnob, tremDepthKnob, tremStereoKnob;
    Knob echoTimeKnob, echoRepeatsKnob, echoMixKnob;
    Knob verbDecayKnob, verbToneKnob, verbMixKnob;

    Selector fuzzOctave, tremHarmonic, echoHold, verbPreDelay;
    SwitchRow fuzzType, tremShape, verbType;
    ChoiceRow echoStereo;
    Module fuzzModule, tremModule, echoModule, verbModule;
    SyncToggle tremSync, echoSync;

    Knob highPassKnob, lowPassKnob, toneKnob, wearKnob, volumeKnob;

    // The record deck. The turntable's tonearm and the start/stop key both drive `bypass`; the
    // speed keys and the pitch fader set `ttRpm` and `ttPitch`, which the platter follows.
    Turntable turntable;
    StatusLed statusLamp;
    PresetPlaque presetPlaque;
    StartStopButton startStopKey;
    SpeedSelector speedKeys;
    PitchFader pitchFader;
    std::unique_ptr<SliderAttachment> pitchAttachment;

    float faceScale = 1.0f;
    juce::Rectangle<float> headerArea, pedalArea, masterArea;
    std::unique_ptr<juce::TextEditor> valueEditor;

    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SorvaneAudioProcessorEditor)
};
