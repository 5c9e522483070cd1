/*
 * Implements the controls a module is built from: knobs, selector, option rows, and the module and
 * sync switches. Apart from the knob, they hold a ParameterLink, whose callback copies a parameter
 * value into the widget's state, while user picks go the other way through link->set. A knob
 * instead uses a slider attachment, which bind can swap for another parameter at run time. Dimming
 * changes only the look: a knob redraws itself in duller colours, while the other dimmable
 * controls fade through component alpha, which the option rows also read for their texts.
 */
#include "editor/PedalWidgets.h"

#include "editor/PedalLookAndFeel.h"
#include "processor/ParameterIds.h"

namespace
{
constexpr juce::uint8 dimmedCaptionAlpha = 0x8c;
constexpr float dimmedControlAlpha = 0.6f;
constexpr float captionKerning = 0.06f;
constexpr int captionHeight = 18;
constexpr int switchHeight = 22;

juce::Font captionFont()
{
    return PedalFonts::sans (12.0f, "Bold").withExtraKerningFactor (captionKerning);
}

// Sets the alpha only if it really changes. Component keeps alpha in steps of 1/255, so a
// difference of up to half a step counts as equal to what was stored.
void fade (juce::Component& control, bool dimmed)
{
    const auto alpha = dimmed ? dimmedControlAlpha : 1.0f;
    if (std::abs (control.getAlpha() - alpha) > 0.5f / 255.0f)
        control.setAlpha (alpha);
}
} // namespace

//==============================================================================
juce::String Knob::tooltipFor (const juce::String& paramID)
{
    // A synced knob and its free-running form have separate entries, because bind looks the
    // tooltip up again for each parameter. An ID that is not listed gets an empty tooltip.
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

Knob::Knob (juce::RangedAudioParameter& parameter, const juce::String& knobName, float captionFontHeight)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    const auto update = [this] { updateCaption(); };
    onHoverChange = update;
    onDragStart = update;
    onDragEnd = update;
    onValueChange = update;
    // Double-click runs onEditValue if the owner has set it; the reset to the default is an
    // Alt-click, set up in bind.
    onDoubleClick = [this]
    {
        if (onEditValue)
            onEditValue (*this);
    };

    caption.setFont (PedalFonts::sans (captionFontHeight, "Bold").withExtraKerningFactor (captionKerning));
    caption.setJustificationType (juce::Justification::centred);
    caption.setInterceptsMouseClicks (false, false);

    bind (parameter, knobName);
}

Knob::~Knob() = default;

void Knob::bind (juce::RangedAudioParameter& parameter, const juce::String& knobName)
{
    // Stored before the new attachment is made, as that can change the slider's value and so run
    // updateCaption, which reads the name.
    name = knobName;
    setTooltip (tooltipFor (parameter.paramID));

    // The old binding goes first, so that adapting the knob to the new range writes nothing
    // back to the parameter it leaves.
    attachment.reset();
    ParameterLink::name (*this, parameter);
    // The attachment gives the slider the parameter's range and value-to-text conversion, then
    // moves the knob to the parameter's current value.
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, *this);
    // The slider works in the parameter's own units, so the normalised default (0 to 1) is
    // converted first. It is set on every bind because the default belongs to the parameter, not
    // to the knob.
    setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()),
                               juce::ModifierKeys::altModifier);
    // Needed even when the value happens to be the same number as before, because then no
    // onValueChange arrives to show the new name.
    updateCaption();
}

void Knob::setDimmed (bool shouldBeDimmed)
{
    if (dimmed == shouldBeDimmed)
        return;
    dimmed = shouldBeDimmed;
    repaint();
    updateCaption();
}

void Knob::updateCaption()
{
    const bool active = isMouseOverOrDragging() || isMouseButtonDown();
    const auto text = active ? getTextFromValue (getValue()) : name.toUpperCase();
    auto colour = active ? CaptionColours::activeCaption : PedalColours::panelLabel;

    if (caption.getText() != text)
        caption.setText (text, juce::dontSendNotification);

    if (dimmed)
        colour = colour.withAlpha (dimmedCaptionAlpha);

    caption.setColour (juce::Label::textColourId, colour);
}

// Adds the caption as a sibling rather than a child: it lies below the knob's square, where a
// child would be clipped.
void Knob::addTo (juce::Component& parent)
{
    parent.addAndMakeVisible (*this);
    parent.addAndMakeVisible (caption);
}

// Cuts the caption off the bottom of the cell and centres the largest allowed square in what is
// left. A 56 x 68 cell with maxSide 48 leaves 56 x 50, giving a 48 px knob 4 px from the left and
// 1 px from the top. In a cell of 18 px or less the caption takes the full height and the side is
// 0.
void Knob::place (juce::Rectangle<int> cell, int maxSide)
{
    caption.setBounds (cell.removeFromBottom (juce::jmin (captionHeight, cell.getHeight())));
    const auto side = juce::jmin (maxSide, cell.getHeight(), cell.getWidth());
    setBounds (cell.getX() + (cell.getWidth() - side) / 2, cell.getY() + (cell.getHeight() - side) / 2, side, side);
}

void Knob::paint (juce::Graphics& g)
{
    auto& look = getLookAndFeel();
    const auto area = look.getSliderLayout (*this).sliderBounds;
    const auto position = (float) valueToProportionOfLength (getValue());
    const auto rotary = getRotaryParameters();

    // The framework's look-and-feel interface has no word for a module that is off, so the knob
    // asks the pedal's own look for its dimmed brass directly.
    if (auto* pedalLook = dynamic_cast<FuzzLookAndFeel*> (&look))
        pedalLook->drawKnob (g, area, position, rotary.startAngleRadians, rotary.endAngleRadians, dimmed);
    else
        look.drawRotarySlider (g, area.getX(), area.getY(), area.getWidth(), area.getHeight(), position,
                               rotary.startAngleRadians, rotary.endAngleRadians, *this);
}

//==============================================================================
Selector::Selector (juce::RangedAudioParameter& parameter, const juce::String& caption, juce::StringArray positions,
                    const juce::String& tooltip)
{
    name = caption;
    options = std::move (positions);
    setTooltip (tooltip);
    // The title is the tooltip up to its colon, so the octave switch is titled "Octave". Without a
    // colon it is the whole tooltip.
    setTitle (tooltip.upToFirstOccurrenceOf (":", false, false));

    link = std::make_unique<ParameterLink> (*this, parameter,
                                            [this] (float value)
                                            {
                                                // Rounds to the nearest position and keeps it in
                                                // range; with Off and On, 0 stays 0 and anything
                                                // above 1 gives 1.
                                                const auto newIndex = juce::jlimit (
                                                    0, juce::jmax (1, options.size() - 1), juce::roundToInt (value));
                                                if (newIndex != index)
                                                {
                                                    index = newIndex;
                                                    repaint();
                                                }
                                            });
    onPick = [this] (int picked) { link->set ((float) picked); };
}

Selector::~Selector() = default;

void Selector::setDimmed (bool dimmed)
{
    fade (*this, dimmed);
}

//==============================================================================
OptionRow::OptionRow (juce::Component& slideToShow, const juce::String& captionText, int widthOfSwitch)
    : slider (slideToShow), caption (captionText), switchWidth (widthOfSwitch)
{
    // The switch is a member of the derived row, which adds it once it is made.
}

OptionRow::~OptionRow() = default;

void OptionRow::setDimmed (bool dimmed)
{
    // Only the switch fades as a whole; the texts take the same fade through their colour.
    const auto before = slider.getAlpha();
    fade (slider, dimmed);
    // The texts read the switch's alpha in textColour, so a change there needs a repaint of the
    // whole row and not just of the switch.
    if (! juce::approximatelyEqual (before, slider.getAlpha()))
        repaint();
}

void OptionRow::resized()
{
    // The switch in the middle of the cell, its top 17 px above the cell's middle less 9.
    const auto t = getHeight() >= 19 ? getHeight() / 2 - 9 : 0;
    // In a 70 x 68 cell the 46 px switch lands at x = 12 and, with t = 25, at y = 8, which ends it
    // at 30.
    slider.setBounds (getWidth() / 2 - switchWidth / 2, t - 17, switchWidth, switchHeight);
}

juce::Colour OptionRow::textColour (int alpha) const
{
    // While dimmed the switch's alpha is 0.6, so a text asking for 97 is drawn at 58.
    return PedalColours::panelLabel.withAlpha (
        (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) alpha * slider.getAlpha())));
}

void OptionRow::show (int newIndex)
{
    if (newIndex != index)
    {
        index = newIndex;
        repaint();
    }
}

void OptionRow::paint (juce::Graphics& g)
{
    paintOptions (g);

    const auto cell = getLocalBounds().toFloat();
    g.setColour (textColour());
    // The caption strip is 18 px high, as for the knobs, so captions line up across cells that
    // share a bottom edge.
    PedalDraw::fittedText (g, caption, captionFont(), cell.withTop (cell.getBottom() - 18.0f),
                           juce::Justification::centred, 1, 0.8f);
}

//==============================================================================
SwitchRow::SwitchRow (juce::RangedAudioParameter& parameter, const juce::String& tooltip,
                      const juce::String& captionText, const juce::String& left, const juce::String& right)
    : OptionRow (slide, captionText, 46), leftText (left), rightText (right)
{
    slide.setTitle (tooltip);
    slide.setTooltip (tooltip);
    addAndMakeVisible (slide);

    // The toggle state is the two-item choice: off = item 0 (left), on = item 1 (right).
    link = std::make_unique<ParameterLink> (slide, parameter,
                                            [this] (float value)
                                            {
                                                const auto newIndex = juce::roundToInt (value);
                                                // Set without notification, or the update would
                                                // count as a click and onClick would send the value
                                                // straight back to the parameter.
                                                slide.setToggleState (newIndex > 0, juce::dontSendNotification);
                                                show (newIndex);
                                            });
    // Relies on the button having flipped its state before onClick runs, so the state read here is
    // the new one.
    slide.onClick = [this] { link->set (slide.getToggleState() ? 1.0f : 0.0f); };
}

SwitchRow::~SwitchRow() = default;

void SwitchRow::paintOptions (juce::Graphics& g)
{
    // Under the two ends of the switch, reaching a little beyond the cell for long words.
    constexpr float textHeight = 14.0f;
    constexpr int unselectedAlpha = 97;
    const auto bandY = optionTop();
    const auto left = -7.0f;
    const auto width = (float) getWidth() + 14.0f;
    // Two equal boxes with a 4 px gap in the middle. In a 70 px cell they run from -7 to 33 and
    // from 37 to 77, the left text set flush right and the right one flush left.
    const auto half = width / 2.0f;
    const auto optionFont = PedalFonts::sans (9.5f, "Bold").withExtraKerningFactor (0.02f);

    // The chosen word has the label's own alpha, the other 97 of 255. An index other than 0 or 1
    // leaves both faint.
    g.setColour (textColour (index == 0 ? PedalColours::panelLabel.getAlpha() : unselectedAlpha));
    PedalDraw::fittedText (g, leftText, optionFont, { left, bandY, half - 2.0f, textHeight },
                           juce::Justification::centredRight, 1, 0.6f);

    const auto rightX = left + half + 2.0f;
    g.setColour (textColour (index == 1 ? PedalColours::panelLabel.getAlpha() : unselectedAlpha));
    PedalDraw::fittedText (g, rightText, optionFont, { rightX, bandY, left + width - rightX, textHeight },
                           juce::Justification::centredLeft, 1, 0.6f);
}

//==============================================================================
ChoiceRow::ChoiceRow (juce::RangedAudioParameter& parameter, const juce::String& tooltip,
                      const juce::String& captionText)
    : OptionRow (choice, captionText, 54), choices (parameter.getAllValueStrings())
{
    // At least 1, so the upper limit in the callback below cannot drop under the lower one.
    choice.numChoices = juce::jmax (1, choices.size());
    choice.index = 0;
    choice.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    choice.setTitle (tooltip);
    choice.setTooltip (tooltip);
    addAndMakeVisible (choice);

    link = std::make_unique<ParameterLink> (choice, parameter,
                                            [this] (float value)
                                            {
                                                const auto newIndex =
                                                    juce::jlimit (0, choice.numChoices - 1, juce::roundToInt (value));
                                                if (newIndex != choice.index)
                                                {
                                                    choice.index = newIndex;
                                                    choice.repaint();
                                                }
                                                show (newIndex);
                                            });
    choice.onPick = [this] (int picked)
    {
        link->set ((float) picked);
        // Makes sure the text follows the pick; if the link's callback has already shown it, this
        // does nothing.
        show (picked);
    };
}

ChoiceRow::~ChoiceRow() = default;

void ChoiceRow::paintOptions (juce::Graphics& g)
{
    // A negative index falls back to the first choice. An empty list gives empty text, since
    // StringArray returns an empty string when out of range.
    const auto selected = choices[juce::jmax (0, index)].toUpperCase();
    g.setColour (textColour());
    PedalDraw::fittedText (g, selected, PedalFonts::sans (10.0f, "Bold").withExtraKerningFactor (0.03f),
                           { 0.0f, optionTop(), (float) getWidth(), 14.0f }, juce::Justification::centred, 1, 0.8f);
}

//==============================================================================
ModuleToggle::ModuleToggle (juce::RangedAudioParameter& parameter, const juce::String& title, juce::Colour moduleColour,
                            std::function<void (bool)> shown)
    : ModuleSwitch (title, moduleColour)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Switch " + title.toLowerCase() + " on / off");
    link = std::make_unique<ParameterLink> (*this, parameter,
                                            [this, shown = std::move (shown)] (float value)
                                            {
                                                // Values above 0.5 count as on. The state is set
                                                // silently so that `clicked` does not run and write
                                                // it back.
                                                setToggleState (value > 0.5f, juce::dontSendNotification);
                                                shown (value > 0.5f);
                                            });
}

ModuleToggle::~ModuleToggle() = default;

void ModuleToggle::clicked()
{
    link->set (getToggleState() ? 1.0f : 0.0f);
}

//==============================================================================
SyncToggle::SyncToggle (juce::RangedAudioParameter& parameter, std::function<void (bool)> shown)
{
    link = std::make_unique<ParameterLink> (*this, parameter,
                                            [this, shown = std::move (shown)] (float value)
                                            {
                                                setToggleState (value > 0.5f, juce::dontSendNotification);
                                                // In a PedalModule this rebinds the shared knob, for
                                                // example from Rate to Note when sync goes on.
                                                shown (value > 0.5f);
                                            });
}

SyncToggle::~SyncToggle() = default;

void SyncToggle::setDimmed (bool dimmed)
{
    // Only the look changes: the lamp still takes clicks, so sync can be switched while the module
    // is off.
    fade (*this, dimmed);
}

void SyncToggle::clicked()
{
    // Sends 1 or 0 to the parameter; the knob is not touched here but rebound by the callback
    // given to the link.
    link->set (getToggleState() ? 1.0f : 0.0f);
}
