#include "editor/Turntable.h"

#include "editor/Palette.h"
#include "editor/PedalLookAndFeel.h"

#include <array>
#include <cmath>

namespace
{
// The stylus lands at 80 % of the radius, 0.7 rad above the horizontal (up and to the right).
constexpr float stylusRadiusRatio = 0.8f;
constexpr float stylusCos = 0.7648422f;
constexpr float stylusSin = 0.6442177f;
constexpr float stylusOffset = -6.0f; // the stylus sits 6 px left of the arm's centre line

constexpr float labelRatio = RecordArt::labelRatio;
constexpr float pivotHitRadius = 24.0f;
constexpr float armHitHalfWidth = 11.0f;

constexpr float labelEdgeWidth = 2.0f; // the label's soft edge and its resampling stay within this
constexpr float paintOverhang = 4.0f;  // strokes and soft edges reach less than this beyond a shape
constexpr juce::Point<float> armShadowOffset { 5.0f, 8.0f };
constexpr float pivotBaseDiameter = 44.0f;
constexpr float restAngle = -0.06f; // the arm on its rest, just clear of the record

juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}

} // namespace

//==============================================================================
/** The record's middle: paints, in the turntable's coordinates, everything the square holds. */
class Turntable::Middle : public juce::Component
{
public:
    explicit Middle (Turntable& owner) : turntable (owner)
    {
        setOpaque (true);
        setInterceptsMouseClicks (false, false);
        setAccessible (false);
    }

    /** Forgets the copy of the record under the label, after the layout or the art changed. */
    void forgetRecord() { recordCopy = {}; }

    void paint (juce::Graphics& g) override
    {
        g.setOrigin (-getPosition());
        turntable.matchScale (g);

        // The record under the label never changes while it turns. Where the square lands on whole
        // screen pixels, it is drawn once into a copy that every frame puts back as it is;
        // elsewhere a copy would be resampled, and blur, so it is drawn again, except where the
        // label's paper hides it.
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (liesOnWholePixels (scale))
        {
            if (recordCopy.isNull() || ! juce::approximatelyEqual (copyScale, scale))
                copyRecord (scale);
            g.drawImage (recordCopy, getBounds().toFloat());
        }
        else
        {
            juce::Graphics::ScopedSaveState state (g);
            g.excludeClipRegion (turntable.labelPaperArea());
            paintRecordOnBase (g);
        }

        turntable.paintLabel (g);
        turntable.paintLabelSheen (g);
        turntable.paintSpindle (g);
    }

private:
    void paintRecordOnBase (juce::Graphics& g) const
    {
        // The record is opaque, but where the square's edge cuts the scaled image the renderer
        // leaves the last column a trace short of it: the record's base under it fills that.
        g.fillAll (TurntableColours::recordBase);
        turntable.paintRecord (g);
    }

    void copyRecord (float scale)
    {
        copyScale = scale;
        recordCopy = juce::Image (juce::Image::RGB, juce::roundToInt (scale * (float) getWidth()),
                                  juce::roundToInt (scale * (float) getHeight()), false);
        juce::Graphics g (recordCopy);
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setOrigin (-getPosition());
        paintRecordOnBase (g);
    }

    /** Whether the screen's pixels meet this square's pixels edge to edge: a whole number of them
        to a pixel, and nothing on the way to the window that moves the square by part of one. */
    bool liesOnWholePixels (float scale) const
    {
        if (scale < 1.0f || ! juce::approximatelyEqual (scale, std::round (scale)))
            return false;

        for (const auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
        {
            const auto t = c->getTransform();
            const auto whole = [] (float v) { return juce::approximatelyEqual (v, std::round (v)); };
            if (c->isTransformed()
                && ! (t.isOnlyTranslation() && whole (t.getTranslationX()) && whole (t.getTranslationY())))
                return false;
        }
        return true;
    }

    Turntable& turntable;
    juce::Image recordCopy;
    float copyScale = 0.0f;
};

//==============================================================================
Turntable::Turntable (juce::RangedAudioParameter& bypass, const std::atomic<float>* rpm,
                      const std::atomic<float>* pitch)
    : motion (rpm, pitch),
      middle (std::make_unique<Middle> (*this)),
      attachment (bypass, [this] (float value) { bypassChanged (value); })
{
    addChildComponent (*middle);
    setTitle ("Bypass");
    setDescription ("Tonearm: on the record = effects on, on the rest = bypassed");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    attachment.sendInitialUpdate();
}

Turntable::~Turntable() = default;

void Turntable::bypassChanged (float value)
{
    motion.setRunning (value < 0.5f);
    if (ready)
        startAnimation();
}

void Turntable::startAnimation()
{
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    animation.start();
}

juce::AffineTransform Turntable::armTransform (float angle) const
{
    return juce::AffineTransform::rotation (angle).translated (pivot);
}

juce::Rectangle<int> Turntable::labelRepaintArea() const
{
    return middle->getBounds();
}

//==============================================================================
void Turntable::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    radius = juce::jmax (0.0f, juce::jmin (0.5f * (h - 12.0f) - 6.0f, 0.4f * (w - 24.0f)));
    centre = { radius + 14.0f, h - 16.0f - radius };
    pivot = { w - 38.0f, 58.0f };
    stylusTarget = centre + juce::Point<float> (stylusCos, -stylusSin) * (stylusRadiusRatio * radius);

    // Swing the arm so that its stylus, 6 px off the arm's line, lands exactly on the target.
    const auto d = stylusTarget - pivot;
    armLength = std::sqrt (juce::jmax (d.x * d.x + d.y * d.y - stylusOffset * stylusOffset, 1.0f));
    motion.setArmAngles (std::atan2 (d.y, d.x) - std::atan2 (armLength, stylusOffset), restAngle);
    art.setRadius (radius);

    // The square that holds the label's disc and its soft edge; the record covers all of it.
    const auto reach = labelRatio * radius + labelEdgeWidth;
    middle->setBounds (
        juce::Rectangle<float> (2.0f * reach, 2.0f * reach).withCentre (centre).getSmallestIntegerContainer());
    middle->setVisible (art.getRecord().isValid());
    middle->forgetRecord();

    if (! ready)
    {
        // The first layout puts everything where it belongs without a swing or a spin-up.
        ready = true;
        motion.settle();
        if (motion.isRunning())
            startAnimation();
    }
}

//==============================================================================
void Turntable::nextFrame()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto seconds = (now - lastTickMs) / 1000.0;
    lastTickMs = now;
    advance (seconds);
}

juce::RectangleList<int> Turntable::advance (double seconds)
{
    const auto change = motion.step (seconds);
    const bool armMoves = change.armMoved;

    if (armMoves)
    {
        armWasMoving = true;
        repaint();
        return juce::RectangleList<int> (getLocalBounds());
    }

    // With the arm at rest only the label changes: the record image looks the same at any angle.
    juce::RectangleList<int> repainted;
    if (armWasMoving)
    {
        repaint(); // once more as a whole, where the arm came to rest
        repainted = getLocalBounds();
    }
    else if (change.platterTurned && middle->isVisible())
    {
        middle->repaint();
        repainted = labelRepaintArea();
    }

    armWasMoving = false;
    if (! motion.isMoving())
        animation.stop();

    return repainted;
}

//==============================================================================
bool Turntable::hitTest (int x, int y)
{
    if (! ready)
        return false;

    const juce::Point<float> p ((float) x, (float) y);
    if (p.getDistanceFrom (pivot) <= pivotHitRadius)
        return true;

    // In arm coordinates (u across, v along) the arm's centre line runs from the pivot to the
    // stylus at (−6, armLength); accept a band 22 px wide around it.
    const auto local = p.transformedBy (armTransform (motion.getArmAngle()).inverted());
    const auto u = local.x;
    const auto v = local.y;
    return std::abs (u - stylusOffset * v / armLength) < armHitHalfWidth && v > -50.0f && v < armLength + 10.0f;
}

void Turntable::mouseEnter (const juce::MouseEvent&)
{
    hovering = true;
    repaint();
}

void Turntable::mouseExit (const juce::MouseEvent&)
{
    hovering = false;
    repaint();
}

void Turntable::mouseDown (const juce::MouseEvent&)
{
    attachment.setValueAsCompleteGesture (motion.isRunning() ? 1.0f : 0.0f);
}

//==============================================================================
juce::ColourGradient Turntable::acrossArm (const juce::AffineTransform& transform, float halfWidth, juce::Colour edge,
                                           juce::Colour highlight)
{
    juce::ColourGradient gradient (edge, juce::Point<float> (-halfWidth, 0.0f).transformedBy (transform), edge,
                                   juce::Point<float> (halfWidth, 0.0f).transformedBy (transform), false);
    gradient.addColour (0.35, highlight);
    gradient.addColour (0.6, edge.interpolatedWith (highlight, 0.5f));
    return gradient;
}

void Turntable::paint (juce::Graphics& g)
{
    if (! ready)
        return;

    matchScale (g);
    paintPlatterShadow (g);
    paintRecord (g);
    if (g.clipRegionIntersects (armRestArea()))
        paintArmRest (g);
    if (g.clipRegionIntersects (armArea()))
        paintArm (g);
}

void Turntable::matchScale (const juce::Graphics& g)
{
    // The images follow the screen's scale. The middle draws them too and may be the first to
    // notice, so the whole deck is painted again with the new ones.
    if (art.matchScale (g.getInternalContext().getPhysicalPixelScaleFactor()))
    {
        middle->forgetRecord();
        repaint();
    }
}

// The middle covers the record's own middle, and the framework leaves out what lies under an
// opaque child: the turntable paints none of the shadow or the record there.
void Turntable::paintPlatterShadow (juce::Graphics& g) const
{
    // Five faint rings, each wider than the last.
    const auto record = circle (centre, 2.0f * radius);
    g.setColour (TurntableColours::shadowBrown.withAlpha ((juce::uint8) 0x12));
    for (int j = 0; j < 5; ++j)
        g.fillEllipse (record.translated (3.0f, 6.0f).expanded (2.0f + 2.5f * (float) j));
}

void Turntable::paintRecord (juce::Graphics& g) const
{
    g.setOpacity (1.0f); // images are drawn with the current colour's opacity
    g.drawImage (art.getRecord(), circle (centre, 2.0f * radius), juce::RectanglePlacement::stretchToFit);
}

void Turntable::paintLabel (juce::Graphics& g) const
{
    if (art.getLabel().isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (art.getLabel(), labelTransform());
    }
}

juce::AffineTransform Turntable::labelTransform() const
{
    const auto labelSide = (float) art.getLabel().getWidth();
    return juce::AffineTransform::translation (-0.5f * labelSide, -0.5f * labelSide)
        .scaled (2.0f * labelRatio * radius / labelSide)
        .rotated (motion.getPlatterAngle())
        .translated (centre);
}

void Turntable::paintLabelSheen (juce::Graphics& g) const
{
    // Fixed light, so it does not turn with the label.
    const auto label = labelBounds();
    juce::ColourGradient sheen (juce::Colours::white.withAlpha ((juce::uint8) 0x29), label.getTopLeft(),
                                juce::Colours::black.withAlpha ((juce::uint8) 0x1a), label.getBottomRight(), false);
    sheen.addColour (0.5, juce::Colours::transparentWhite);
    g.setGradientFill (sheen);
    g.fillEllipse (label);
}

void Turntable::paintSpindle (juce::Graphics& g) const
{
    const auto spindle = circle (centre, 9.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (spindle.translated (0.8f, 1.4f));
    g.setGradientFill (PedalDraw::chromeGradient (spindle));
    g.fillEllipse (spindle);
    g.setColour (TurntableColours::spindleOutline);
    g.drawEllipse (spindle, 0.7f);
}

juce::Rectangle<int> Turntable::labelPaperArea() const
{
    // The square inscribed in the label, kept clear of its soft edge and of the resampling's reach.
    const auto half = (labelRatio * radius - labelEdgeWidth) * juce::MathConstants<float>::sqrt2 * 0.5f;
    if (half <= 1.0f)
        return {};

    const auto square = juce::Rectangle<float> (2.0f * half, 2.0f * half).withCentre (centre);
    const auto left = (int) std::ceil (square.getX());
    const auto top = (int) std::ceil (square.getY());
    return { left, top, (int) std::floor (square.getRight()) - left, (int) std::floor (square.getBottom()) - top };
}

juce::Rectangle<float> Turntable::labelBounds() const
{
    return circle (centre, 2.0f * labelRatio * radius);
}

juce::Rectangle<float> Turntable::armRestPost() const
{
    // Under the resting arm at 62 % of its length.
    return circle (juce::Point<float> (0.0f, 0.62f * armLength).transformedBy (armTransform (restAngle)), 16.0f);
}

juce::Rectangle<int> Turntable::armRestArea() const
{
    return armRestPost().expanded (paintOverhang).getSmallestIntegerContainer();
}

juce::Rectangle<int> Turntable::armArea() const
{
    // The arm from its counterweight to the finger lift, in arm coordinates, with its shadow and
    // the pivot's base.
    const auto arm = armTransform (motion.getArmAngle());
    const auto body = juce::Rectangle<float> (-13.5f, -50.0f, 25.0f, armLength + 54.0f);
    auto area = juce::Rectangle<float>::findAreaContainingPoints (
        std::array { body.getTopLeft().transformedBy (arm), body.getTopRight().transformedBy (arm),
                     body.getBottomLeft().transformedBy (arm), body.getBottomRight().transformedBy (arm) }
            .data(),
        4);
    area = area.getUnion (area.translated (armShadowOffset.x, armShadowOffset.y));
    area = area.getUnion (circle (pivot, pivotBaseDiameter).translated (2.0f, 3.5f));
    return area.expanded (paintOverhang).getSmallestIntegerContainer();
}

void Turntable::paintArmRest (juce::Graphics& g) const
{
    const auto post = armRestPost();
    g.setColour (TurntableColours::shadowBrown.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (post.translated (1.5f, 2.5f));
    g.setGradientFill (juce::ColourGradient (TurntableColours::postTop, post.getTopLeft(), TurntableColours::postBottom,
                                             post.getBottomRight(), false));
    g.fillEllipse (post);
    const auto postTop = circle (post.getCentre(), 8.0f);
    g.setGradientFill (PedalDraw::chromeGradient (postTop));
    g.fillEllipse (postTop);
}

void Turntable::paintArm (juce::Graphics& g) const
{
    const auto L = armLength;
    const auto arm = armTransform (motion.getArmAngle());

    juce::Path counterweight;
    counterweight.addRoundedRectangle (-11.0f, -50.0f, 22.0f, 26.0f, 4.0f);

    juce::Path tube;
    tube.addQuadrilateral (-2.6f, -24.0f, 2.6f, -24.0f, -2.32f, L - 30.0f, -7.52f, L - 30.0f);

    juce::Path headshell;
    headshell.addQuadrilateral (-13.5f, L - 32.0f, 1.5f, L - 32.0f, 0.5f, L + 4.0f, -12.5f, L + 4.0f);

    juce::Path fingerLift;
    fingerLift.startNewSubPath (0.0f, L - 22.0f);
    fingerLift.lineTo (11.0f, L - 17.0f);

    // Shadow of the whole arm, cast down and to the right.
    const auto shadow = arm.translated (armShadowOffset.x, armShadowOffset.y);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x38));
    g.fillPath (counterweight, shadow);
    g.fillPath (tube, shadow);
    g.fillPath (headshell, shadow);
    g.strokePath (fingerLift, juce::PathStrokeType (2.5f), shadow);

    // Pivot base.
    const auto base = circle (pivot, pivotBaseDiameter);
    g.setColour (TurntableColours::shadowBrown.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (base.translated (2.0f, 3.5f));
    g.setGradientFill (juce::ColourGradient (TurntableColours::pivotBaseTop, base.getTopLeft(),
                                             TurntableColours::pivotBaseBottom, base.getBottomRight(), false));
    g.fillEllipse (base);
    const auto ring = circle (pivot, 38.0f);
    g.setGradientFill (PedalDraw::chromeGradient (ring));
    g.drawEllipse (ring, 1.6f);

    // Counterweight with its knurling.
    g.setGradientFill (
        acrossArm (arm, 11.0f, TurntableColours::counterweightEdge, TurntableColours::counterweightHighlight));
    g.fillPath (counterweight, arm);
    g.setColour (TurntableColours::counterweightOutline);
    g.strokePath (counterweight, juce::PathStrokeType (0.8f), arm);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
    for (int k = 0; k < 7; ++k)
    {
        const auto y = -46.0f + 3.0f * (float) k;
        g.drawLine (
            { juce::Point<float> (-10.0f, y).transformedBy (arm), juce::Point<float> (10.0f, y).transformedBy (arm) },
            0.7f);
    }

    g.setGradientFill (acrossArm (arm, 2.6f, TurntableColours::tubeEdge, TurntableColours::tubeHighlight));
    g.fillPath (tube, arm);
    g.setColour (TurntableColours::tubeOutline);
    g.strokePath (tube, juce::PathStrokeType (0.6f), arm);

    // Pivot cap.
    const auto cap = circle (pivot, 24.0f);
    g.setGradientFill (PedalDraw::chromeGradient (cap));
    g.fillEllipse (cap);
    g.setColour (TurntableColours::pivotCapOutline);
    g.drawEllipse (cap, 0.9f);
    g.setColour (TurntableColours::pivotHole);
    g.fillEllipse (circle (pivot, 10.0f));

    g.setGradientFill (acrossArm (arm, 7.5f, TurntableColours::headshellEdge, TurntableColours::headshellHighlight));
    g.fillPath (headshell, arm);
    g.setColour (juce::Colours::black);
    g.strokePath (headshell, juce::PathStrokeType (0.8f), arm);

    g.setGradientFill (acrossArm (arm, 7.5f, TurntableColours::fingerLiftEdge, TurntableColours::fingerLiftHighlight));
    g.strokePath (fingerLift, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  arm);

    juce::Path cartridge;
    cartridge.addRectangle (-10.5f, L - 12.0f, 9.0f, 12.0f);
    g.setColour (TurntableColours::cartridge);
    g.fillPath (cartridge, arm);

    g.setColour (TurntableColours::stylus);
    g.fillEllipse (circle (juce::Point<float> (stylusOffset, L).transformedBy (arm), 2.4f));

    if (hovering)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        g.fillPath (headshell, arm);
        g.fillEllipse (cap);
    }
}
