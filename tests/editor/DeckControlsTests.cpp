/*
 * Exercises the start/stop key, the speed keys and the pitch fader against the parameters of a
 * real processor, without the plugin editor around them. Tests feed synthetic mouse events
 * straight to a widget's handlers and read the parameter back in plain units; changes also run the
 * other way, from parameter to widget. A gesture counter on the processor checks that user changes
 * arrive as matched begin and end pairs. The widgets are built on parameters owned by the
 * fixture's processor, so that has to be constructed before them and destroyed after them.
 */
#include "editor/DeckControls.h"
#include "editor/DeckTestTools.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
class DeckControlsTest : public ::testing::Test
{
protected:
    // Declared first because the references below are taken from its parameter tree during
    // construction. Each lookup is dereferenced at once, so the three IDs must exist.
    SorvaneAudioProcessor processor;
    juce::RangedAudioParameter& bypass = *processor.apvts.getParameter ("bypass");
    juce::RangedAudioParameter& rpm = *processor.apvts.getParameter ("ttRpm");
    juce::RangedAudioParameter& pitch = *processor.apvts.getParameter ("ttPitch");
};

/** The pitch fader, bound to `ttPitch` by itself. */
class PitchFaderTest : public DeckControlsTest
{
protected:
    // The body runs after the members below are initialised, so the panel can be sized here. The
    // fader needs a height before capAt can map values to different positions.
    PitchFaderTest() { faderPanel.setSize (62, 182); }

    /** The fader's cap position for a value, in the fader's coordinates. */
    juce::Point<float> capAt (double value) { return { 12.0f, fader.getPositionOfValue (value) }; }

    void drag (juce::Point<float> from, float dy)
    {
        // y grows downwards, so a positive dy lowers the pitch. The drag and the release both
        // carry the press point, which tells the fader how far the mouse has moved.
        const auto to = from.translated (0.0f, dy);
        fader.mouseDown (DeckTest::mouseAt (fader, from));
        fader.mouseDrag (DeckTest::mouseAt (fader, to, {}, 1, from));
        fader.mouseUp (DeckTest::mouseAt (fader, to, {}, 1, from));
    }

    PitchFader faderPanel { pitch };
    PitchFader::Fader& fader = faderPanel.getFader();
};
} // namespace

TEST_F (DeckControlsTest, StartStopTogglesBypassOneGesturePerClickAndItsLampFollowsTheHost)
{
    StartStopButton key (bypass);
    key.setSize (100, 28);
    EXPECT_TRUE (key.isRunning());

    GuiTestTools::GestureCounter gestures (processor);
    DeckTest::click (key, { 50.0f, 14.0f });
    EXPECT_EQ (DeckTest::getPlain (bypass), 1.0f);
    EXPECT_FALSE (key.isRunning());
    EXPECT_FALSE (key.isPressed());

    DeckTest::click (key, { 50.0f, 14.0f });
    EXPECT_EQ (DeckTest::getPlain (bypass), 0.0f);
    EXPECT_EQ (gestures.begins ("bypass"), 2);
    EXPECT_EQ (gestures.ends ("bypass"), 2);

    // The host (or the tonearm) switches bypass: the lamp goes dark, then lights again.
    DeckTest::setPlain (bypass, 1.0f);
    EXPECT_FALSE (key.isRunning());
    DeckTest::setPlain (bypass, 0.0f);
    EXPECT_TRUE (key.isRunning());

    // A key created while bypassed starts dark.
    DeckTest::setPlain (bypass, 1.0f);
    StartStopButton bypassedKey (bypass);
    EXPECT_FALSE (bypassedKey.isRunning());
}

TEST_F (DeckControlsTest, SpeedKeysSendOneGestureOnlyWhenTheSpeedChanges)
{
    SpeedSelector keys (rpm);
    keys.setSize (100, 28);
    GuiTestTools::GestureCounter gestures (processor);

    struct Case
    {
        const char* what;
        int key;
        int gestures;
        float rpmAfter;
    };
    const Case cases[] = {
        { "the selected 33", 0, 0, 0.0f }, { "45", 1, 1, 1.0f }, { "45 again", 1, 0, 1.0f }, { "78", 2, 1, 2.0f },
        { "back to 33", 0, 1, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto before = gestures.begins ("ttRpm");
        DeckTest::click (keys, keys.keyBounds (c.key).getCentre());
        EXPECT_EQ (gestures.begins ("ttRpm") - before, c.gestures) << c.what;
        EXPECT_EQ (DeckTest::getPlain (rpm), c.rpmAfter) << c.what;
        EXPECT_EQ (keys.getSelected(), (int) c.rpmAfter) << c.what;
        EXPECT_EQ (keys.getPressedKey(), -1) << c.what;
    }
    EXPECT_EQ (gestures.ends ("ttRpm"), gestures.begins ("ttRpm"));
    // Equal totals show that the clicks opened no gesture on another parameter.
    EXPECT_EQ (gestures.totalBegins(), gestures.begins ("ttRpm"));

    // The 6 px between two keys belong to neither (each key reaches 2 px beyond its edge).
    const auto gapMiddle = 0.5f * (keys.keyBounds (0).getRight() + keys.keyBounds (1).getX());
    EXPECT_EQ (keys.keyAt ({ gapMiddle, 14.0f }), -1);
    EXPECT_EQ (keys.keyAt ({ keys.keyBounds (1).getX() - 1.5f, 14.0f }), 1);
    const auto before = gestures.begins ("ttRpm");
    DeckTest::click (keys, { gapMiddle, 14.0f });
    EXPECT_EQ (gestures.begins ("ttRpm"), before);

    // The host selects a speed: the keys follow.
    DeckTest::setPlain (rpm, 1.0f);
    EXPECT_EQ (keys.getSelected(), 1);
}

TEST_F (PitchFaderTest, LeavesRoomAboveAndBelowTheFaderAndSaysItsRange)
{
    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (11, 16, 24, 182 - 16 - 18));
    // The literal is split after \xb1 because a hex escape takes in as many hex digits as follow;
    // joined up, the 8 would become part of the escape.
    EXPECT_EQ (fader.getTooltip(), juce::String::fromUTF8 ("Pitch: \xc2\xb1"
                                                           "8 %. Double-click to reset to 0"));
}

TEST_F (PitchFaderTest, SnapsToTheCentreWithinAQuarterPercent)
{
    // The limit itself is outside the snap zone: 0.24 goes to 0, while 0.25 stays 0.25. The same
    // holds on the negative side, where -0.3 is kept.
    struct Case
    {
        double attempted, snapped;
    };
    for (const auto& c :
         { Case { 0.24, 0.0 }, Case { -0.24, 0.0 }, Case { 0.25, 0.25 }, Case { -0.3, -0.3 }, Case { 7.5, 7.5 } })
        EXPECT_EQ (fader.snapValue (c.attempted, juce::Slider::absoluteDrag), c.snapped) << c.attempted;

    // A drag from +2 % that ends 0.14 % above the centre lands exactly on 0.
    DeckTest::setPlain (pitch, 2.0f);
    const auto pixelsPerPercent = (float) 250 / 16.0f; // the framework's drag distance for the whole range
    // 16 % over 250 px makes 15.625 px per percent, so this moves about 29 px down, from +2 % to
    // +0.14 %, which is inside the snap zone.
    drag (capAt (2.0), (2.0f - 0.14f) * pixelsPerPercent);
    EXPECT_EQ (DeckTest::getPlain (pitch), 0.0f);
}

TEST_F (PitchFaderTest, ClickOnTheTrackDoesNotJumpAndDraggingMovesRelatively)
{
    GuiTestTools::GestureCounter gestures (processor);
    // The pitch is still 0 here, so this point lies on the track well away from the cap.
    const auto trackTop = capAt (7.0);

    fader.mouseDown (DeckTest::mouseAt (fader, trackTop));
    fader.mouseUp (DeckTest::mouseAt (fader, trackTop));
    EXPECT_EQ (DeckTest::getPlain (pitch), 0.0f);

    // 25 px up from anywhere on the track is a tenth of the range: +1.6 %.
    drag (trackTop, -25.0f);
    EXPECT_NEAR (DeckTest::getPlain (pitch), 1.6f, 0.011f);
    EXPECT_EQ (gestures.begins ("ttPitch"), gestures.ends ("ttPitch"));
}

TEST_F (PitchFaderTest, DoubleClickAndAltClickReturnToZero)
{
    DeckTest::setPlain (pitch, 5.0f);
    fader.mouseDoubleClick (DeckTest::mouseAt (fader, capAt (5.0), {}, 2));
    EXPECT_EQ (DeckTest::getPlain (pitch), 0.0f);

    DeckTest::setPlain (pitch, -3.5f);
    DeckTest::click (fader, capAt (-3.5), juce::ModifierKeys::altModifier);
    EXPECT_EQ (DeckTest::getPlain (pitch), 0.0f);
}

TEST_F (PitchFaderTest, SnapshotOfTheDeckKeysAndFader)
{
    juce::Component deck;
    deck.setSize (240, 200);
    StartStopButton startStop (bypass);
    SpeedSelector speeds (rpm);
    startStop.setBounds (10, 10, 100, 28);
    speeds.setBounds (124, 10, 100, 28);
    faderPanel.setBounds (20, 10 + 28 + 4, 62, 182 - 40);
    deck.addAndMakeVisible (startStop);
    deck.addAndMakeVisible (speeds);
    deck.addAndMakeVisible (faderPanel);
    DeckTest::setPlain (rpm, 1.0f);
    DeckTest::setPlain (pitch, 2.5f);

    EXPECT_TRUE (DeckTest::writeSnapshot (deck, "deck-keys", 3.0f).existsAsFile());
    // The fader panel belongs to the fixture and outlives the local deck, so it is detached before
    // the deck goes out of scope.
    deck.removeAllChildren();
}
