#include "editor/PluginEditor.h"

#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr float masterCaptionFontHeight = 14.0f;
constexpr int masterKnobMaxSide = 74;

/** The master plate's knobs, from top to bottom. */
constexpr std::pair<const char*, const char*> masterKnobSpecs[] = {
    { ParamId::highPass, "High Pass" }, { ParamId::lowPass, "Low Pass" }, { ParamId::tone, "Tone" },
    { ParamId::wear, "Wear" },          { ParamId::volume, "Volume" },
};
} // namespace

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
      speedKeys (*processorToEdit.apvts.getParameter (ParamId::ttRpm)),
      pitchFader (*processorToEdit.apvts.getParameter (ParamId::ttPitch))
{
    // Every widget binds itself to its parameter and sets its own title, tooltip and cursor; the
    // status lamp ignores the mouse and polls `bypass` by itself.

    setLookAndFeel (&lookAndFeel);

    const auto editValue = [this] (Knob& knob) { editKnobValue (knob); };
    for (size_t i = 0; i < modules.size(); ++i)
    {
        modules[i] = std::make_unique<PedalModule> (PedalModule::specs()[i], audioProcessor.apvts);
        for (int k = 0; k < 3; ++k)
            modules[i]->getKnob (k).onEditValue = editValue;
        face.addAndMakeVisible (*modules[i]);
    }

    for (size_t i = 0; i < masterKnobs.size(); ++i)
    {
        const auto [paramID, name] = masterKnobSpecs[i];
        masterKnobs[i] =
            std::make_unique<Knob> (*audioProcessor.apvts.getParameter (paramID), name, masterCaptionFontHeight);
        masterKnobs[i]->onEditValue = editValue;
        masterKnobs[i]->addTo (face);
    }

    // The deck lies above every pedal control, and the status lamp above the turntable.
    for (auto* deckWidget : std::initializer_list<juce::Component*> { &turntable, &statusLamp, &presetPlaque,
                                                                      &startStopKey, &speedKeys, &pitchFader })
        face.addAndMakeVisible (deckWidget);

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
    const auto caption = face.getLocalArea (knob.getCaption().getParentComponent(), knob.getCaption().getBounds());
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
    for (auto& module : modules)
        module->setBounds (inner.removeFromTop (juce::jmin (blockHeight, inner.getHeight())).toNearestInt());

    layoutMaster (masterArea.toNearestInt().reduced (10, 22));
}

void SorvaneAudioProcessorEditor::layoutMaster (juce::Rectangle<int> inner)
{
    inner.removeFromTop (22); // title strip, painted
    const auto rowHeight = inner.getHeight() / 5;

    for (auto& knob : masterKnobs)
        knob->place (inner.removeFromTop (juce::jmin (rowHeight, inner.getHeight())), masterKnobMaxSide);
}
