/*
 * Draws the editor's knobs, switches and lamps and turns mouse input into callbacks or toggle
 * states. In the selector and the choice switch, input ends in pick(), which reports a new
 * position through onPick, then stores the index and repaints. The slide, module and sync switches
 * lean on the framework button's toggle state and add the painting. Lamps are filled in as a
 * PedalDraw::Lamp and drawn by PedalDraw, and both kinds of slide switch share
 * SlideSwitch::paintSlide. The status lamp takes no input: it compares a polled atomic with its
 * last state and repaints on a change.
 */
#include "editor/PedalControls.h"

#include "editor/PedalLookAndFeel.h"

#include <cmath>

namespace
{
// The 8-bit parameter makes a plain literal such as 0x59 (89 of 255, about 35 %) pick the integer
// overload of withAlpha; the float overload expects 0 to 1.
juce::Colour black (juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}

juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
{
    return { top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false };
}

/** Engraved text: a light copy one pixel lower, then the text itself. */
void engravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setColour (white (0x73));
    g.drawText (text, box.translated (0.0f, 1.0f), juce::Justification::centredLeft, false);
    g.setColour (colour);
    g.drawText (text, box, juce::Justification::centredLeft, false);
}

// The module switches and the sync buttons: a lamp in a chrome bezel at the left, centred
// vertically, and the engraved title after it.

juce::Rectangle<float> lampButtonBezel (const juce::Button& button, float size)
{
    const auto width = (float) button.getWidth();
    // x is zero while the button is at least as wide as the bezel. A narrower one gets a negative
    // x that centres the bezel on it: width 9 with size 15 gives -3.
    return { (juce::jmin (width, size) - size) / 2.0f, ((float) button.getHeight() - size) / 2.0f, size, size };
}

/** A lamp of `glassSide` square, `inset` inside its bezel's corner, with a `glowSide` square glow. */
PedalDraw::Lamp lampInBezel (juce::Rectangle<float> bezel, float inset, float glassSide, float glowSide, bool lit)
{
    PedalDraw::Lamp lamp;
    lamp.bezel = bezel;
    lamp.glass =
        juce::Rectangle<float> (glassSide, glassSide).withPosition (bezel.getPosition() + juce::Point (inset, inset));
    // Half the size difference on each side centres the glow on the glass: a 14.4 glow round a 9
    // glass reaches 2.7 beyond it.
    const auto glowMargin = 0.5f * (glowSide - glassSide);
    lamp.glow = juce::Rectangle<float> (glowSide, glowSide)
                    .withPosition (lamp.glass.getPosition() - juce::Point (glowMargin, glowMargin));
    lamp.lit = lit;
    return lamp;
}

void lampButtonTitle (juce::Graphics& g, const juce::Button& button, float bezelSize, float gap, const juce::Font& font,
                      float alpha)
{
    const auto width = (float) button.getWidth();
    // The text normally starts after bezel and gap, at 15 + 7 = 22 for a module switch. In a
    // button too narrow for that, the min pulls the start back to the right edge and the box below
    // ends up empty.
    const auto textX = bezelSize + juce::jmin (width - bezelSize, gap);
    const juce::Rectangle<float> textBox (textX, 0.0f, juce::jmax (0.0f, width - textX), (float) button.getHeight());
    g.setFont (font);
    engravedText (g, button.getButtonText(), textBox, PedalColours::panelLabel.withAlpha (alpha));
}
} // namespace

//==============================================================================
ValueSlider::~ValueSlider() = default;

// The base class goes first, so the slider has dealt with the event before the owner is told. The
// callback carries no state; the owner has to ask the slider.
void ValueSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    if (onHoverChange)
        onHoverChange();
}

void ValueSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    if (onHoverChange)
        onHoverChange();
}

void ValueSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    if (onHoverChange)
        onHoverChange();
}

void ValueSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // Deliberately not the slider's own double-click: a double-click opens the value editor and
    // never resets the knob (Alt-click still does).
    if (onDoubleClick)
        onDoubleClick();
}

//==============================================================================
namespace
{
constexpr float twoOptionSpread = 5.0f * juce::MathConstants<float>::pi / 18.0f; // ±50°
constexpr float threeOptionSpread = juce::MathConstants<float>::pi / 3.0f;       // ±60°
constexpr float centreClickRadius = 1.25f;                                       // × knob radius
} // namespace

SelectorKnob::SelectorKnob()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SelectorKnob::~SelectorKnob() = default;

// The caption strip is taken off first, and the centre sits below the middle of the rest to leave
// room for the marks. A height of 68 less an 18-pixel strip leaves 50: centre at y = 31.5, radius
// 12.
juce::Point<float> SelectorKnob::getKnobCentre() const noexcept
{
    const auto knobHeight = (float) getHeight() - labelHeight;
    return { 0.5f * (float) getWidth(), 0.63f * knobHeight };
}

float SelectorKnob::getKnobRadius() const noexcept
{
    return juce::jmin (0.24f * ((float) getHeight() - labelHeight), 17.0f);
}

// Spaces the positions evenly from -spread to +spread: two give -50° and 50°, three give -60°, 0°
// and 60°. The divisor is at least 1, because getNumPositions returns 2 or more.
float SelectorKnob::positionAngle (int i) const noexcept
{
    const auto spread = options.size() < 3 ? twoOptionSpread : threeOptionSpread;
    return (float) i * 2.0f * spread / (float) (getNumPositions() - 1) - spread;
}

// onPick runs before index changes and gets newIndex as passed in, so callers must hand over a
// value in range, as step and mouseDown do. Picking the current index does nothing.
void SelectorKnob::pick (int newIndex)
{
    if (newIndex != index && onPick)
        onPick (newIndex);

    // index is public and the callback could have set it already, so it is compared afresh; if it
    // matches, no repaint is needed here.
    newIndex = juce::jlimit (0, getNumPositions() - 1, newIndex);
    if (newIndex != index)
    {
        index = newIndex;
        repaint();
    }
}

// Clamps where a click would wrap, so a drag or the wheel stops at the end positions.
void SelectorKnob::step (int direction)
{
    pick (juce::jlimit (0, getNumPositions() - 1, index + direction));
}

bool SelectorKnob::hitTest (int, int y)
{
    // The caption strip does not take clicks.
    return y < getHeight() - (int) labelHeight;
}

void SelectorKnob::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void SelectorKnob::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void SelectorKnob::mouseDown (const juce::MouseEvent& e)
{
    // Has to come before the early return below: each press starts a fresh drag, without leftovers
    // from the last one.
    dragAccumulator = 0.0f;
    lastDragX = e.position.x;

    const auto c = getKnobCentre();
    const auto radius = getKnobRadius();

    // A click on the knob itself or below its centre steps forward and wraps; a click above it
    // points at the nearest position.
    if (e.position.y > c.y || e.position.getDistanceFrom (c) <= centreClickRadius * radius)
    {
        pick ((index + 1) % getNumPositions());
        return;
    }

    // With x first and y pointing up, atan2 gives radians clockwise from twelve o'clock, the
    // measure positionAngle uses. Presses below the centre have returned already, so the angle
    // stays within ±90° and needs no wrap-around. A press 20 right of and 20 above the centre is
    // 45°; of -60°, 0° and 60° the last is nearest. A tie keeps the lower index.
    const auto clickAngle = std::atan2 (e.position.x - c.x, c.y - e.position.y);
    int nearest = 0;
    for (int i = 1; i < getNumPositions(); ++i)
        if (std::abs (positionAngle (i) - clickAngle) < std::abs (positionAngle (nearest) - clickAngle))
            nearest = i;

    pick (nearest);
}

// Sums small moves until they reach dragStep: two moves of 10 pixels make 20 and give one step,
// and the 2 left over are dropped. A single move of 40 also gives one step, since the sum is
// cleared after it.
void SelectorKnob::mouseDrag (const juce::MouseEvent& e)
{
    dragAccumulator += e.position.x - lastDragX;
    lastDragX = e.position.x;

    if (std::abs (dragAccumulator) >= dragStep)
    {
        step (dragAccumulator > 0.0f ? 1 : -1);
        dragAccumulator = 0.0f;
    }
}

void SelectorKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Takes the stronger axis, the vertical one on a tie. Sideways motion counts in reverse:
    // deltaX 0.3 against deltaY 0.1 gives -0.3, a step back. The size of the movement does not
    // matter, only its sign.
    const auto v = std::abs (wheel.deltaY) < std::abs (wheel.deltaX) ? -wheel.deltaX : wheel.deltaY;
    if (v != 0.0f)
        step (v > 0.0f ? 1 : -1);
}

void SelectorKnob::paint (juce::Graphics& g)
{
    const auto c = getKnobCentre();
    const auto radius = getKnobRadius();
    paintOptionMarks (g, c, radius);
    paintKnob (g, c, radius);
    paintCaption (g);
}

void SelectorKnob::paintOptionMarks (juce::Graphics& g, juce::Point<float> c, float radius)
{
    const auto font = PedalFonts::sans (9.0f, "Bold").withExtraKerningFactor (0.03f);
    const auto width = (float) getWidth();
    // There can be fewer texts than positions, as getNumPositions does not go below 2; a position
    // without a text gets no tick.
    const auto numOptions = juce::jmin (options.size(), getNumPositions());

    for (int i = 0; i < numOptions; ++i)
    {
        const auto theta = positionAngle (i);
        const auto tickEnd = c.getPointOnCircumference (radius + 6.0f, theta);
        g.setColour (PedalColours::panelLabel.withAlpha ((juce::uint8) 0xb2));
        g.drawLine ({ c.getPointOnCircumference (radius + 2.5f, theta), tickEnd }, 1.2f);

        const auto text = options[i].toUpperCase();
        const auto boxWidth = PedalFonts::stringWidth (font, text) + 2.0f;
        constexpr float boxHeight = 11.0f;
        float x, top;

        if (options.size() == 3 && i == 1)
        {
            // The middle of three sits straight above the knob.
            x = c.getPointOnCircumference (radius + 12.0f, theta).x - 0.5f * boxWidth;
            top = c.y - std::cos (theta) * (radius + 12.0f) - 0.5f * boxHeight;
        }
        else
        {
            // The others hang outwards from their tick, 12 above its outer end.
            x = theta < 0.0f ? tickEnd.x + 3.0f - boxWidth : tickEnd.x - 3.0f;
            top = tickEnd.y - 12.0f;
        }
        // Keeps the text inside the control. The inner max stops the upper limit from falling
        // below 0 when the text is wider than the control, as jlimit needs its limits in order.
        x = juce::jlimit (0.0f, juce::jmax (0.0f, width - boxWidth), x);

        g.setColour (i == index ? PedalColours::panelLabel : PedalColours::panelLabel.withAlpha ((juce::uint8) 0x61));
        PedalDraw::fittedText (g, text, font, { x, top, boxWidth, boxHeight }, juce::Justification::centred, 1, 0.75f);
    }
}

void SelectorKnob::paintKnob (juce::Graphics& g, juce::Point<float> c, float radius)
{
    const auto hover = isMouseOver (true);
    const auto body = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c);

    g.setColour (black (0x61));
    g.fillEllipse (body.translated (0.08f * radius, 0.16f * radius));

    g.setGradientFill ({ hover ? ControlColours::selectorTopHover : ControlColours::selectorTop,
                         c.translated (-radius, -radius), ControlColours::selectorBottom,
                         c.translated (0.7f * radius, radius), false });
    g.fillEllipse (body);
    g.setColour (white (0x2e));
    g.drawEllipse (body.reduced (0.8f), 0.9f);
    g.setColour (juce::Colours::black);
    g.drawEllipse (body, 0.8f);

    // The chicken-head pointer, drawn pointing up and turned to the selected position.
    const auto theta = positionAngle (juce::jlimit (0, getNumPositions() - 1, index));
    const auto baseWidth = 0.95f * radius;
    const auto tipWidth = 0.42f * radius;
    const auto tipY = -1.12f * radius;
    const auto baseY = 0.8f * radius;

    // Built round the origin, so that the rotation turns it about the knob's centre before it is
    // moved there; the other order would swing it round the control's corner. The tip's curve
    // peaks at about 1.07 × radius, just past the rim.
    juce::Path pointer;
    pointer.startNewSubPath (-0.5f * baseWidth, baseY);
    pointer.lineTo (-0.5f * tipWidth, tipY + 0.5f * tipWidth);
    pointer.quadraticTo (0.0f, tipY - 0.25f * tipWidth, 0.5f * tipWidth, tipY + 0.5f * tipWidth);
    pointer.lineTo (0.5f * baseWidth, baseY);
    pointer.quadraticTo (0.0f, baseY + 0.35f * baseWidth, -0.5f * baseWidth, baseY);
    pointer.closeSubPath();
    pointer.applyTransform (juce::AffineTransform::rotation (theta).translated (c));

    g.setColour (black (0x59));
    // The offset is added after the rotation, so the shadow falls the same way at every position.
    // The gradient below ignores the rotation too.
    g.fillPath (pointer, juce::AffineTransform::translation (0.06f * radius, 0.12f * radius));
    g.setGradientFill ({ ControlColours::pointerTop, c.translated (-radius, -radius), ControlColours::pointerBottom,
                         c.translated (0.5f * radius, 0.6f * radius), false });
    g.fillPath (pointer);
    g.setColour (juce::Colours::black);
    g.strokePath (pointer, juce::PathStrokeType (0.8f));

    g.setColour (white (0x29));
    g.fillEllipse (juce::Rectangle<float> (0.7f * radius, 0.45f * radius)
                       .withCentre (c.translated (-0.25f * radius, -0.35f * radius)));

    g.setColour (ControlColours::pointerLine);
    g.drawLine (
        { c.getPointOnCircumference (0.15f * radius, theta), c.getPointOnCircumference (0.98f * radius, theta) },
        juce::jmax (0.11f * radius, 1.4f));
}

void SelectorKnob::paintCaption (juce::Graphics& g)
{
    const auto stripHeight = juce::jmin (getHeight(), 18);
    g.setColour (PedalColours::panelLabel);
    PedalDraw::fittedText (g, name, PedalFonts::sans (nameFontHeight, "Bold").withExtraKerningFactor (0.06f),
                           juce::Rectangle<int> (0, getHeight() - stripHeight, getWidth(), stripHeight).toFloat(),
                           juce::Justification::centred, 1, 0.75f);
}

//==============================================================================
ChoiceSwitch::ChoiceSwitch() = default;
ChoiceSwitch::~ChoiceSwitch() = default;

// x is a pixel position, not an index. Multiplying before the integer division keeps the segments
// even: 90 pixels and 3 choices turn x = 50 into 150 / 90 = 1. A drag past the right end, x = 100,
// gives 3 and is clamped to 2. numChoices has to be at least 1.
void ChoiceSwitch::pick (int x)
{
    auto newIndex = juce::jlimit (0, numChoices - 1, x * numChoices / juce::jmax (1, getWidth()));

    if (newIndex != index && onPick)
        onPick (newIndex);

    newIndex = juce::jlimit (0, numChoices - 1, newIndex);
    if (newIndex != index)
    {
        index = newIndex;
        repaint();
    }
}

void ChoiceSwitch::mouseDown (const juce::MouseEvent& e)
{
    pick (e.x);
}

void ChoiceSwitch::mouseDrag (const juce::MouseEvent& e)
{
    pick (e.x);
}

void ChoiceSwitch::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ChoiceSwitch::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ChoiceSwitch::paint (juce::Graphics& g)
{
    // Three choices put the thumb at 0, 0.5 and 1; a single one would divide by zero and stays
    // left. The thumb is 15 % wider than a segment, about 0.38 of the channel for three choices.
    const auto position = numChoices > 1 ? (float) index / (float) (numChoices - 1) : 0.0f;
    SlideSwitch::paintSlide (g, getLocalBounds().toFloat(), 1.15f / (float) juce::jmax (1, numChoices), position,
                             isMouseOver (true));
}

//==============================================================================
SlideSwitch::SlideSwitch() : juce::Button ("Mode")
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SlideSwitch::~SlideSwitch() = default;

void SlideSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    paintSlide (g, getLocalBounds().toFloat(), 0.52f, getToggleState() ? 1.0f : 0.0f, highlighted);
}

// Paints from back to front, so the order of the layers matters. It reads no object state, which
// lets ChoiceSwitch draw with it as well.
void SlideSwitch::paintSlide (juce::Graphics& g, juce::Rectangle<float> bounds, float thumbFraction, float position,
                              bool highlighted)
{
    constexpr float corner = 2.5f;
    const auto slot = bounds.reduced (1.0f);

    g.setColour (black (0x59));
    g.fillRoundedRectangle (slot.translated (0.0f, 1.2f), corner);

    g.setGradientFill (vertical (ControlColours::slotTop, ControlColours::slotBottom, slot));
    g.fillRoundedRectangle (slot, corner);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (slot, corner, 0.8f);

    const auto channel = slot.reduced (0.16f * slot.getHeight());
    g.setGradientFill (vertical (ControlColours::channelTop, ControlColours::channelBottom, channel));
    g.fillRect (channel);

    // The thumb travels through the width it leaves free: a channel of 50 and a fraction of 0.52
    // give a thumb of 26 and 24 of travel. Drawn 1 narrower and 0.5 further right, it keeps a
    // half-pixel gap at either end.
    const auto thumbWidth = thumbFraction * channel.getWidth();
    const juce::Rectangle<float> thumb (channel.getX() + position * (channel.getWidth() - thumbWidth) + 0.5f,
                                        channel.getY(), juce::jmax (0.0f, thumbWidth - 1.0f), channel.getHeight());
    g.setGradientFill (vertical (highlighted ? ControlColours::thumbTopHover : ControlColours::thumbTop,
                                 ControlColours::thumbBottom, thumb));
    g.fillRect (thumb);

    // Grip lines across the middle of the thumb: a dark groove with a faint light edge beside it.
    const int grips = thumbFraction > 0.45f ? 6 : 4;
    const auto gripStart = thumb.getX() + 0.12f * thumb.getWidth();
    const auto gripSpan = 0.76f * thumb.getWidth();
    const auto gripTop = thumb.getY() + 0.18f * thumb.getHeight();
    const auto gripBottom = gripTop + 0.64f * thumb.getHeight();

    for (int k = 0; k < grips; ++k)
    {
        const auto x = gripStart + ((float) k + 0.5f) * gripSpan / (float) grips;
        g.setColour (black (0xcc));
        g.drawLine (x, gripTop, x, gripBottom, 1.2f);
        g.setColour (white (0x24));
        g.drawLine (x + 1.0f, gripTop, x + 1.0f, gripBottom, 0.8f);
    }

    g.setColour (white (0x40));
    g.drawLine (thumb.getX(), thumb.getY() + 0.5f, thumb.getRight(), thumb.getY() + 0.5f, 0.8f);
}

//==============================================================================
ModuleSwitch::ModuleSwitch (const juce::String& title, juce::Colour moduleColour)
    : juce::Button (title), colour (moduleColour)
{
    setButtonText (title);
    setClickingTogglesState (true);
}

ModuleSwitch::~ModuleSwitch() = default;

juce::Font ModuleSwitch::titleFont()
{
    return PedalFonts::sans (13.0f, "Bold").withExtraKerningFactor (0.16f);
}

void ModuleSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();
    const auto bezel = lampButtonBezel (*this, bezelSize);
    g.setColour (black (0x4c));
    g.fillEllipse (bezel.translated (0.6f, 1.0f));

    // 3 + 9 + 3 fills the 15-pixel bezel. The glint and hot spot below are fixed offsets worked
    // out for a glass of 9, so they have to change along with it.
    auto lamp = lampInBezel (bezel, 3.0f, 9.0f, 14.4f, on);
    const auto glass = lamp.glass.getPosition();
    lamp.glint = { glass.x + 1.8f, glass.y + 1.62f, 2.88f, 2.88f };
    lamp.hotSpot = glass + juce::Point (4.5f, 2.7f);
    lamp.centre = on ? colour.brighter (0.9f) : colour.darker (1.6f);
    lamp.edge = on ? colour.darker (0.3f) : colour.darker (3.5f);
    lamp.glowColour = colour.withAlpha ((juce::uint8) 0x59);
    lamp.glintColour = white (on ? 0xb2 : 0x40);
    PedalDraw::lamp (g, lamp);

    lampButtonTitle (g, *this, bezelSize, titleGap, titleFont(), on ? 1.0f : (highlighted ? 0.7f : 0.5f));
}

//==============================================================================
SyncButton::SyncButton() : juce::Button ("SYNC")
{
    setButtonText ("SYNC");
    setClickingTogglesState (true);
    setTooltip ("Lock to host tempo: the knob picks a note value instead");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SyncButton::~SyncButton() = default;

juce::Font SyncButton::font()
{
    return PedalFonts::sans (10.0f, "Bold").withExtraKerningFactor (0.12f);
}

// Measures with the font that paintButton uses and rounds up so the text is not cut: 27.3 of text
// gives 27.3 + 11 + 5 + 2 = 45.3, so 46.
int SyncButton::getIdealWidth() const
{
    constexpr float margin = 2.0f;
    return (int) std::ceil (font().getStringWidthFloat ("SYNC") + bezelSize + textGap + margin);
}

void SyncButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();
    auto lamp = lampInBezel (lampButtonBezel (*this, bezelSize), 2.0f, 7.0f, 12.0f, on);
    lamp.hotSpot = { lamp.glass.getX() + 3.5f, lamp.glass.getY() };
    lamp.centre = on ? LampColours::syncLitCentre : LampColours::syncDarkCentre;
    lamp.edge = on ? LampColours::syncLitEdge : LampColours::syncDarkEdge;
    lamp.glowColour = LampColours::syncGlow;
    lamp.outlineWidth = 0.6f;
    PedalDraw::lamp (g, lamp);

    lampButtonTitle (g, *this, bezelSize, textGap, font(), on ? 1.0f : (highlighted ? 0.75f : 0.55f));
}

//==============================================================================
StatusLed::StatusLed (std::atomic<float>* bypassValue) : value (bypassValue), lit (readLit())
{
    // value is declared before lit, so it is already set when readLit fills lit, and the first
    // paint shows the right state. The lamp keeps a plain pointer and does not own the atomic,
    // which has to outlive it.
    setInterceptsMouseClicks (false, false);
    polling.start();
}

StatusLed::~StatusLed() = default;

bool StatusLed::readLit() const noexcept
{
    // Without a value to follow the lamp shows the effects as on.
    return value == nullptr || value->load() < 0.5f;
}

void StatusLed::poll()
{
    const auto now = readLit();
    if (now != lit)
    {
        lit = now;
        repaint();
    }
}

void StatusLed::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat().reduced (1.0f);
    const auto glass = b.reduced (0.2f * b.getWidth());
    const auto lw = glass.getWidth();
    const auto lh = glass.getHeight();

    PedalDraw::Lamp lamp;
    lamp.bezel = b;
    lamp.glass = glass;
    // The margin is a quarter of the glass's width on all four sides, even if the glass is not
    // square: 12 wide gives a glow 18 wide.
    lamp.glow = { glass.getX() - 0.25f * lw, glass.getY() - 0.25f * lw, lw + 0.5f * lw, lh + 0.5f * lw };
    lamp.hotSpot = { glass.getX() + 0.5f * lw, glass.getY() + 0.3f * lh };
    lamp.centre = lit ? LampColours::powerLitCentre : LampColours::powerDarkCentre;
    lamp.edge = lit ? LampColours::powerLitEdge : LampColours::powerDarkEdge;
    lamp.glowColour = LampColours::powerGlow;
    lamp.lit = lit;
    PedalDraw::lamp (g, lamp);
}
