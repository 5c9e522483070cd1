/*
 * Tests the turntable deck as part of the finished editor: where its widgets sit, which of them a
 * click reaches, how they follow the processor's parameters, and how they are painted. The fixture
 * owns a processor and at most one editor on it, and the tests find the deck's widgets by their
 * type. Parameters are set and read at the processor, so a check passes only if the link between
 * widget and parameter works. Animation is stepped by hand where a test needs a certain frame,
 * while the lamp, which polls on a timer, needs the message loop to run.
 */
#include "editor/DeckTestTools.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

namespace
{
/** The editor's one deck widget of type T (a child of its face). */
template <typename T>
T& deckWidget (juce::Component& editor)
{
    // Looks exactly two levels down, at the children of the editor's children, and keeps the last
    // match.
    T* found = nullptr;
    for (auto* child : editor.getChildren())
        for (auto* grandChild : child->getChildren())
            if (auto* widget = dynamic_cast<T*> (grandChild))
                found = widget;

    // Throwing makes the test fail with a message, where handing on a null reference would crash
    // the whole run.
    if (found == nullptr)
        throw std::logic_error ("no such deck widget");
    return *found;
}

class DeckAssemblyTest : public ::testing::Test
{
protected:
    ~DeckAssemblyTest() override
    {
        // The editor goes first because it refers to the processor. Pumping the messages
        // afterwards delivers what it left in the queue while the processor still exists.
        editor.reset();
        GuiTestTools::pumpMessages();
    }

    SorvaneAudioProcessorEditor& open()
    {
        // The new editor is built before the old one is released, so a test that opens a second
        // one has to reset the first beforehand if the two must not overlap.
        editor = std::make_unique<SorvaneAudioProcessorEditor> (processor);
        return *editor;
    }

    void setParam (const juce::String& id, float plain)
    {
        DeckTest::setPlain (*processor.apvts.getParameter (id), plain);
    }
    // The raw value is in the parameter's own units and not normalised to 0 to 1, so it can be
    // compared directly with what setParam was given.
    float param (const juce::String& id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    /** Runs the turntable's animation for `ticks` frames of 16 ms. */
    static void animate (Turntable& turntable, int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            turntable.advance (0.016);
    }

    // Declared ahead of the editor, so it is destroyed after it.
    SorvaneAudioProcessor processor;
    std::unique_ptr<SorvaneAudioProcessorEditor> editor;
};
} // namespace

TEST_F (DeckAssemblyTest, DeckWidgetsSitInTheirPlacesAboveEveryPedalControl)
{
    auto& e = open();
    auto& turntable = deckWidget<Turntable> (e);
    auto& lamp = deckWidget<StatusLed> (e);
    auto& plaque = deckWidget<PresetPlaque> (e);
    auto& startStop = deckWidget<StartStopButton> (e);
    auto& speeds = deckWidget<SpeedSelector> (e);
    auto& fader = deckWidget<PitchFader> (e);

    // The order of this table counts too: it is the stacking order from back to front, and the
    // widgets must follow one another without a gap.
    const std::pair<juce::Component*, Rect> places[] = {
        { &turntable, { 12, 100, 396, 444 } }, { &lamp, { 324, 152, 13, 13 } },    { &plaque, { 26, 104, 214, 50 } },
        { &startStop, { 26, 166, 100, 28 } },  { &speeds, { 140, 166, 100, 28 } }, { &fader, { 334, 346, 62, 182 } },
    };
    auto& face = *turntable.getParentComponent();
    const auto first = face.getIndexOfChildComponent (&turntable);
    for (size_t i = 0; i < std::size (places); ++i)
    {
        const auto [widget, bounds] = places[i];
        EXPECT_EQ (widget->getBounds(), bounds) << widget->getTitle();
        EXPECT_TRUE (widget->isVisible());
        EXPECT_EQ (face.getIndexOfChildComponent (widget), first + (int) i) << widget->getTitle();
    }

    // Every pedal control lies below the deck; only the always-on-top tooltip window lies above.
    for (int i = 0; i < face.getNumChildComponents(); ++i)
    {
        if (i < first || i >= first + 6)
        {
            // One comparison covers both sides: a child behind the deck must not be always on top,
            // and a child in front of it must be.
            EXPECT_EQ (i > first, face.getChildComponent (i)->isAlwaysOnTop()) << face.getChildComponent (i)->getName();
        }
    }

    // The lamp sits 40 px left of the tonearm pivot and never takes a click.
    EXPECT_EQ (lamp.getBounds().getCentre(),
               (turntable.getPosition().toFloat() + turntable.getPivot()).translated (-40.0f, 0.0f).toInt());
    // Both start as true, so the checks pass only if the lamp itself reports false.
    bool clicksSelf = true, clicksChildren = true;
    lamp.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);
}

TEST_F (DeckAssemblyTest, ClicksReachTheArmTheKeysOrWhatLiesBehindThePlatter)
{
    auto& e = open();
    // getComponentAt skips components that aren't visible, so the editor has to be shown even
    // though it has no window.
    e.setVisible (true);
    auto& turntable = deckWidget<Turntable> (e);
    auto& startStop = deckWidget<StartStopButton> (e);
    const auto origin = turntable.getPosition().toFloat();
    // A point halfway along the arm, given in the arm's own coordinates and turned to its present
    // angle. It has to be taken before the click, since the arm moves afterwards.
    const auto armMiddle = juce::Point<float> (-3.0f, 0.5f * turntable.getArmLength())
                               .transformedBy (turntable.armTransform (turntable.getArmAngle()));

    // This point is on the platter, 40 px left of the centre and 30 px below it. The turntable
    // lets it through, so the face behind is what gets found.
    EXPECT_EQ (e.getComponentAt ((origin + turntable.getCentre()).translated (-40.0f, 30.0f).toInt()),
               turntable.getParentComponent());
    EXPECT_EQ (e.getComponentAt ((origin + armMiddle).toInt()), &turntable);
    EXPECT_EQ (e.getComponentAt (startStop.getBounds().getCentre()), &startStop);
    EXPECT_NE (e.getComponentAt (deckWidget<StatusLed> (e).getBounds().getCentre()), &deckWidget<StatusLed> (e));

    // The arm stops the record, the key starts it again: each lamp follows.
    DeckTest::click (turntable, armMiddle);
    EXPECT_EQ (param ("bypass"), 1.0f);
    EXPECT_FALSE (startStop.isRunning());
    // The lamp reads the state on a timer, so the test waits a little longer than one interval.
    // The key follows without waiting.
    GuiTestTools::pumpFor (StatusLed::pollIntervalMs + 30);
    EXPECT_FALSE (deckWidget<StatusLed> (e).isLit());

    DeckTest::click (startStop, startStop.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (param ("bypass"), 0.0f);
    EXPECT_TRUE (turntable.isRunning());
    GuiTestTools::pumpFor (StatusLed::pollIntervalMs + 30);
    EXPECT_TRUE (deckWidget<StatusLed> (e).isLit());
}

TEST_F (DeckAssemblyTest, OpeningWhileBypassedShowsEverythingAtRest)
{
    // The parameter is set before the editor exists, so the widgets have to pick up the state when
    // they are built. The arm must already lie at its rest and not travel there.
    setParam ("bypass", 1.0f);
    auto& e = open();
    auto& turntable = deckWidget<Turntable> (e);

    EXPECT_EQ (turntable.getArmAngle(), turntable.getArmRestAngle());
    EXPECT_EQ (turntable.getMotorLevel(), 0.0f);
    EXPECT_FALSE (turntable.isAnimating());
    EXPECT_FALSE (deckWidget<StartStopButton> (e).isRunning());
    EXPECT_FALSE (deckWidget<StatusLed> (e).isLit());
}

TEST_F (DeckAssemblyTest, PitchFaderIsBoundToPitchAndReturnsToZero)
{
    auto& e = open();
    auto& fader = deckWidget<PitchFader> (e).getFader();
    EXPECT_EQ (fader.getMinimum(), -8.0);
    EXPECT_EQ (fader.getMaximum(), 8.0);

    setParam ("ttPitch", 4.0f);
    EXPECT_EQ (fader.getValue(), 4.0);

    GuiTestTools::GestureCounter gestures (processor);
    // The middle of the cap while the value is 4. The Alt-click below uses the same spot with the
    // value at -6.5, so it also shows that the reset doesn't depend on hitting the cap.
    const juce::Point<float> cap (12.0f, fader.getPositionOfValue (4.0));
    fader.mouseDoubleClick (DeckTest::mouseAt (fader, cap, {}, 2));
    EXPECT_EQ (param ("ttPitch"), 0.0f);

    setParam ("ttPitch", -6.5f);
    DeckTest::click (fader, cap, juce::ModifierKeys::altModifier);
    EXPECT_EQ (param ("ttPitch"), 0.0f);
    // Two resets, by double-click and by Alt-click, and each must be one complete gesture: a host
    // needs the begin and the end to record the change.
    EXPECT_EQ (gestures.begins ("ttPitch"), 2);
    EXPECT_EQ (gestures.ends ("ttPitch"), 2);
}

TEST_F (DeckAssemblyTest, ThePlaquesDialogsOpenInsideTheEditor)
{
    DeckTest::ignoreXErrorsAsHostsDo();
    auto& e = open();
    // Away from the screen's corner, so that a dialog placed by mixing up screen and editor
    // coordinates would show.
    e.setTopLeftPosition (40, 60);
    GuiTestTools::addToDesktop (e);
    auto& plaque = deckWidget<PresetPlaque> (e);

    // A name of blanks makes the save fail, which brings up the error box. The delete case first
    // saves a preset so that there is one to delete.
    const std::pair<const char*, std::function<void()>> dialogs[] = {
        { "save", [&] { plaque.askToSave(); } },
        { "failed save", [&] { plaque.saveAs ("   "); } },
        { "delete", [&] { plaque.saveAs ("Mine"), plaque.confirmDelete(); } },
    };
    for (const auto& [name, show] : dialogs)
    {
        show();
        // Takes ownership of the open dialog, so it is deleted at the end of the turn and the next
        // one doesn't find it still modal.
        std::unique_ptr<juce::Component> box (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dynamic_cast<juce::AlertWindow*> (box.get()), nullptr) << name;
        EXPECT_TRUE (e.getScreenBounds().contains (box->getScreenBounds()))
            << name << ": " << box->getScreenBounds().toString() << " outside " << e.getScreenBounds().toString();
    }
    PresetManager::userFolder().deleteRecursively();
}

TEST_F (DeckAssemblyTest, FramesThatRepaintOnlyTheLabelLookLikeAFullRepaint)
{
    auto& e = open();
    auto& turntable = deckWidget<Turntable> (e);

    // Stretches of 13 frames (0.73 rad each), each frame painted onto the same picture of the
    // window as the window would, on a screen of `scale` pixels per window pixel, then compared
    // with a full repaint.
    const auto checkFrames = [&turntable] (juce::Component& window, int stretches, float scale)
    {
        const auto paintInto = [&window, scale] (juce::Image& image, const juce::RectangleList<int>& area)
        {
            juce::RectangleList<int> pixels; // the screen's pixels that the window's area touches
            // At a scale of 1.5 an area's edge can fall inside a pixel: 3 to 8 becomes 4.5 to 12.
            // Such pixels are taken in whole, from 4 to 12.
            for (const auto& r : area)
                pixels.add (
                    r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
            juce::Graphics g (image);
            // The clip is set before the scale is added, because its rectangles are already in
            // screen pixels.
            g.reduceClipRegion (pixels);
            g.addTransform (juce::AffineTransform::scale (scale));
            window.paintEntireComponent (g, true);
        };
        const auto picture = [&window, scale]
        {
            return juce::Image (juce::Image::ARGB, juce::roundToInt (scale * (float) window.getWidth()),
                                juce::roundToInt (scale * (float) window.getHeight()), true);
        };
        const juce::RectangleList<int> everything (window.getLocalBounds());
        auto screen = picture();
        paintInto (screen, everything);

        for (int step = 0; step < stretches; ++step)
        {
            for (int frame = 0; frame < 13; ++frame)
            {
                auto repainted = turntable.advance (0.016);
                ASSERT_FALSE (repainted.isEmpty());
                // advance reports the area in the turntable's own coordinates, so it is moved to
                // where the turntable lies in the window.
                repainted.offsetAll (window.getLocalPoint (&turntable, juce::Point<int>()));
                paintInto (screen, repainted);
            }

            // The comparison comes after 13 partial repaints on one picture, so a remnant left by
            // an earlier frame still shows. Nine stretches of 0.73 rad make about 6.5 rad, just
            // over a full turn of 6.28.
            auto full = picture();
            paintInto (full, everything);
            EXPECT_TRUE (GuiTestTools::picturesMatch (full, screen))
                << "at " << turntable.getPlatterAngle() << " rad, scale " << scale;
        }
    };

    // More than a whole turn with the editor as the window, then on denser screens, then with the
    // editor moved down inside a window, as when the standalone app shows a bar above it.
    checkFrames (e, 9, 1.0f);
    checkFrames (e, 2, 1.5f);
    checkFrames (e, 2, 2.0f);
    juce::Component window;
    window.setSize (e.getWidth(), e.getHeight() + 23);
    window.addAndMakeVisible (e);
    e.setTopLeftPosition (0, 23);
    checkFrames (window, 3, 1.0f);
    // The window is local to this test and the editor outlives it, so they are parted before the
    // window is destroyed.
    window.removeChildComponent (&e);
}

TEST_F (DeckAssemblyTest, SnapshotsOfTheWholeEditor)
{
    {
        auto& e = open();
        EXPECT_TRUE (GuiTestTools::writeSnapshot (GuiTestTools::render (e), "editor-deck-default").existsAsFile());
        GuiTestTools::writeSnapshot (e.createComponentSnapshot ({ 0, 90, 420, 470 }, true, 2.0f), "editor-deck-x2");

        // Stopping: the arm on its way to the rest, the platter braking.
        auto& turntable = deckWidget<Turntable> (e);
        setParam ("bypass", 1.0f);
        // 9 frames are 144 ms, short enough to catch the arm and the platter while they are still
        // moving. The 100 frames further down, 1.6 seconds, let the stop run its course.
        animate (turntable, 9);
        GuiTestTools::writeSnapshot (GuiTestTools::render (e), "editor-deck-stopping");

        // Started again, with the platter up to speed at 45 rpm and a pitch of +2.5 %.
        animate (turntable, 100);
        setParam ("ttRpm", 1.0f);
        setParam ("ttPitch", 2.5f);
        setParam ("bypass", 0.0f);
        animate (turntable, 60);
        GuiTestTools::writeSnapshot (GuiTestTools::render (e), "editor-deck-started");
        // Closed before the parameters change, so the last picture shows an editor that was opened
        // in the bypassed state and not one that was switched to it.
        editor.reset();
    }

    setParam ("ttRpm", 0.0f);
    setParam ("ttPitch", 0.0f);
    setParam ("bypass", 1.0f);
    auto& e = open();
    EXPECT_TRUE (GuiTestTools::writeSnapshot (GuiTestTools::render (e), "editor-deck-bypassed").existsAsFile());
}
