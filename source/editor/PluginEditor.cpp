#include "editor/PluginEditor.h"

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr juce::uint8 dimmedCaptionAlpha = 0x8c;
constexpr float dimmedControlAlpha = 0.6f;

constexpr float moduleLabelFontHeight = 12.0f;
constexpr float masterLabelFontHeight = 14.0f;
constexpr float captionKerning = 0.06f;

constexpr int moduleKnobMaxSide = 48;
constexpr int masterKnobMaxSide = 74;
constexpr int captionHeight = 18;
constexpr int switchWidth = 46, choiceWidth = 54, switchHeight = 22;

/** Relative widths of a module's five cells: the switch, three knobs, the selector. */
constexpr float cellWeights[] = { 70.0f, 56.0f, 56.0f, 56.0f, 72.0f };
constexpr float cellWeightSum = 310.0f;

const juce::StringArray offOn { "Off", "On" };

/** What each knob's tooltip says, by the parameter it is bound to: the control's full name, then
    what it does. A knob that changes parameters with tempo sync changes its tooltip with them. */
juce::String knobTooltip (const juce::String& paramID)
{
    static constexpr std::pair<const char*, const char*> tooltips[] = {
        { ParamId::fuzz, "Fuzz: how hard the transistor clips, from a gritty edge to a thick, sustaining fuzz" },
        { ParamId::fuzzTone, "Fuzz Tone: dark and woolly to bright and fizzy (fuzz only, not the clean blend)" },
        { ParamId::fuzzBlend, "Fuzz Blend: the fuzz against the clean signal (100 % = fuzz only)" },
        { ParamId::tremRate, "Tremolo Rate: pulses per second" },
        { ParamId::tremDiv, "Tremolo Note: the length of one pulse, locked to the host tempo" },
        { ParamId::tremDepth, "Tremolo Depth: how far the volume dips on each pulse" },
        { ParamId::tremStereo, "Tremolo Stereo: 0 % pulses both sides together; 100 % pans left to right" },
        { ParamId::echoTime, "Echo Time: the time between the repeats" },
        { ParamId::echoDiv, "Echo Note: the time between the repeats, locked to the host tempo" },
        { ParamId::echoRepeats, "Echo Repeats: how long the repeats go on; turned up high, the tape runs away" },
        { ParamId::echoMix, "Echo Mix: how loud the repeats are against the dry signal" },
        { ParamId::verbDecay, "Reverb Decay: how long the reverb rings on" },
        { ParamId::verbTone, "Reverb Tone: darkens or brightens the reverb tail" },
        { ParamId::verbMix, "Reverb Mix: how loud the reverb is against the dry signal" },
        { ParamId::highPass, "High Pass: turn up to thin out the low end (fully down = off)" },
        { ParamId::lowPass, "Low Pass: turn down to roll off the highs (fully up = off)" },
        { ParamId::tone, "Tone: tilts the whole sound darker or brighter (centre = flat)" },
        { ParamId::wear, "Wear: ages the sound like an old record, with a narrower band, wow, flutter and crackle" },
        { ParamId::volume, "Volume: the output level, from -24 dB to +12 dB" },
    };
    for (const auto& [id, tooltip] : tooltips)
        if (paramID == id)
            return tooltip;
    return {};
}
} // namespace

//==============================================================================
SorvaneAudioProcessorEditor::Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

SorvaneAudioProcessorEditor::ChoiceRow::ChoiceRow()
{
    numChoices = 3;
    index = 0;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

//==============================================================================
SorvaneAudioProcessorEditor::SorvaneAudioProcessorEditor (SorvaneAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      turntable (*processorToEdit.apvts.getParameter (ParamId::bypass),
                 processorToEdit.apvts.getRawParameterValue (ParamId::ttRpm),
                 processorToEdit.apvts.getRawParameterValue (ParamId::ttPitch)),
      statusLamp (processorToEdit.apvts.getRawParameterValue (ParamId::bypass)),
      presetPlaque (processorToEdit.presetManager),
      startStopKey (*processorToEdit.apvts.getParameter (ParamId::bypass)),
      speedKeys (*processorToEdit.apvts.getParameter (ParamId::ttRpm))
{
    // The deck widgets set their own titles, tooltips and cursors and start from their
    // parameters' values; the status lamp ignores the mouse and polls `bypass` by itself.

    setLookAndFeel (&lookAndFeel);

    // Every knob: its parameter, its caption and the caption's size.
    const struct
    {
        Knob& knob;
        const char* paramID;
        const char* name;
        float labelFontHeight;
    } knobs[] = {
        { fuzzKnob, ParamId::fuzz, "Fuzz", moduleLabelFontHeight },
        { fuzzToneKnob, ParamId::fuzzTone, "Tone", moduleLabelFontHeight },
        { fuzzBlendKnob, ParamId::fuzzBlend, "Blend", moduleLabelFontHeight },
        { tremRateKnob, ParamId::tremRate, "Rate", moduleLabelFontHeight },
        { tremDepthKnob, ParamId::tremDepth, "Depth", moduleLabelFontHeight },
        { tremStereoKnob, ParamId::tremStereo, "Stereo", moduleLabelFontHeight },
        { echoTimeKnob, ParamId::echoTime, "Time", moduleLabelFontHeight },
        { echoRepeatsKnob, ParamId::echoRepeats, "Repeats", moduleLabelFontHeight },
        { echoMixKnob, ParamId::echoMix, "Mix", moduleLabelFontHeight },
        { verbDecayKnob, ParamId::verbDecay, "Decay", moduleLabelFontHeight },
        { verbToneKnob, ParamId::verbTone, "Tone", moduleLabelFontHeight },
        { verbMixKnob, ParamId::verbMix, "Mix", moduleLabelFontHeight },
        { highPassKnob, ParamId::highPass, "High Pass", masterLabelFontHeight },
        { lowPassKnob, ParamId::lowPass, "Low Pass", masterLabelFontHeight },
        { toneKnob, ParamId::tone, "Tone", masterLabelFontHeight },
        { wearKnob, ParamId::wear, "Wear", masterLabelFontHeight },
        { volumeKnob, ParamId::volume, "Volume", masterLabelFontHeight },
    };
    for (const auto& k : knobs)
        setupKnob (k.knob, k.paramID, k.name, k.labelFontHeight);

    setupSelector (fuzzOctave, ParamId::fuzzOctave, "OCTAVE", offOn,
                   "Octave: rectifies the signal before the fuzz so it rings an octave up (best on single notes, "
                   "high on the neck)");
    setupSelector (tremHarmonic, ParamId::tremHarmonic, "HARMONIC", offOn,
                   "Harmonic: lows and highs pulse in opposite phase, the swirly early-60s brownface tremolo");
    setupSelector (echoHold, ParamId::echoHold, "HOLD", offOn,
                   "Hold: freezes the tape loop - what's on it keeps repeating while you play over the top");
    setupSelector (verbPreDelay, ParamId::verbPreDelay, "PRE", offOn,
                   "Pre-delay: 80 ms gap before the reverb, keeping the dry note clear of the wash");

    fuzzType.caption = "TYPE";
    tremShape.caption = "WAVE";
    verbType.caption = "TANK";
    setupSwitchRow (fuzzType, ParamId::fuzzType, "Fuzz Type: Germanium / Silicon", "GE", "SI", {});
    setupSwitchRow (tremShape, ParamId::tremShape, "Tremolo Wave: Sine / Square", "SINE", "SQUARE", {});
    setupSwitchRow (verbType, ParamId::verbType, "Reverb Type: Spring / Plate", "SPRING", "PLATE", {});

    echoStereo.caption = "STEREO";
    setupChoiceRow (echoStereo, ParamId::echoStereo, "Echo Stereo: Classic / Wide / Ping-Pong");

    // One knob serves either the free-running control or the note value.
    setupSync (tremSync, ParamId::tremSync,
               [this] (bool synced)
               { bindKnob (tremRateKnob, synced ? ParamId::tremDiv : ParamId::tremRate, synced ? "Note" : "Rate"); });
    setupSync (echoSync, ParamId::echoSync,
               [this] (bool synced)
               { bindKnob (echoTimeKnob, synced ? ParamId::echoDiv : ParamId::echoTime, synced ? "Note" : "Time"); });

    setupModule (fuzzModule, ParamId::fuzzOn, "FUZZ", ModuleColours::fuzz,
                 { &fuzzKnob, &fuzzKnob.label, &fuzzToneKnob, &fuzzToneKnob.label, &fuzzBlendKnob, &fuzzBlendKnob.label,
                   &fuzzType, &fuzzOctave });
    setupModule (tremModule, ParamId::tremOn, "TREMOLO", ModuleColours::trem,
                 { &tremRateKnob, &tremRateKnob.label, &tremDepthKnob, &tremDepthKnob.label, &tremStereoKnob,
                   &tremStereoKnob.label, &tremShape, &tremHarmonic, &tremSync });
    setupModule (echoModule, ParamId::echoOn, "TAPE ECHO", ModuleColours::echo,
                 { &echoTimeKnob, &echoTimeKnob.label, &echoRepeatsKnob, &echoRepeatsKnob.label, &echoMixKnob,
                   &echoMixKnob.label, &echoStereo, &echoSync, &echoHold });
    tremModule.sync = &tremSync;
    echoModule.sync = &echoSync;
    setupModule (verbModule, ParamId::verbOn, "REVERB", ModuleColours::reverb,
                 { &verbDecayKnob, &verbDecayKnob.label, &verbToneKnob, &verbToneKnob.label, &verbMixKnob,
                   &verbMixKnob.label, &verbType, &verbPreDelay });

    startStopKey.setComponentID (ParamId::bypass);
    speedKeys.setComponentID (ParamId::ttRpm);
    pitchFader.getFader().setComponentID (ParamId::ttPitch);

    // The deck lies above every pedal control, and the status lamp above the turntable.
    for (auto* deckWidget : std::initializer_list<juce::Component*> { &turntable, &statusLamp, &presetPlaque,
                                                                      &startStopKey, &speedKeys, &pitchFader })
        face.addAndMakeVisible (deckWidget);

    // A double-click or an Alt-click returns the pitch to 0 %.
    pitchAttachment =
        std::make_unique<SliderAttachment> (audioProcessor.apvts, ParamId::ttPitch, pitchFader.getFader());
    pitchFader.getFader().setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    // The face is laid out once, at its own size; resizing the editor only scales it.
    addAndMakeVisible (face);
    face.setBounds (0, 0, editorWidth, editorHeight);

    setResizable (true, false);
    setResizeLimits (
        juce::roundToInt (minScale * (float) editorWidth), juce::roundToInt (minScale * (float) editorHeight),
        juce::roundToInt (maxScale * (float) editorWidth), juce::roundToInt (maxScale * (float) editorHeight));
    getConstrainer()->setFixedAspectRatio ((double) editorWidth / (double) editorHeight);
    setSize (editorWidth, editorHeight);
}

SorvaneAudioProcessorEditor::~SorvaneAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

//==============================================================================
void SorvaneAudioProcessorEditor::setupKnob (Knob& knob, const juce::String& paramID, const juce::String& name,
                                             float labelFontHeight)
{
    face.addAndMakeVisible (knob);

    auto* target = &knob;
    const auto update = [this, target] { updateKnobLabel (*target); };
    knob.onHoverChange = update;
    knob.onDragStart = update;
    knob.onDragEnd = update;
    knob.onValueChange = update;
    knob.onDoubleClick = [this, target] { editKnobValue (*target); };

    knob.label.setFont (PedalFonts::sans (labelFontHeight, "Bold").withExtraKerningFactor (captionKerning));
    knob.label.setJustificationType (juce::Justification::centred);
    knob.label.setInterceptsMouseClicks (false, false);
    face.addAndMakeVisible (knob.label);

    bindKnob (knob, paramID, name);
}

void SorvaneAudioProcessorEditor::bindKnob (Knob& knob, const juce::String& paramID, const juce::String& name)
{
    knob.name = name;
    knob.setComponentID (paramID); // every bound control carries its parameter's ID
    knob.setTooltip (knobTooltip (paramID));

    // The old binding goes first, so that adapting the knob to the new range writes nothing
    // back to the parameter it leaves.
    knob.attachment.reset();

    if (auto* parameter = audioProcessor.apvts.getParameter (paramID))
    {
        knob.attachment = std::make_unique<SliderAttachment> (audioProcessor.apvts, paramID, knob);
        knob.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                        juce::ModifierKeys::altModifier);
    }

    updateKnobLabel (knob);
}

void SorvaneAudioProcessorEditor::updateKnobLabel (Knob& knob)
{
    const bool active = knob.isMouseOverOrDragging() || knob.isMouseButtonDown();
    const auto text = active ? knob.getTextFromValue (knob.getValue()) : knob.name.toUpperCase();
    auto colour = active ? CaptionColours::activeCaption : PedalColours::panelLabel;

    if (knob.label.getText() != text)
        knob.label.setText (text, juce::dontSendNotification);

    if (knob.dimmed)
        colour = colour.withAlpha (dimmedCaptionAlpha);

    knob.label.setColour (juce::Label::textColourId, colour);
}

//==============================================================================
void SorvaneAudioProcessorEditor::editKnobValue (Knob& knob)
{
    closeValueEditor();

    valueEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *valueEditor;
    editor.setColour (juce::TextEditor::backgroundColourId, CaptionColours::editorBackground);
    editor.setColour (juce::TextEditor::textColourId, CaptionColours::editorText);
    editor.setColour (juce::TextEditor::outlineColourId, CaptionColours::editorOutline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, CaptionColours::editorText);
    editor.setColour (juce::TextEditor::highlightColourId, CaptionColours::editorHighlight);
    editor.setColour (juce::CaretComponent::caretColourId, CaptionColours::editorText);
    editor.setFont (PedalFonts::sans (12.5f, "Bold"));
    editor.setJustification (juce::Justification::centred);
    editor.setIndents (2, 2);

    // Over the knob's caption, at least 72 wide.
    constexpr int editorHeightPx = 20;
    const auto caption = knob.label.getBounds();
    const auto width = juce::jmax (72, caption.getWidth() - 6);
    editor.setBounds (caption.getX() + (caption.getWidth() - width) / 2,
                      caption.getY() + (caption.getHeight() - editorHeightPx) / 2, width, editorHeightPx);

    editor.setText (knob.getTextFromValue (knob.getValue()), false);

    auto* target = &knob;
    auto* self = &editor;
    editor.onReturnKey = [this, target, self]
    {
        // Only the open editor applies its text; one that is already closing just closes.
        if (valueEditor.get() == self && self->isVisible())
        {
            // One gesture around the change, as for a drag, so that hosts record it.
            const juce::Slider::ScopedDragNotification gesture (*target);
            target->setValue (target->getValueFromText (self->getText()), juce::sendNotificationSync);
        }
        closeValueEditor();
    };
    editor.onEscapeKey = [this] { closeValueEditor(); };
    editor.onFocusLost = [this] { closeValueEditor(); };

    face.addAndMakeVisible (editor);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

void SorvaneAudioProcessorEditor::closeValueEditor()
{
    if (valueEditor == nullptr || ! valueEditor->isVisible())
        return;

    valueEditor->setVisible (false);

    // Deleted later, because this is called from inside the text editor's own callbacks. The
    // weak reference to the text editor, rather than its address, keeps a stale call from
    // deleting a newer editor that happens to reuse the same memory.
    juce::Component::SafePointer<juce::TextEditor> closing (valueEditor.get());
    juce::MessageManager::callAsync (
        [owner = juce::Component::SafePointer<SorvaneAudioProcessorEditor> (this), closing]
        {
            if (owner != nullptr && closing != nullptr && owner->valueEditor.get() == closing.getComponent())
                owner->valueEditor.reset();
        });
}

//==============================================================================
void SorvaneAudioProcessorEditor::setupSelector (Selector& selector, const juce::String& paramID,
                                                 const juce::String& name, juce::StringArray options,
                                                 const juce::String& tooltip)
{
    selector.name = name;
    selector.setComponentID (paramID);
    selector.options = std::move (options);
    selector.setTooltip (tooltip);
    selector.setTitle (tooltip.upToFirstOccurrenceOf (":", false, false));
    face.addAndMakeVisible (selector);

    if (auto* parameter = audioProcessor.apvts.getParameter (paramID))
    {
        auto* target = &selector;
        selector.attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [target] (float value)
            {
                const auto newIndex =
                    juce::jlimit (0, juce::jmax (1, target->options.size() - 1), juce::roundToInt (value));
                if (newIndex != target->index)
                {
                    target->index = newIndex;
                    target->repaint();
                }
            });
        selector.onPick = [target] (int picked) { target->attachment->setValueAsCompleteGesture ((float) picked); };
        selector.attachment->sendInitialUpdate();
    }
}

void SorvaneAudioProcessorEditor::setupSwitchRow (SwitchRow& row, const juce::String& paramID,
                                                  const juce::String& tooltip, const juce::String& leftText,
                                                  const juce::String& rightText, std::function<void (int)> onChange)
{
    row.setComponentID (paramID);
    row.leftText = leftText;
    row.rightText = rightText;
    row.setTitle (tooltip);
    row.setTooltip (tooltip);
    face.addAndMakeVisible (row);

    if (auto* parameter = audioProcessor.apvts.getParameter (paramID))
    {
        // The toggle state is the two-item choice: off = item 0 (left), on = item 1 (right).
        row.buttonAttachment = std::make_unique<ButtonAttachment> (audioProcessor.apvts, paramID, row);

        auto* target = &row;
        row.attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this, target, onChange = std::move (onChange)] (float value)
            {
                const auto newIndex = juce::roundToInt (value);
                if (newIndex != target->lastIndex)
                {
                    target->lastIndex = newIndex;
                    if (onChange)
                        onChange (newIndex);
                    face.repaint (target->area.expanded (4.0f).getSmallestIntegerContainer());
                }
            });
        row.attachment->sendInitialUpdate();
    }
}

void SorvaneAudioProcessorEditor::setupChoiceRow (ChoiceRow& row, const juce::String& paramID,
                                                  const juce::String& tooltip)
{
    row.setComponentID (paramID);
    row.setTitle (tooltip);
    row.setTooltip (tooltip);
    face.addAndMakeVisible (row);

    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (audioProcessor.apvts.getParameter (paramID));
    if (choice == nullptr)
        return;

    row.choices = choice->choices;

    auto* target = &row;
    const auto repaintCell = [this, target]
    { face.repaint (target->area.expanded (4.0f).getSmallestIntegerContainer()); };
    row.attachment = std::make_unique<juce::ParameterAttachment> (
        *choice,
        [target, repaintCell] (float value)
        {
            const auto newIndex = juce::jlimit (0, target->numChoices - 1, juce::roundToInt (value));
            if (newIndex != target->index)
            {
                target->index = newIndex;
                target->repaint();
                repaintCell();
            }
        });
    row.onPick = [target, repaintCell] (int picked)
    {
        target->attachment->setValueAsCompleteGesture ((float) picked);
        repaintCell();
    };
    row.attachment->sendInitialUpdate();
}

void SorvaneAudioProcessorEditor::setupSync (SyncToggle& toggle, const juce::String& paramID,
                                             std::function<void (bool)> onChange)
{
    toggle.setComponentID (paramID);
    face.addAndMakeVisible (toggle);

    auto* parameter = audioProcessor.apvts.getParameter (paramID);
    if (parameter == nullptr)
        return;

    toggle.buttonAttachment = std::make_unique<ButtonAttachment> (audioProcessor.apvts, paramID, toggle);
    toggle.attachment = std::make_unique<juce::ParameterAttachment> (*parameter,
                                                                     [onChange = std::move (onChange)] (float value)
                                                                     {
                                                                         if (onChange)
                                                                             onChange (value > 0.5f);
                                                                     });
    toggle.attachment->sendInitialUpdate();
}

void SorvaneAudioProcessorEditor::setupModule (Module& module, const juce::String& paramID, const juce::String& title,
                                               juce::Colour colour, std::vector<juce::Component*> controls)
{
    module.toggle = std::make_unique<ModuleSwitch> (title, colour);
    module.toggle->setComponentID (paramID);
    module.toggle->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    module.toggle->setTooltip ("Switch " + title.toLowerCase() + " on / off");
    module.colour = colour;
    module.controls = std::move (controls);
    face.addAndMakeVisible (*module.toggle);

    auto* parameter = audioProcessor.apvts.getParameter (paramID);
    if (parameter == nullptr)
        return;

    module.buttonAttachment = std::make_unique<ButtonAttachment> (audioProcessor.apvts, paramID, *module.toggle);
    auto* target = &module;
    module.attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this, target] (float value)
                                                                     { setModuleOn (*target, value > 0.5f); });
    module.attachment->sendInitialUpdate();
}

void SorvaneAudioProcessorEditor::setModuleOn (Module& module, bool on)
{
    module.on = on;

    for (auto* control : module.controls)
    {
        if (auto* knob = dynamic_cast<Knob*> (control))
        {
            knob->dimmed = ! on;
            knob->getProperties().set ("dimmed", ! on); // read by the knob painter
            knob->repaint();
            updateKnobLabel (*knob);
        }
        else if (dynamic_cast<juce::Label*> (control) != nullptr)
        {
            // A knob's caption: its knob's update handles it.
        }
        else
        {
            const auto alpha = on ? 1.0f : dimmedControlAlpha;
            if (std::abs (control->getAlpha() - alpha) > 0.5f / 255.0f)
                control->setAlpha (alpha);
        }
    }

    // The header stripes change with the module.
    face.repaint (module.bounds.toNearestInt().expanded (2));
}

//==============================================================================
void SorvaneAudioProcessorEditor::layoutDeck (juce::Rectangle<int> deckArea)
{
    // The turntable reaches 12 px beyond the deck on three sides; its hit test lets everything
    // but the tonearm through to what lies behind it.
    turntable.setBounds (deckArea.getX() - 12, deckArea.getY(), deckArea.getWidth() + 24, deckArea.getHeight() + 12);

    // The status lamp sits 40 px left of the tonearm pivot, which the turntable's own layout places.
    const auto pivot = turntable.getPivot();
    statusLamp.setBounds ((int) ((float) turntable.getX() + pivot.x - 40.0f) - 6,
                          (int) ((float) turntable.getY() + pivot.y) - 6, 13, 13);

    const juce::Rectangle<int> plaque (juce::roundToInt (headerArea.getX()) + 2,
                                       juce::roundToInt (headerArea.getBottom()) + 26, 214, 50);
    presetPlaque.setBounds (plaque);

    const juce::Rectangle<int> startStop (plaque.getX(), plaque.getBottom() + 12, juce::jmin (plaque.getWidth(), 100),
                                          28);
    startStopKey.setBounds (startStop);
    const auto keysX = startStop.getRight() + juce::jmin (14, plaque.getRight() - startStop.getRight());
    speedKeys.setBounds (keysX, startStop.getY(), plaque.getRight() - keysX, startStop.getHeight());

    constexpr int faderWidth = 62, faderHeight = 182;
    pitchFader.setBounds (turntable.getRight() - 12 - faderWidth, turntable.getBottom() - 16 - faderHeight, faderWidth,
                          faderHeight);
}

void SorvaneAudioProcessorEditor::resized()
{
    // The face keeps its size and is scaled whole. A host that gives the editor another shape than
    // the face's gets it at the largest scale that fits, centred.
    faceScale = juce::jmin ((float) getWidth() / (float) editorWidth, (float) getHeight() / (float) editorHeight);
    face.setTransform (juce::AffineTransform::scale (faceScale).translated (
        0.5f * ((float) getWidth() - faceScale * (float) editorWidth),
        0.5f * ((float) getHeight() - faceScale * (float) editorHeight)));
}

void SorvaneAudioProcessorEditor::setScale (float scale)
{
    const auto s = juce::jlimit (minScale, maxScale, scale);
    setSize (juce::roundToInt (s * (float) editorWidth), juce::roundToInt (s * (float) editorHeight));
}

void SorvaneAudioProcessorEditor::layOut()
{
    const auto content = face.getLocalBounds().reduced (24);
    auto strip = content.withTrimmedTop (2).withTrimmedBottom (2);

    masterArea = strip.removeFromRight (150).toFloat();
    strip.removeFromRight (16);
    pedalArea = strip.removeFromRight (336).toFloat();
    strip.removeFromRight (18);

    const auto leftColumn = strip;
    constexpr int headerStripHeight = 54;
    const auto headerStrip = leftColumn.withY (content.getY()).withHeight (headerStripHeight);
    headerArea = headerStrip.withTrimmedTop (4).toFloat();

    const auto deckTop = headerStrip.getBottom() + 22;
    const auto deckArea = leftColumn.withY (deckTop).withBottom (juce::jmax (deckTop, content.getBottom() - 4));
    layoutDeck (deckArea);

    // Pedal plate: four modules stacked, each a quarter of the inner height.
    auto inner = pedalArea.reduced (12.0f, 10.0f);
    const auto blockHeight = inner.getHeight() * 0.25f;
    const auto nextBlock = [&] { return inner.removeFromTop (juce::jmin (blockHeight, inner.getHeight())); };

    layoutModule (fuzzModule, nextBlock(), { &fuzzType, &fuzzKnob, &fuzzToneKnob, &fuzzBlendKnob, &fuzzOctave });
    layoutModule (tremModule, nextBlock(),
                  { &tremShape, &tremRateKnob, &tremDepthKnob, &tremStereoKnob, &tremHarmonic });
    layoutModule (echoModule, nextBlock(), { &echoStereo, &echoTimeKnob, &echoRepeatsKnob, &echoMixKnob, &echoHold });
    layoutModule (verbModule, nextBlock(), { &verbType, &verbDecayKnob, &verbToneKnob, &verbMixKnob, &verbPreDelay });

    layoutMaster (masterArea.toNearestInt().reduced (10, 22));
}

void SorvaneAudioProcessorEditor::layoutModule (Module& module, juce::Rectangle<float> block,
                                                std::initializer_list<juce::Component*> cells)
{
    module.bounds = block;

    const auto bx = juce::roundToInt (block.getX());
    const auto by = juce::roundToInt (block.getY());
    const auto bw = juce::jmax (0, juce::roundToInt (block.getWidth()));
    const auto e = juce::jmax (0, juce::roundToInt (block.getHeight()) - 8);
    const auto header = juce::jmin (24, e);

    // Header: the module switch centred, sized to its title; the sync toggle 14 inside the right edge.
    const auto switchW =
        (int) std::ceil (PedalFonts::stringWidth (ModuleSwitch::titleFont(), module.toggle->getButtonText()) + 26.0f);
    module.toggle->setBounds (bx + (bw - switchW) / 2, by + 4 + (header - 20) / 2, switchW, 20);

    if (module.sync != nullptr)
    {
        const auto idealW = module.sync->getIdealWidth();
        const auto d = juce::jmax (14, bw);
        const auto m = juce::jmin (d - 14, idealW);
        module.sync->setBounds (bx + d - 14 - m + (m - idealW) / 2, by + 4 + (header - 16) / 2, idealW, 16);
    }

    // Controls row: five cells by weight.
    const auto rowY = by + 4 + header;
    const auto rowH = e - header;
    auto left = (float) bx;
    auto weight = std::begin (cellWeights);

    for (auto* control : cells)
    {
        const auto right = left + *weight++ * (float) bw / cellWeightSum;
        const juce::Rectangle<int> cell (juce::roundToInt (left), rowY,
                                         juce::roundToInt (right) - juce::roundToInt (left), rowH);
        left = right;

        const auto t = cell.getHeight() >= 19 ? cell.getHeight() / 2 - 9 : 0;

        if (auto* knob = dynamic_cast<Knob*> (control))
        {
            placeKnob (*knob, cell, moduleKnobMaxSide);
        }
        else if (auto* row = dynamic_cast<SwitchRow*> (control))
        {
            row->area = cell.toFloat();
            row->setBounds (cell.getX() + cell.getWidth() / 2 - switchWidth / 2, cell.getY() + t - 17, switchWidth,
                            switchHeight);
        }
        else if (auto* choice = dynamic_cast<ChoiceRow*> (control))
        {
            choice->area = cell.toFloat();
            choice->setBounds (cell.getX() + cell.getWidth() / 2 - choiceWidth / 2, cell.getY() + t - 17, choiceWidth,
                               switchHeight);
        }
        else
        {
            control->setBounds (cell);
        }
    }
}

void SorvaneAudioProcessorEditor::layoutMaster (juce::Rectangle<int> inner)
{
    inner.removeFromTop (22); // title strip, painted
    const auto rowHeight = inner.getHeight() / 5;

    for (auto* knob : { &highPassKnob, &lowPassKnob, &toneKnob, &wearKnob, &volumeKnob })
        placeKnob (*knob, inner.removeFromTop (juce::jmin (rowHeight, inner.getHeight())), masterKnobMaxSide);
}

void SorvaneAudioProcessorEditor::placeKnob (Knob& knob, juce::Rectangle<int> cell, int maxSide)
{
    knob.label.setBounds (cell.removeFromBottom (juce::jmin (captionHeight, cell.getHeight())));
    const auto side = juce::jmin (maxSide, cell.getHeight(), cell.getWidth());
    knob.setBounds (cell.getX() + (cell.getWidth() - side) / 2, cell.getY() + (cell.getHeight() - side) / 2, side,
                    side);
}
