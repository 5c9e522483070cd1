#include "editor/GuiTestTools.h"
#include "editor/PedalControls.h"
#include "editor/PedalLookAndFeel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace GuiTestTools;

namespace
{
float brightness (const juce::Image& image, juce::Rectangle<int> area)
{
    return meanColour (image, area).getPerceivedBrightness();
}

/** A two-option selector in a module cell (72 × 90): knob centre (36, 45.36), radius 17. */
struct OffOnSelector : ::testing::Test
{
    OffOnSelector()
    {
        selector.options = { "Off", "On" };
        selector.setSize (72, 90);
        selector.onPick = [this] (int i) { picks.push_back (i); };
    }

    void press (float x, float y) { selector.mouseDown (mouseEvent (selector, { x, y })); }

    void dragTo (float x, float y, juce::Point<float> from)
    {
        selector.mouseDrag (mouseEvent (selector, { x, y }, juce::ModifierKeys::leftButtonModifier, 1, from));
    }

    void wheel (float dx, float dy)
    {
        juce::MouseWheelDetails details { dx, dy, false, false, false };
        selector.mouseWheelMove (mouseEvent (selector, { 36.0f, 30.0f }, {}), details);
    }

    SelectorKnob selector;
    std::vector<int> picks;

    // Points 30 px from the centre at −50° and +50° (the two positions), and straight above it.
    const juce::Point<float> upperLeft { 13.0f, 26.1f }, upperRight { 59.0f, 26.1f }, above { 36.0f, 10.0f };
};
} // namespace

//==============================================================================
TEST_F (OffOnSelector, ClickAbovePointsAtTheNearestPositionAndTiesGoLow)
{
    press (upperRight.x, upperRight.y);
    EXPECT_EQ (selector.index, 1);
    press (upperRight.x, upperRight.y); // already there: no new pick
    press (upperLeft.x, upperLeft.y);
    EXPECT_EQ (selector.index, 0);
    EXPECT_EQ (picks, (std::vector<int> { 1, 0 }));

    selector.index = 1;
    press (above.x, above.y); // 0° is 50° from both: the lower index wins
    EXPECT_EQ (selector.index, 0);
}

TEST_F (OffOnSelector, ClickOnTheKnobOrBelowItsCentreStepsAndWraps)
{
    const juce::Point<float> steps[] = {
        { 36.0f, 45.0f }, // centre
        { 50.0f, 34.0f }, // above the centre but within 1.25 × the radius
        { 4.0f, 60.0f },  // below the centre, far out to the left
        { 70.0f, 70.0f }, // lower right corner of the knob area
    };
    int expected = 0;
    for (auto point : steps)
    {
        press (point.x, point.y);
        expected = (expected + 1) % 2;
        EXPECT_EQ (selector.index, expected) << point.toString();
    }
}

TEST_F (OffOnSelector, CaptionStripTakesNoClicks)
{
    EXPECT_TRUE (selector.hitTest (36, 71));
    EXPECT_FALSE (selector.hitTest (36, 72));
    EXPECT_FALSE (selector.hitTest (36, 89));
}

TEST_F (OffOnSelector, HorizontalDragStepsEvery18PixelsWithoutWrapping)
{
    press (upperLeft.x, upperLeft.y); // picks Off and starts a drag
    ASSERT_EQ (selector.index, 0);

    dragTo (upperLeft.x + 10.0f, 60.0f, upperLeft); // 10 px right (vertical movement is ignored)
    EXPECT_EQ (selector.index, 0);
    dragTo (upperLeft.x + 17.0f, 0.0f, upperLeft);
    EXPECT_EQ (selector.index, 0);
    dragTo (upperLeft.x + 18.0f, 26.0f, upperLeft); // 18 px in total
    EXPECT_EQ (selector.index, 1);
    dragTo (upperLeft.x + 60.0f, 26.0f, upperLeft); // further right: stays at the end
    EXPECT_EQ (selector.index, 1);
    dragTo (upperLeft.x + 42.0f, 26.0f, upperLeft); // 18 px back
    EXPECT_EQ (selector.index, 0);
    dragTo (upperLeft.x - 30.0f, 26.0f, upperLeft);
    EXPECT_EQ (selector.index, 0);
    EXPECT_EQ (picks, (std::vector<int> { 1, 0 }));

    // A new press forgets what the last drag had gathered.
    dragTo (upperLeft.x - 20.0f, 26.0f, upperLeft); // 10 px right, not yet a step
    press (upperRight.x, upperRight.y);
    selector.index = 0;
    dragTo (upperRight.x + 10.0f, 26.0f, upperRight);
    EXPECT_EQ (selector.index, 0);
}

TEST_F (OffOnSelector, WheelStepsWithoutWrapping)
{
    const struct
    {
        float dx, dy;
        int expected;
    } cases[] = {
        { 0.0f, 0.1f, 1 },   // up: next
        { 0.0f, 0.1f, 1 },   // stays at the end
        { 0.0f, -0.1f, 0 },  // down: previous
        { -0.2f, 0.05f, 1 }, // mostly horizontal, moving left: next
        { 0.2f, 0.0f, 0 },   // horizontal, moving right: previous
        { 0.0f, 0.0f, 0 },   // no movement
    };
    for (const auto& c : cases)
    {
        wheel (c.dx, c.dy);
        EXPECT_EQ (selector.index, c.expected) << c.dx << ", " << c.dy;
    }
}

TEST_F (OffOnSelector, PickReportsTheRawChoiceButShowsItClamped)
{
    selector.pick (5);
    EXPECT_EQ (picks, (std::vector<int> { 5 }));
    EXPECT_EQ (selector.index, 1);

    selector.onPick = nullptr;
    selector.pick (-3); // no callback: still shows the nearest end
    EXPECT_EQ (selector.index, 0);
}

TEST (SelectorKnob, ThreePositionsSitAtMinus60ZeroAndPlus60Degrees)
{
    SelectorKnob selector;
    selector.options = { "A", "B", "C" };
    selector.setSize (72, 90);

    const std::pair<juce::Point<float>, int> clicks[] = {
        { { 36.0f, 10.0f }, 1 }, // straight above
        { { 10.0f, 30.0f }, 0 }, // about −60°
        { { 62.0f, 30.0f }, 2 }, // about +60°
        { { 36.0f, 45.0f }, 0 }, // the centre steps on and wraps
        { { 23.0f, 18.0f }, 1 }, // about −25°: nearer 0° than −60°
    };
    for (const auto& [point, expected] : clicks)
    {
        selector.mouseDown (mouseEvent (selector, point));
        EXPECT_EQ (selector.index, expected) << point.toString();
    }
}

TEST (SelectorKnob, FewerThanTwoOptionsBehaveAsTwoPositions)
{
    SelectorKnob selector;
    selector.options = { "Only" };
    selector.setSize (72, 90);
    EXPECT_EQ (selector.getNumPositions(), 2);
    selector.mouseDown (mouseEvent (selector, { 36.0f, 45.0f }));
    EXPECT_EQ (selector.index, 1);

    // Painting a selector without room for a knob draws nothing wrong and does not crash.
    selector.setSize (10, 10);
    EXPECT_NO_FATAL_FAILURE (render (selector));
}

//==============================================================================
TEST (ChoiceSwitch, SegmentsAtWidth54)
{
    ChoiceSwitch choice;
    choice.setSize (54, 22);
    std::vector<int> picks;
    choice.onPick = [&] (int i) { picks.push_back (i); };

    const std::pair<int, int> cases[] = { { 0, 0 },  { 17, 0 }, { 18, 1 }, { 35, 1 },
                                          { 36, 2 }, { 53, 2 }, { 60, 2 }, { -4, 0 } };
    for (auto [x, expected] : cases)
    {
        choice.mouseDown (mouseEvent (choice, { (float) x, 11.0f }));
        EXPECT_EQ (choice.index, expected) << "x " << x;
    }
    EXPECT_EQ (picks, (std::vector<int> { 1, 2, 0 }));
}

TEST (ChoiceSwitch, DraggingAcrossMovesThroughThePositions)
{
    ChoiceSwitch choice;
    choice.setSize (54, 22);
    std::vector<int> picks;
    choice.onPick = [&] (int i) { picks.push_back (i); };

    choice.mouseDown (mouseEvent (choice, { 2.0f, 11.0f }));
    for (float x = 4.0f; x <= 52.0f; x += 4.0f)
        choice.mouseDrag (
            mouseEvent (choice, { x, 11.0f }, juce::ModifierKeys::leftButtonModifier, 1, { 2.0f, 11.0f }));
    EXPECT_EQ (picks, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (choice.index, 2);
}

TEST (ChoiceSwitch, ZeroWidthCountsAsOnePixel)
{
    ChoiceSwitch choice;
    choice.setSize (0, 22);
    choice.pick (0);
    EXPECT_EQ (choice.index, 0);
    choice.pick (1);
    EXPECT_EQ (choice.index, 2);
}

//==============================================================================
TEST (SlideSwitch, ThumbFollowsThePositionAndLightensOnHover)
{
    // 46 × 22: the channel runs from x 4.2 to 41.8, the thumb is 52 % of it. Row 5 lies inside
    // the thumb's top, below its highlight line, and above the grips.
    const auto paint = [] (float position, bool highlighted)
    {
        juce::Image image (juce::Image::ARGB, 46, 22, true);
        juce::Graphics g (image);
        SlideSwitch::paintSlide (g, { 46.0f, 22.0f }, 0.52f, position, highlighted);
        return image;
    };
    const juce::Rectangle<int> leftEnd (7, 5, 5, 1), rightEnd (34, 5, 5, 1);

    const auto off = paint (0.0f, false);
    const auto on = paint (1.0f, false);
    EXPECT_GT (brightness (off, leftEnd), brightness (off, rightEnd) + 0.15f);
    EXPECT_GT (brightness (on, rightEnd), brightness (on, leftEnd) + 0.15f);

    const auto hovered = paint (0.0f, true);
    EXPECT_GT (brightness (hovered, leftEnd), brightness (off, leftEnd) + 0.02f);

    // The button paints the same from its toggle state.
    SlideSwitch button;
    button.setSize (46, 22);
    button.setToggleState (true, juce::dontSendNotification);
    const auto painted = render (button);
    EXPECT_GT (brightness (painted, rightEnd), brightness (painted, leftEnd) + 0.15f);
}

TEST (ModuleSwitch, LampAndTitleShowTheState)
{
    ModuleSwitch button ("FUZZ", ModuleColours::fuzz);
    button.setSize (80, 20);
    const auto paint = [&button] (bool on, bool highlighted)
    {
        button.setToggleState (on, juce::dontSendNotification);
        juce::Image image (juce::Image::ARGB, 80, 20, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        button.paintButton (g, highlighted, false);
        return image;
    };

    const juce::Rectangle<int> lamp (5, 8, 5, 5), title (22, 0, 58, 20);
    const auto on = paint (true, false);
    const auto off = paint (false, false);
    const auto offHovered = paint (false, true);

    const auto lampOn = meanColour (on, lamp);
    const auto lampOff = meanColour (off, lamp);
    EXPECT_GT (lampOn.getPerceivedBrightness(), lampOff.getPerceivedBrightness() + 0.3f);
    EXPECT_GT (lampOff.getRed(), lampOff.getBlue()); // dark, but still the module's colour

    // Title text: ink at full strength when on, 0.7 while hovered off, 0.5 when off.
    const auto ink = [&title] (const juce::Image& image)
    { return 1.0f - meanColour (image, title).getPerceivedBrightness(); };
    juce::Image blank (juce::Image::ARGB, 80, 20, true);
    blank.clear (blank.getBounds(), juce::Colours::white);
    EXPECT_GT (ink (on), ink (offHovered) + 0.005f);
    EXPECT_GT (ink (offHovered), ink (off) + 0.005f);
    EXPECT_GT (ink (off), ink (blank) + 0.005f);
}

//==============================================================================
TEST (ValueSlider, DoubleClickOnlyCallsBackAndHoverReportsEnterExitAndUp)
{
    ValueSlider slider;
    slider.setRange (0.0, 1.0);
    slider.setValue (0.3);
    slider.setDoubleClickReturnValue (true, 0.8);
    slider.setSize (48, 48);

    int doubleClicks = 0, hovers = 0;
    slider.onDoubleClick = [&] { ++doubleClicks; };
    slider.onHoverChange = [&] { ++hovers; };

    slider.mouseDoubleClick (mouseEvent (slider, { 24.0f, 24.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (doubleClicks, 1);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.3);

    slider.mouseEnter (mouseEvent (slider, { 24.0f, 24.0f }, {}));
    slider.mouseExit (mouseEvent (slider, { 60.0f, 24.0f }, {}));
    slider.mouseUp (mouseEvent (slider, { 24.0f, 24.0f }, {}));
    EXPECT_EQ (hovers, 3);

    // Without callbacks nothing happens at all.
    slider.onDoubleClick = nullptr;
    slider.mouseDoubleClick (mouseEvent (slider, { 24.0f, 24.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.3);
}

//==============================================================================
TEST (StatusLed, FollowsTheBypassValueAndIgnoresTheMouse)
{
    std::atomic<float> bypass { 0.0f };
    StatusLed led (&bypass);
    led.setSize (13, 13);
    EXPECT_TRUE (led.isLit());
    bool clicksSelf = true, clicksChildren = true;
    led.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);
    const auto litImage = render (led);

    bypass = 1.0f;
    EXPECT_TRUE (led.isLit()); // only the timer looks
    pumpFor (4 * StatusLed::pollIntervalMs);
    EXPECT_FALSE (led.isLit());
    const auto darkImage = render (led);
    const juce::Rectangle<int> lamp (5, 5, 3, 3);
    EXPECT_GT (meanColour (litImage, lamp).getRed(), meanColour (darkImage, lamp).getRed() + 60);

    std::atomic<float> bypassedAtStart { 1.0f };
    StatusLed startsDark (&bypassedAtStart);
    EXPECT_FALSE (startsDark.isLit());
}

//==============================================================================
TEST (PedalLook, DimmedToneIsNearlyGreyAndDarker)
{
    const juce::Colour brass (0xffc8952e);
    EXPECT_EQ (FuzzLookAndFeel::tone (brass, false), brass);

    const auto dimmed = FuzzLookAndFeel::tone (brass.withAlpha (0.5f), true);
    EXPECT_NEAR (dimmed.getSaturation(), brass.getSaturation() * 0.12f, 0.01f);
    EXPECT_NEAR (dimmed.getBrightness(), brass.getBrightness() * 0.86f, 0.01f);
    EXPECT_NEAR (dimmed.getFloatAlpha(), 0.5f, 0.01f);
}

TEST (PedalLook, KnobCapsAreRenderedOncePerSizeAndState)
{
    FuzzLookAndFeel lookAndFeel;
    const auto paint = [&] (int size, bool dimmed, float scale = 1.0f)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt (scale * (float) size),
                           juce::roundToInt (scale * (float) size), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        lookAndFeel.drawKnob (g, { size, size }, 0.0f, 1.2f * juce::MathConstants<float>::pi,
                              2.8f * juce::MathConstants<float>::pi, dimmed);
        return image;
    };

    const auto plain = paint (48, false);
    paint (48, false);
    EXPECT_EQ (lookAndFeel.getNumCachedCaps(), 1u);
    const auto dimmed = paint (48, true);
    EXPECT_EQ (lookAndFeel.getNumCachedCaps(), 2u);
    paint (70, false);
    paint (70, false);
    EXPECT_EQ (lookAndFeel.getNumCachedCaps(), 3u);
    // Drawn at three screen pixels to one (a scaled editor on a dense display): a cap with two
    // pixels for each screen pixel joins them.
    paint (70, false, 3.0f);
    EXPECT_EQ (lookAndFeel.getNumCachedCaps(), 4u);
    paint (4, false); // too small for a cap: nothing drawn, no crash

    // Dimmed brass is grey-brown: far less saturated than the plain knob's cap.
    const juce::Rectangle<int> cap (18, 14, 8, 8);
    EXPECT_GT (meanColour (plain, cap).getSaturation(), 0.4f);
    EXPECT_LT (meanColour (dimmed, cap).getSaturation(), 0.15f);
}

TEST (PedalLook, PlateTextureIsBrushedAndTheSameOnEveryRun)
{
    FuzzLookAndFeel first, second;
    const auto& a = first.getPlateTexture();
    const auto& b = second.getPlateTexture();
    ASSERT_EQ (a.getWidth(), 256);
    ASSERT_EQ (a.getHeight(), 512);

    // Plates drawn at a larger scale get their streaks drawn at that scale; smaller ones share the
    // texture of the usual size.
    EXPECT_TRUE (first.getPlateTexture (0.75f) == a);
    EXPECT_EQ (first.getPlateTexture (2.0f).getBounds(), juce::Rectangle<int> (512, 1024));
    EXPECT_EQ (first.getPlateTexture (1.5f).getBounds(), juce::Rectangle<int> (384, 768));

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int differing = 0, lighter = 0, darker = 0;
    const auto base = juce::Colour (0xffc6c6c3).getPerceivedBrightness();
    for (int y = 0; y < 512; y += 3)
    {
        for (int x = 0; x < 256; x += 3)
        {
            const auto pixel = da.getPixelColour (x, y);
            differing += pixel != db.getPixelColour (x, y) ? 1 : 0;
            lighter += pixel.getPerceivedBrightness() > base + 0.01f ? 1 : 0;
            darker += pixel.getPerceivedBrightness() < base - 0.01f ? 1 : 0;
        }
    }
    EXPECT_EQ (differing, 0);
    EXPECT_GT (lighter, 500); // streaks both ways
    EXPECT_GT (darker, 500);
}

TEST (PedalLook, TextsAreSetInTheFacesThePluginCarries)
{
    const auto outline = [] (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    };

    // Whatever the machine has installed.
    const auto bold = PedalFonts::sans (12.0f, "Bold");
    const struct
    {
        juce::Font font;
        const char *family, *style;
    } fonts[] = {
        { bold, "Nimbus Sans", "Bold" },
        { PedalFonts::sans (15.5f, "Medium"), "Nimbus Sans", "Regular" },
        { PedalFonts::logo (38.0f), "C059", "Bold Italic" },
        { PedalFonts::withFractions (bold), "FreeSans", "Bold" },
    };
    for (const auto& f : fonts)
    {
        EXPECT_EQ (f.font.getTypefaceName(), f.family);
        EXPECT_EQ (f.font.getTypefacePtr()->getStyle(), f.style) << f.family;
        EXPECT_FALSE (outline (f.font, "ambrel SOUND").isEmpty()) << f.family;
    }

    // The record label's face has the third, and sets figures and letters as the sans would.
    const auto sans = PedalFonts::sans (20.0f, "Bold").withExtraKerningFactor (0.12f);
    const auto fractions = PedalFonts::withFractions (sans);
    EXPECT_FALSE (outline (fractions, juce::String::fromUTF8 ("\xe2\x85\x93")).isEmpty());
    EXPECT_NEAR (outline (fractions, "1").getBounds().getHeight(), outline (sans, "1").getBounds().getHeight(), 0.05f);
    const auto width = PedalFonts::stringWidth (sans, "33 RPM");
    EXPECT_NEAR (PedalFonts::stringWidth (fractions, "33 RPM"), width, 0.02f * width);
}

TEST (PedalLook, GradientTextRunsFromTopToBottomColour)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        juce::Graphics g (image);
        PedalDraw::gradientText (g, "HH", PedalFonts::sans (56.0f, "Bold"), { 200.0f, 60.0f },
                                 juce::Justification::centred, juce::Colours::red, juce::Colours::lime,
                                 juce::Colours::blue);
    }

    // Ink rows: find the glyphs' top and bottom and look just inside them.
    int top = -1, bottom = -1;
    for (int y = 0; y < 60; ++y)
    {
        bool ink = false;
        for (int x = 0; x < 200 && ! ink; ++x)
            ink = image.getPixelAt (x, y).getAlpha() > 200;
        if (ink && top < 0)
            top = y;
        if (ink)
            bottom = y;
    }
    ASSERT_GT (bottom - top, 20);

    const auto rowColour = [&image] (int y)
    {
        juce::Colour best;
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 250)
                best = image.getPixelAt (x, y);
        return best;
    };
    const auto high = rowColour (top + 2), middle = rowColour ((top + bottom) / 2), low = rowColour (bottom - 2);
    EXPECT_GT (high.getRed(), 180);
    EXPECT_GT (middle.getGreen(), 180);
    EXPECT_GT (low.getBlue(), 180);
}

TEST (PedalLook, ScrewIsChromeWithADarkSlot)
{
    juce::Image image (juce::Image::ARGB, 30, 30, true);
    {
        juce::Graphics g (image);
        PedalDraw::screw (g, { 15.0f, 15.0f }, 10.0f, 0.0f);
    }
    // Slot at angle 0 is vertical through the centre; the head beside it is light chrome.
    EXPECT_LT (image.getPixelAt (15, 9).getPerceivedBrightness(), 0.3f);
    EXPECT_GT (image.getPixelAt (10, 10).getPerceivedBrightness(), 0.6f);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0); // round head: corners stay empty
}
