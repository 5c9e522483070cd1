/*
 * Paints the deck's chrome keys and pitch fader and ties them to plugin parameters. A press on a
 * key goes out through link.set, and the link's callback stores the new state and repaints; the
 * mouse handlers never write that state themselves, so the picture follows the parameter. The
 * pitch fader leaves its value to a JUCE slider attachment and uses its callbacks to repaint the
 * scale and value text around it. Hover and press state stay inside the components.
 */
#include "editor/DeckControls.h"

#include "editor/PedalLookAndFeel.h"

namespace
{
/** Each RGB channel scaled by `factor`, alpha kept. */
juce::Colour scaledChannels (juce::Colour colour, float factor)
{
    // The factor has to stay within 0 … 1, because the cast to 8 bits wraps larger results: 200 ×
    // 1.5 = 300 would become 44.
    const auto scale = [factor] (juce::uint8 channel) { return (juce::uint8) juce::roundToInt (channel * factor); };
    return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()),
                         colour.getAlpha());
}

/** Each RGB channel moved towards white: the distance to 255 is scaled by `factor`. */
juce::Colour lightenedChannels (juce::Colour colour, float factor)
{
    // With a factor of 0.5, a channel at 55 is 200 away from white and ends at 255 − 100 = 155. A
    // factor of 1 changes nothing and 0 gives white.
    const auto lighten = [factor] (juce::uint8 channel)
    { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - channel) * factor); };
    return juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()),
                         colour.getAlpha());
}
} // namespace

//==============================================================================
void DeckDraw::key (juce::Graphics& g, juce::Rectangle<float> r, bool down, bool hover)
{
    // The layers go on from back to front: shadow, chrome, outline, cap, highlight.
    g.setColour (DeckColours::keyShadow);
    g.fillRoundedRectangle (r.translated (1.0f, 2.0f), 4.0f);

    g.setGradientFill (PedalDraw::chromeGradient (r));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (DeckColours::keyOutline);
    g.drawRoundedRectangle (r, 4.0f, 0.7f);

    // The dark cap sinks a little while the key is held down.
    const juce::Rectangle<float> cap (r.getX() + 2.5f, r.getY() + 2.5f + (down ? 0.8f : 0.0f),
                                      juce::jmax (r.getWidth() - 5.0f, 0.0f), juce::jmax (r.getHeight() - 5.0f, 0.0f));
    // Hover changes the upper colour and pressing the lower one, so both states can show at once.
    g.setGradientFill (juce::ColourGradient (
        hover ? DeckColours::keyCapTopHover : DeckColours::keyCapTop, 0.0f, cap.getY(),
        down ? DeckColours::keyCapBottomDown : DeckColours::keyCapBottom, 0.0f, cap.getBottom(), false));
    g.fillRoundedRectangle (cap, 2.5f);

    // The highlight follows the cap's top edge and dims while the key is down. The cast picks the
    // withAlpha overload that takes 0 … 255; the float one expects 0 … 1.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (down ? 0x14 : 0x2e)));
    g.drawLine (r.getX() + 2.0f, cap.getY() + 0.8f, r.getRight() - 2.0f, cap.getY() + 0.8f, 0.85f);
}

//==============================================================================
StartStopButton::StartStopButton (juce::RangedAudioParameter& bypass)
    : link (*this, bypass,
            [this] (float value)
            {
                // The parameter means bypass, so its low half is the running state. `running` is
                // declared before `link` and thus already initialised if the callback fires during
                // construction.
                running = value < 0.5f;
                repaint();
            })
{
    setTitle ("Start / Stop");
    setTooltip ("Start / Stop: stopping brakes the record to a halt, then bypasses the effects");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

StartStopButton::~StartStopButton() = default;

void StartStopButton::mouseEnter (const juce::MouseEvent&)
{
    // No hover flag is stored: paint asks isMouseOver itself and only needs the repaint.
    repaint();
}

void StartStopButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void StartStopButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
    // Acts on the press, not the release. 1 bypasses and stops, 0 starts again; `running` changes
    // when the link calls back.
    link.set (running ? 1.0f : 0.0f);
}

void StartStopButton::mouseUp (const juce::MouseEvent&)
{
    // JUCE sends the release to the component that took the press, so the key comes up even if the
    // mouse has left it.
    pressed = false;
    repaint();
}

void StartStopButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The key ends 3 px above the bottom edge, which leaves room for its shadow 2 px lower.
    const juce::Rectangle<float> keyArea (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f));
    DeckDraw::key (g, keyArea, pressed, isMouseOver());

    // These repeat the cap's geometry from DeckDraw::key: 5 px smaller than the key, starting at 1
    // + 2.5 = 3.5 and 0.8 px lower when pressed. Change both together or the lamp drifts off the
    // cap.
    const auto iw = juce::jmax (keyArea.getWidth() - 5.0f, 0.0f);
    const auto ih = juce::jmax (keyArea.getHeight() - 5.0f, 0.0f);
    const auto s = juce::jmin (iw, ih);
    const auto dy = pressed ? 0.8f : 0.0f;
    // The lamp sits in a square at the cap's left end. For a cap of 100 × 20, s is 20 and the
    // inset 6, which leaves a glass of 8 × 8.
    const auto inset = 0.3f * ih;
    const juce::Rectangle<float> glass (3.5f + inset, 3.5f + dy + inset, juce::jmax (s - 2.0f * inset, 0.0f),
                                        juce::jmax (ih - 2.0f * inset, 0.0f));

    const auto red = LampColours::startRed;
    PedalDraw::Lamp lamp;
    lamp.glass = glass;
    lamp.glow = glass.expanded (2.5f);
    lamp.hotSpot = { glass.getCentreX(), glass.getY() };
    // Lit, the red runs from a lighter centre to a darker edge; unlit, both are dark, with the
    // centre still the brighter of the two.
    lamp.centre = running ? lightenedChannels (red, 0.5555556f) : scaledChannels (red, 0.3125f);
    lamp.edge = running ? scaledChannels (red, 0.7692308f) : scaledChannels (red, 0.2f);
    lamp.glowColour = red.withAlpha ((juce::uint8) 0x66);
    lamp.outlineWidth = 0.6f;
    lamp.lit = running;
    PedalDraw::lamp (g, lamp);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
    g.setFont (PedalFonts::sans (9.5f, "Bold").withExtraKerningFactor (0.1f));
    // The text takes the rest of the cap to the right of the lamp's square.
    const juce::Rectangle<int> textArea (juce::roundToInt (3.5f + s), juce::roundToInt (3.5f + dy),
                                         juce::roundToInt (juce::jmax (iw - s - 5.0f, 0.0f)), juce::roundToInt (ih));
    // The string holds UTF-8 bytes beyond ASCII, hence fromUTF8. The text stays on one line and
    // may be squeezed to 85 % of its width to fit.
    g.drawFittedText (juce::String::fromUTF8 ("START \xc2\xb7 STOP"), textArea, juce::Justification::centred, 1, 0.85f);
}

//==============================================================================
SpeedSelector::SpeedSelector (juce::RangedAudioParameter& rpm)
    : link (*this, rpm,
            [this] (float value)
            {
                // The parameter's value serves as a key index, so 1 selects the key marked 45.
                // Clamping keeps it on one of the three keys.
                selected = juce::jlimit (0, 2, juce::roundToInt (value));
                repaint();
            })
{
    setTitle ("Record Speed");
    setTooltip ("Record speed: 45 plays about 5 semitones higher than 33, 78 about 14");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SpeedSelector::~SpeedSelector() = default;

juce::Rectangle<float> SpeedSelector::keyBounds (int index) const
{
    // Three equal keys with 6 px between them.
    const auto k = ((float) getWidth() - 8.0f) / 3.0f;
    // A width of 200 gives k = 64: the keys start at 1, 69 and 137, each 62 wide, and the last
    // ends 1 px before the edge.
    return { 1.0f + (float) index * (k + 4.0f), 1.0f, juce::jmax (k - 2.0f, 0.0f),
             juce::jmax ((float) getHeight() - 4.0f, 0.0f) };
}

int SpeedSelector::keyAt (juce::Point<float> p) const
{
    // Growing each key by 2 px leaves a 2 px strip in the middle of each 6 px gap that belongs to
    // no key. The areas do not overlap, so the order of the search does not matter.
    for (int i = 0; i < 3; ++i)
        if (keyBounds (i).expanded (2.0f).contains (p))
            return i;

    return -1;
}

void SpeedSelector::mouseMove (const juce::MouseEvent& e)
{
    const auto key = keyAt (e.position);
    // The mouse moves far more often than it changes keys, so only a change repaints.
    if (key != hoverKey)
    {
        hoverKey = key;
        repaint();
    }
}

void SpeedSelector::mouseExit (const juce::MouseEvent&)
{
    if (hoverKey != -1)
    {
        hoverKey = -1;
        repaint();
    }
}

void SpeedSelector::mouseDown (const juce::MouseEvent& e)
{
    // A press between the keys gives −1 and sends nothing. The selected key still registers as
    // pressed, but the parameter is left alone.
    pressedKey = keyAt (e.position);
    if (pressedKey >= 0 && pressedKey != selected)
        link.set ((float) pressedKey);

    repaint();
}

void SpeedSelector::mouseUp (const juce::MouseEvent&)
{
    pressedKey = -1;
    repaint();
}

void SpeedSelector::paint (juce::Graphics& g)
{
    // The order must match the parameter's index, which is also the index of the key.
    static const char* const names[] = { "33", "45", "78" };

    const auto font = PedalFonts::sans (11.0f, "Bold").withExtraKerningFactor (0.04f);
    for (int i = 0; i < 3; ++i)
    {
        const auto bounds = keyBounds (i);
        const bool isSelected = i == selected;
        DeckDraw::key (g, bounds, isSelected || i == pressedKey, i == hoverKey);

        // Lies exactly over the selected key's cap, with the same 2.5 px inset and 0.8 px drop as
        // in DeckDraw::key.
        const auto inner = bounds.reduced (2.5f).translated (0.0f, isSelected ? 0.8f : 0.0f);
        if (isSelected)
        {
            // An alpha of 56 out of 255 tints the cap and lets its gradient show through.
            g.setColour (LampColours::speedAmber.withAlpha ((juce::uint8) 0x38));
            g.fillRoundedRectangle (inner, 2.5f);
        }

        g.setColour (isSelected ? LampColours::speedAmber.brighter (0.3f)
                                : juce::Colours::white.withAlpha ((juce::uint8) 0xbf));
        g.setFont (font);
        g.drawText (names[i], inner, juce::Justification::centred, false);
    }
}

//==============================================================================
PitchFader::Fader::Fader() : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox)
{
    setTitle ("Pitch");
    // The literal is split because a hex escape takes in all hex digits that follow; the 8 would
    // otherwise become part of it.
    setTooltip (juce::String::fromUTF8 ("Pitch: \xc2\xb1"
                                        "8 %. Double-click to reset to 0"));
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    // A click on the track must not make the cap jump there: drags move it relative to its value.
    setSliderSnapsToMousePosition (false);
}

PitchFader::Fader::~Fader() = default;

double PitchFader::Fader::snapValue (double attemptedValue, DragMode)
{
    // The slider passes values set with the mouse through here: 0.2 and −0.2 become 0, while 0.25
    // itself stays. A value set by automation does not come this way and is shown as it is.
    return std::abs (attemptedValue) < centreSnap ? 0.0 : attemptedValue;
}

void PitchFader::Fader::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    // The value text lies outside the fader's bounds, so its owner has to be told to repaint. The
    // check matters because calling an empty std::function throws.
    if (onHoverChange)
        onHoverChange();
}

void PitchFader::Fader::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    if (onHoverChange)
        onHoverChange();
}

void PitchFader::Fader::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto c = 0.5f * w;
    // Taking the smaller and larger of the two ends makes the slot independent of which end is the
    // minimum. It reaches 5 px beyond the travel on both sides.
    const auto endA = getPositionOfValue (getMinimum());
    const auto endB = getPositionOfValue (getMaximum());

    const auto slot = juce::Rectangle<float>::leftTopRightBottom (c - 2.5f, juce::jmin (endA, endB) - 5.0f, c + 2.5f,
                                                                  juce::jmax (endA, endB) + 5.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (slot.translated (0.0f, 1.0f), 2.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black, slot.getX(), 0.0f, DeckColours::faderSlotRight,
                                             slot.getRight(), 0.0f, false));
    g.fillRoundedRectangle (slot, 2.5f);

    const auto p = getPositionOfValue (getValue());
    const auto cap = juce::Rectangle<float> (w - 2.0f, 22.0f).withCentre ({ c, p });
    g.setColour (DeckColours::faderCapShadow);
    g.fillRoundedRectangle (cap.translated (1.5f, 2.5f), 3.0f);
    g.setGradientFill (PedalDraw::chromeGradient (cap));
    g.fillRoundedRectangle (cap, 3.0f);

    // The same condition as PitchFader::showsValue, so the cap changes colour when the value text
    // appears.
    const bool active = isMouseOverOrDragging() || getThumbBeingDragged() >= 0;
    const auto face = cap.reduced (2.0f);
    g.setGradientFill (juce::ColourGradient (active ? DeckColours::faderFaceTopActive : DeckColours::faderFaceTop, 0.0f,
                                             face.getY(), DeckColours::faderFaceBottom, 0.0f, face.getBottom(), false));
    g.fillRoundedRectangle (face, 2.0f);

    // Each groove is a dark line with a faint light one 0.8 px below, which makes it look cut in.
    // The middle is left out for the white index line.
    for (auto offset : { -6.0f, -3.0f, 3.0f, 6.0f })
    {
        const auto y = p + offset;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
        g.drawLine (face.getX() + 2.0f, y, face.getRight() - 2.0f, y, 0.85f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        g.drawLine (face.getX() + 2.0f, y + 0.8f, face.getRight() - 2.0f, y + 0.8f, 0.6f);
    }

    // The index line sits exactly at the value's position, so it can be read against the scale
    // that PitchFader paints beside it.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xf2));
    g.drawLine (face.getX() + 1.0f, p, face.getRight() - 1.0f, p, 1.4f);
}

//==============================================================================
PitchFader::PitchFader (juce::RangedAudioParameter& pitch) : attachment (ParameterLink::name (fader, pitch), fader)
{
    // Comes after the attachment is built, because that sets the double-click value to the
    // parameter's default. The modifier makes an Alt-click reset the fader too.
    fader.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    // Repaints the whole component, not just the fader, since the value text is drawn here.
    const auto repaintScale = [this] { repaint(); };
    fader.onValueChange = repaintScale;
    fader.onDragStart = repaintScale;
    fader.onDragEnd = repaintScale;
    fader.onHoverChange = repaintScale;
    addAndMakeVisible (fader);
}

PitchFader::~PitchFader() = default;

bool PitchFader::showsValue() const
{
    return fader.isMouseOverOrDragging() || fader.getThumbBeingDragged() >= 0;
}

void PitchFader::resized()
{
    // 16 px stay free above the fader for the value text, 18 below it for the caption.
    const auto h = getHeight();
    const auto top = juce::jmin (h, 16);
    // A height of 200 leaves the fader 200 − 16 − 18 = 166. Below 34 px the caption's share
    // shrinks first, then the top's, so the height ends at 0 and never goes negative.
    fader.setBounds (11, top, 24, (h - top) - juce::jmin (h - top, 18));
}

void PitchFader::paint (juce::Graphics& g)
{
    const auto darkText = PedalColours::darkText;
    const auto faderBounds = fader.getBounds().toFloat();
    // The slider gives positions in its own coordinates, so its top edge is added to reach this
    // component's.
    const auto yMin = faderBounds.getY() + fader.getPositionOfValue (-8.0);
    const auto yMax = faderBounds.getY() + fader.getPositionOfValue (8.0);
    // Spaces the marks evenly between the two ends: +4 lies 12/16, or three quarters, of the way
    // from −8 to +8. This matches the cap as long as the slider's range has no skew.
    const auto tickY = [yMin, yMax] (int v) { return yMin + (float) (v + 8) / 16.0f * (yMax - yMin); };

    for (int v = -8; v <= 8; v += 2)
    {
        // The marks at both ends and the centre, which also carry labels, are longer and darker.
        const bool major = v == -8 || v == 0 || v == 8;
        const auto length = major ? 7.0f : 4.0f;
        const auto y = tickY (v);
        g.setColour (darkText.withAlpha ((juce::uint8) (major ? 0xbf : 0x66)));
        const auto thickness = major ? 1.2f : 0.9f;
        g.drawLine (faderBounds.getX() - 3.0f - length, y, faderBounds.getX() - 3.0f, y, thickness);
        g.drawLine (faderBounds.getRight() + 3.0f, y, faderBounds.getRight() + 3.0f + length, y, thickness);
    }

    g.setColour (darkText.withAlpha ((juce::uint8) 0xb2));
    g.setFont (PedalFonts::sans (9.0f, "Bold"));
    // The gap of 3 px and the long tick of 7 px end at 10, so the labels start 2 px further out.
    const auto labelX = faderBounds.getRight() + 12.0f;
    const auto labelWidth = juce::jmax (0.0f, (float) getWidth() - labelX);
    const std::pair<int, juce::String> labels[] = { { 8, "+8" },
                                                    { 0, "0" },
                                                    { -8, juce::String::fromUTF8 ("\xe2\x88\x92"
                                                                                  "8") } };
    for (const auto& [v, text] : labels)
        g.drawText (text, juce::Rectangle<float> (labelX, tickY (v) - 6.0f, labelWidth, 12.0f),
                    juce::Justification::centredLeft, false);

    // A text box from 0 to twice the fader's centre puts the text in line with the fader, not with
    // the component, which is wider to hold the labels. With the fader at 11 and 24 wide, the
    // centre is 23 and the box 46.
    const auto spanWidth = 2.0f * faderBounds.getCentreX();
    if (showsValue())
    {
        g.setColour (darkText);
        g.setFont (PedalFonts::sans (10.5f, "Bold"));
        // The attachment gives the slider the parameter's own text conversion, so the value reads
        // as the parameter formats it.
        g.drawText (fader.getTextFromValue (fader.getValue()), juce::Rectangle<float> (0.0f, 0.0f, spanWidth, 16.0f),
                    juce::Justification::centred, false);
    }

    // Uses the same 18 px that resized keeps free below the fader.
    const auto captionHeight = juce::jmin ((float) getHeight(), 18.0f);
    g.setColour (darkText);
    g.setFont (PedalFonts::sans (11.0f, "Bold").withExtraKerningFactor (0.1f));
    g.drawText ("PITCH", juce::Rectangle<float> (0.0f, (float) getHeight() - captionHeight, spanWidth, captionHeight),
                juce::Justification::centred, false);
}
