#include "editor/DeckTestTools.h"
#include "editor/Turntable.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double frame = 0.016; // seconds per animation tick
constexpr int deckWidth = 396;
constexpr int deckHeight = 444;

class TurntableTest : public ::testing::Test
{
protected:
    void open (bool bypassed)
    {
        DeckTest::setPlain (bypass, bypassed ? 1.0f : 0.0f);
        turntable = std::make_unique<Turntable> (bypass, processor.apvts.getRawParameterValue ("ttRpm"),
                                                 processor.apvts.getRawParameterValue ("ttPitch"));
        turntable->setBounds (0, 0, deckWidth, deckHeight);
    }

    /** Runs the animation for `ticks` 16 ms ticks; returns the last tick's repaint. */
    juce::RectangleList<int> run (int ticks)
    {
        juce::RectangleList<int> repainted;
        for (int i = 0; i < ticks; ++i)
            repainted = turntable->advance (frame);
        return repainted;
    }

    /** A point given in arm coordinates (across, along), in the turntable's coordinates. */
    juce::Point<float> onArm (float across, float along) const
    {
        return juce::Point<float> (across, along).transformedBy (turntable->armTransform (turntable->getArmAngle()));
    }

    SorvaneAudioProcessor processor;
    juce::RangedAudioParameter& bypass = *processor.apvts.getParameter ("bypass");
    juce::RangedAudioParameter& rpm = *processor.apvts.getParameter ("ttRpm");
    juce::RangedAudioParameter& pitch = *processor.apvts.getParameter ("ttPitch");
    std::unique_ptr<Turntable> turntable;
};

/** The rectangles of a repaint, in order, for comparisons. */
std::vector<juce::Rectangle<int>> rectangles (const juce::RectangleList<int>& area)
{
    return { area.begin(), area.end() };
}

float angleStep (float before, float after)
{
    return std::remainder (after - before, juce::MathConstants<float>::twoPi);
}
} // namespace

TEST_F (TurntableTest, LayoutPutsTheStylusOnTheRecordAndTheArmThereAtOnce)
{
    open (false);

    EXPECT_NEAR (turntable->getRadius(), 148.8f, 1e-3f);
    EXPECT_NEAR (turntable->getCentre().x, 162.8f, 1e-3f);
    EXPECT_NEAR (turntable->getCentre().y, 279.2f, 1e-3f);
    EXPECT_EQ (turntable->getPivot(), juce::Point<float> (358.0f, 58.0f));

    // The stylus, 6 px beside the arm's line, lands on the target at 80 % of the radius.
    const auto target = turntable->getStylusTarget();
    EXPECT_NEAR (target.getDistanceFrom (turntable->getCentre()), 0.8f * 148.8f, 1e-2f);
    const auto stylus = juce::Point<float> (-6.0f, turntable->getArmLength())
                            .transformedBy (turntable->armTransform (turntable->getArmOnAngle()));
    EXPECT_LT (stylus.getDistanceFrom (target), 1e-3f);

    // A newly opened deck shows the arm on the record and the platter at speed, without a swing.
    EXPECT_EQ (turntable->getArmAngle(), turntable->getArmOnAngle());
    EXPECT_EQ (turntable->getMotorLevel(), 1.0f);
    EXPECT_TRUE (turntable->isAnimating());

    // While only the platter turns, the square that holds the label (0.36 R) and its soft edge is
    // all that is repainted. It lies on the record, whose opaque middle it shows, and clear of the
    // arm, which the turntable paints under it.
    const auto square = turntable->labelRepaintArea();
    const auto side = 0.72f * 148.8f + 4.0f;
    EXPECT_EQ (square,
               juce::Rectangle<float> (side, side).withCentre (turntable->getCentre()).getSmallestIntegerContainer());
    for (const auto corner : { square.getTopLeft(), square.getBottomRight() })
        EXPECT_LT (corner.toFloat().getDistanceFrom (turntable->getCentre()), 0.6f * turntable->getRadius());
    for (const auto angle : { turntable->getArmOnAngle(), turntable->getArmRestAngle() })
    {
        // Everything the arm paints lies in this box in arm coordinates; its shadow falls 5 px
        // right and 8 px down.
        juce::Path arm;
        arm.addRectangle (-13.5f, -50.0f, 25.0f, turntable->getArmLength() + 54.0f);
        for (const auto& transform :
             { turntable->armTransform (angle), turntable->armTransform (angle).translated (5.0f, 8.0f) })
        {
            juce::PathFlatteningIterator edge (arm, transform);
            while (edge.next())
                EXPECT_FALSE (square.toFloat().intersects (juce::Line<float> (edge.x1, edge.y1, edge.x2, edge.y2)))
                    << "arm at " << angle << " rad";
        }
    }
}

TEST_F (TurntableTest, ArmLengthStaysAtLeastOnePixelWhenThePivotMeetsTheTarget)
{
    open (false);

    // At about 103 × 122 the pivot lies on the stylus target itself.
    for (const auto& size : { juce::Point<int> (103, 122), juce::Point<int> (102, 121), juce::Point<int> (40, 40) })
    {
        turntable->setSize (size.x, size.y);
        EXPECT_GE (turntable->getArmLength(), 1.0f) << size.toString();
        EXPECT_TRUE (std::isfinite (turntable->getArmOnAngle())) << size.toString();
    }
    turntable->setSize (103, 122);
    EXPECT_LT (turntable->getPivot().getDistanceFrom (turntable->getStylusTarget()), 1.0f);
}

TEST_F (TurntableTest, RecordAndLabelAreCachedAtTwiceTheSizeOrTheScreensAndRenderedAgainOnlyWhenThatChanges)
{
    open (false);

    const auto record = turntable->getRecordImage();
    EXPECT_EQ (record.getWidth(), juce::roundToInt (4.0f * 148.8f));
    EXPECT_EQ (turntable->getLabelImage().getWidth(), juce::roundToInt (1.44f * 148.8f));

    // Taller, but the width still limits the radius: the same images are kept.
    turntable->setSize (deckWidth, deckHeight + 20);
    EXPECT_TRUE (turntable->getRecordImage() == record);

    turntable->setSize (300, deckHeight);
    EXPECT_FALSE (turntable->getRecordImage() == record);
    EXPECT_EQ (turntable->getRecordImage().getWidth(), juce::roundToInt (4.0f * turntable->getRadius()));

    // Painted at three screen pixels to one of the layout (a scaled editor on a dense display),
    // they are rendered with a pixel for each screen pixel; back at the usual scale, as before.
    const auto radius = turntable->getRadius();
    turntable->createComponentSnapshot (turntable->getLocalBounds(), true, 3.0f);
    EXPECT_EQ (turntable->getRecordImage().getWidth(), juce::roundToInt (6.0f * radius));
    EXPECT_EQ (turntable->getLabelImage().getWidth(), juce::roundToInt (6.0f * 0.36f * radius));
    turntable->createComponentSnapshot (turntable->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (turntable->getRecordImage().getWidth(), juce::roundToInt (4.0f * radius));
}

TEST_F (TurntableTest, OnlyTheArmAndItsPivotTakeClicks)
{
    open (false);
    const auto L = turntable->getArmLength();

    struct Case
    {
        const char* where;
        float across, along;
        bool hit;
    };
    const Case cases[] = {
        { "counterweight", 0.0f, -45.0f, true },
        { "behind the counterweight", 0.0f, -55.0f, false },
        { "stylus", -6.0f, L, true },
        { "past the headshell", -6.0f, L + 12.0f, false },
        { "tube, 10 px aside", 7.0f, 0.5f * L, true },
        { "beside the tube, 12 px", 9.0f, 0.5f * L, false },
    };
    for (const auto& c : cases)
    {
        const auto p = onArm (c.across, c.along).roundToInt();
        EXPECT_EQ (turntable->hitTest (p.x, p.y), c.hit) << c.where;
    }

    // Anything within 24 px of the pivot counts, whichever way the arm points.
    EXPECT_TRUE (turntable->hitTest (358 + 16, 58 + 16));

    // A click on the platter reaches whatever lies behind the turntable.
    juce::Component parent, behind;
    parent.setSize (deckWidth, deckHeight);
    parent.setVisible (true);
    behind.setBounds (parent.getLocalBounds());
    parent.addAndMakeVisible (behind);
    parent.addAndMakeVisible (*turntable);
    EXPECT_EQ (parent.getComponentAt (turntable->getCentre().translated (-40.0f, 30.0f).roundToInt()), &behind);
    EXPECT_EQ (parent.getComponentAt (onArm (-3.0f, 0.5f * L).roundToInt()), turntable.get());
    parent.removeAllChildren();
}

TEST_F (TurntableTest, ClickingTheArmOrPivotTogglesBypassAsOneGestureEachWay)
{
    open (false);
    GuiTestTools::GestureCounter gestures (processor);

    DeckTest::click (*turntable, turntable->getPivot());
    EXPECT_EQ (DeckTest::getPlain (bypass), 1.0f);
    EXPECT_FALSE (turntable->isRunning());

    DeckTest::click (*turntable, onArm (-3.0f, 0.5f * turntable->getArmLength()));
    EXPECT_EQ (DeckTest::getPlain (bypass), 0.0f);
    EXPECT_TRUE (turntable->isRunning());

    EXPECT_EQ (gestures.begins ("bypass"), 2);
    EXPECT_EQ (gestures.ends ("bypass"), 2);
    EXPECT_EQ (gestures.totalBegins(), 2);
}

TEST_F (TurntableTest, PlatterTurnsAtTheSpeedOfRpmAndPitch)
{
    open (false);

    struct Case
    {
        float rpmIndex, pitchPercent, ratio;
    };
    for (const auto& c :
         { Case { 1.0f, 8.0f, 1.35f * 1.08f }, Case { 2.0f, -8.0f, 2.34f * 0.92f }, Case { 0.0f, 0.0f, 1.0f } })
    {
        DeckTest::setPlain (rpm, c.rpmIndex);
        DeckTest::setPlain (pitch, c.pitchPercent);
        run (100); // 1.6 s: the 120 ms speed glide has long settled

        EXPECT_NEAR (turntable->getSpeed(), c.ratio, 1e-3f) << c.rpmIndex << " " << c.pitchPercent;

        const auto before = turntable->getPlatterAngle();
        turntable->advance (frame);
        const auto radiansPerSecond = angleStep (before, turntable->getPlatterAngle()) / (float) frame;
        EXPECT_NEAR (radiansPerSecond / Turntable::nominalRadiansPerSecond, c.ratio, 2e-3f);
    }
}

TEST_F (TurntableTest, StoppingSwingsTheArmToRestBrakesOverOnePointTwoSecondsThenStopsTheTimer)
{
    open (false);
    DeckTest::setPlain (bypass, 1.0f); // as the host or the start/stop key would

    EXPECT_EQ (turntable->advance (frame).getBounds(), turntable->getLocalBounds()); // the arm swings: all of it

    run (36);                                              // 0.592 s
    EXPECT_NEAR (turntable->getMotorLevel(), 0.5f, 0.01f); // a linear brake

    // At 1.168 s the arm rests and only the label still turns.
    const auto repainted = run (36);
    EXPECT_EQ (turntable->getArmAngle(), turntable->getArmRestAngle());
    EXPECT_GT (turntable->getMotorLevel(), 0.0f);
    EXPECT_EQ (rectangles (repainted), rectangles (turntable->labelRepaintArea()));
    EXPECT_TRUE (turntable->isAnimating());

    run (4); // 1.232 s
    EXPECT_EQ (turntable->getMotorLevel(), 0.0f);
    EXPECT_FALSE (turntable->isAnimating());

    // At rest nothing moves any more.
    const auto angle = turntable->getPlatterAngle();
    EXPECT_TRUE (turntable->advance (frame).isEmpty());
    EXPECT_EQ (turntable->getPlatterAngle(), angle);
}

TEST_F (TurntableTest, OpeningBypassedRestsTheArmThenStartingSpinsUpOverPointSixSeconds)
{
    open (true);
    EXPECT_EQ (turntable->getArmAngle(), turntable->getArmRestAngle());
    EXPECT_EQ (turntable->getMotorLevel(), 0.0f);
    EXPECT_FALSE (turntable->isAnimating());

    DeckTest::setPlain (bypass, 0.0f);
    EXPECT_TRUE (turntable->isAnimating());

    run (19); // 0.304 s
    EXPECT_NEAR (turntable->getMotorLevel(), 0.5f, 0.02f);
    run (20); // 0.624 s
    EXPECT_EQ (turntable->getMotorLevel(), 1.0f);

    // The arm has landed by now, and the timer keeps running while the record turns.
    run (125);
    EXPECT_EQ (turntable->getArmAngle(), turntable->getArmOnAngle());
    EXPECT_TRUE (turntable->isAnimating());
}

TEST_F (TurntableTest, RepaintingOnlyTheLabelLooksTheSameAsRepaintingEverything)
{
    open (false);
    run (10);

    const auto paintInto = [this] (juce::Image& image, const juce::RectangleList<int>& area)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        g.fillAll (juce::Colour (0xffeeeae0));
        turntable->paintEntireComponent (g, true);
    };
    juce::Image screen (juce::Image::ARGB, deckWidth, deckHeight, true);
    paintInto (screen, juce::RectangleList<int> (turntable->getLocalBounds()));

    const auto repainted = turntable->advance (frame);
    ASSERT_EQ (rectangles (repainted), rectangles (turntable->labelRepaintArea()));
    paintInto (screen, repainted);

    juce::Image full (juce::Image::ARGB, deckWidth, deckHeight, true);
    paintInto (full, juce::RectangleList<int> (turntable->getLocalBounds()));

    EXPECT_TRUE (GuiTestTools::picturesMatch (full, screen));
}

// The framework paints nothing under an opaque child, so the square must hide whatever lies there.
TEST_F (TurntableTest, TheLabelsSquareHidesWhateverLiesUnderItAtEveryAngle)
{
    open (false);
    const auto square = turntable->labelRepaintArea();
    ASSERT_FALSE (square.isEmpty());

    const auto paintOver = [this] (juce::Colour background)
    {
        juce::Image image (juce::Image::ARGB, deckWidth, deckHeight, true);
        juce::Graphics g (image);
        g.fillAll (background);
        turntable->paintEntireComponent (g, true);
        return image;
    };

    // Nine steps of 0.73 rad: more than a whole turn.
    for (int step = 0; step < 9; ++step)
    {
        run (13);
        const auto onBlack = paintOver (juce::Colours::black);
        const auto onWhite = paintOver (juce::Colours::white);
        int differing = 0;
        for (int y = square.getY(); y < square.getBottom(); ++y)
            for (int x = square.getX(); x < square.getRight(); ++x)
                differing += onBlack.getPixelAt (x, y) != onWhite.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << "at " << turntable->getPlatterAngle() << " rad";
    }
}

TEST_F (TurntableTest, SnapshotsOfAStopAndAStart)
{
    open (false);
    turntable->advance (frame);
    DeckTest::writeSnapshot (*turntable, "turntable-running");

    DeckTest::setPlain (bypass, 1.0f);
    run (9); // 0.14 s: the arm is on its way, the platter braking
    DeckTest::writeSnapshot (*turntable, "turntable-stopping");
    run (100);
    DeckTest::writeSnapshot (*turntable, "turntable-stopped");

    DeckTest::setPlain (bypass, 0.0f);
    run (60);
    const auto file = DeckTest::writeSnapshot (*turntable, "turntable-started");
    EXPECT_TRUE (file.existsAsFile());
}
