#include "editor/Turntable.h"

#include "dsp/DeckModel.h"
#include "editor/ImageBlend.h"
#include "editor/Palette.h"
#include "editor/PedalLookAndFeel.h"

#include <array>
#include <cmath>

namespace
{
constexpr float armTimeConstant = 0.11f; // seconds: the arm swings in a few tenths of a second
constexpr float armSettledRadians = 0.0004f;
constexpr double maxTickSeconds = 0.05; // a late tick never jumps further than this

// The stylus lands at 80 % of the radius, 0.7 rad above the horizontal (up and to the right).
constexpr float stylusRadiusRatio = 0.8f;
constexpr float stylusCos = 0.7648422f;
constexpr float stylusSin = 0.6442177f;
constexpr float stylusOffset = -6.0f; // the stylus sits 6 px left of the arm's centre line

constexpr float labelRatio = 0.36f; // label radius relative to the record radius
constexpr float pivotHitRadius = 24.0f;
constexpr float armHitHalfWidth = 11.0f;

constexpr int recordSlices = 720;
constexpr int minImageOversampling = 2;
constexpr int grooveSeed = 1962;
constexpr int speckleSeed = 45;

constexpr float labelEdgeWidth = 2.0f; // the label's soft edge and its resampling stay within this
constexpr int labelRepaintBands = 10;
constexpr float paintOverhang = 4.0f; // strokes and soft edges reach less than this beyond a shape
constexpr juce::Point<float> armShadowOffset { 5.0f, 8.0f };
constexpr float pivotBaseDiameter = 44.0f;

juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}

float clampedFontHeight (float height)
{
    return juce::jlimit (0.1f, 10000.0f, height);
}

/** "33⅓ RPM" centred in `box`. The label's sans has no "⅓", so the line is set in the face that
    has one, matched to the sans in size and spacing, and kept on the baseline the sans would give it. */
void drawSpeedText (juce::Graphics& g, const juce::Font& sansFont, juce::Rectangle<float> box)
{
    const auto font = PedalFonts::withFractions (sansFont);
    const auto baselineBelowCentre = [] (const juce::Font& f) { return f.getAscent() - 0.5f * f.getHeight(); };
    g.setFont (font);
    g.drawText (juce::String::fromUTF8 ("33\xe2\x85\x93 RPM"),
                box.translated (0.0f, baselineBelowCentre (sansFont) - baselineBelowCentre (font)),
                juce::Justification::centred, false);
}
} // namespace

//==============================================================================
Turntable::Turntable (juce::RangedAudioParameter& bypass, const std::atomic<float>* rpmValue,
                      const std::atomic<float>* pitchValue)
    : attachment (bypass, [this] (float value) { bypassChanged (value); }), rpm (rpmValue), pitch (pitchValue)
{
    setTitle ("Bypass");
    setDescription ("Tonearm: on the record = effects on, on the rest = bypassed");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    attachment.sendInitialUpdate();
}

Turntable::~Turntable() = default;

void Turntable::bypassChanged (float value)
{
    running = value < 0.5f;
    if (ready)
        startAnimation();
}

void Turntable::startAnimation()
{
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    animation.start();
}

float Turntable::targetSpeed() const
{
    const auto rpmValue = rpm != nullptr ? rpm->load (std::memory_order_relaxed) : 0.0f;
    const auto pitchValue = pitch != nullptr ? pitch->load (std::memory_order_relaxed) : 0.0f;
    return DeckModel::targetSpeed (juce::roundToInt (rpmValue), pitchValue);
}

juce::AffineTransform Turntable::armTransform (float angle) const
{
    return juce::AffineTransform::rotation (angle).translated (pivot);
}

juce::RectangleList<int> Turntable::labelRepaintArea() const
{
    // Only the label changes while the record turns, and its image is transparent beyond its
    // edge. Bands that cover the disc spare the record, its shadow and the enclosure in the
    // corners of the label's square; each band costs the window system a blit, so they are few.
    const auto reach = labelRatio * radius + labelEdgeWidth;
    const auto top = (int) std::floor (centre.y - reach);
    const auto bottom = (int) std::ceil (centre.y + reach);
    const auto bandHeight = juce::jmax (1, (bottom - top + labelRepaintBands - 1) / labelRepaintBands);

    juce::RectangleList<int> bands;
    for (int y = top; y < bottom; y += bandHeight)
    {
        const auto bandBottom = juce::jmin (y + bandHeight, bottom);
        const auto nearest = juce::jlimit ((float) y, (float) bandBottom, centre.y) - centre.y; // widest row
        const auto halfWidth = std::sqrt (juce::jmax (0.0f, reach * reach - nearest * nearest));
        const auto left = (int) std::floor (centre.x - halfWidth);
        bands.addWithoutMerging ({ left, y, (int) std::ceil (centre.x + halfWidth) - left, bandBottom - y });
    }
    return bands;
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
    armOnAngle = std::atan2 (d.y, d.x) - std::atan2 (armLength, stylusOffset);
    armRestAngle = -0.06f;

    if (! recordImage.isValid() || recordImage.getWidth() != recordImageSize())
        renderImages();

    forgetBackdrop();
    backdropArea = labelRepaintArea().getBounds();

    if (! ready)
    {
        // The first layout puts everything where it belongs without a swing or a spin-up.
        ready = true;
        armAngle = running ? armOnAngle : armRestAngle;
        motorLevel = running ? 1.0f : 0.0f;
        speed = targetSpeed();
        if (running)
            startAnimation();
    }
}

// The backdrop holds the editor's enclosure as it lies behind the label: wherever that moves,
// it is painted again at the next frame.
void Turntable::moved()
{
    forgetBackdrop();
}

void Turntable::parentHierarchyChanged()
{
    forgetBackdrop();
}

void Turntable::forgetBackdrop()
{
    backdrop = {};
    labelSheen = {};
    labelFrame = {};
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
    const auto dt = (float) juce::jlimit (0.0, maxTickSeconds, seconds);

    const auto armTarget = running ? armOnAngle : armRestAngle;
    const bool armMoves = std::abs (armTarget - armAngle) > armSettledRadians;
    if (armMoves)
        armAngle += (armTarget - armAngle) * (1.0f - std::exp (-dt / armTimeConstant));
    else
        armAngle = armTarget;

    // The motor and the speed move as the audio deck's do, over the frame instead of a sample.
    const auto steps = DeckModel::Steps::over (dt);
    motorLevel = DeckModel::nextMotorLevel (motorLevel, running, steps);
    speed = DeckModel::nextSpeed (speed, targetSpeed(), steps);

    platterAngle =
        std::fmod (platterAngle + motorLevel * speed * nominalRadiansPerSecond * dt, juce::MathConstants<float>::twoPi);

    if (armMoves)
    {
        armWasMoving = true;
        repaint();
        return juce::RectangleList<int> (getLocalBounds());
    }

    // With the arm at rest only the label changes: the record image looks the same at any angle.
    juce::RectangleList<int> repainted;
    if (armWasMoving)
        repainted = juce::RectangleList<int> (getLocalBounds());
    else if (motorLevel > 0.0f)
        repainted = labelRepaintArea();

    for (const auto& area : repainted)
        repaint (area);

    armWasMoving = false;
    if (motorLevel == 0.0f)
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
    const auto local = p.transformedBy (armTransform (armAngle).inverted());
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
    attachment.setValueAsCompleteGesture (running ? 1.0f : 0.0f);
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

int Turntable::recordImageSize() const
{
    return juce::roundToInt (2.0f * (float) imageOversampling * radius);
}

void Turntable::renderImages()
{
    recordImage = renderRecord (recordImageSize());
    labelImage = renderLabel (juce::roundToInt (2.0f * (float) imageOversampling * labelRatio * radius));
}

void Turntable::matchImagesTo (float physicalScale)
{
    // The record and the label are drawn from images with at least one pixel for every pixel of
    // the screen (and two for every pixel of the layout, for the turning label), so they stay sharp
    // on a scaled editor or a dense display; each scale gets the same images whatever came before.
    const auto wanted = juce::jmax (minImageOversampling, (int) std::ceil (physicalScale - 0.001f));
    if (wanted != imageOversampling)
    {
        imageOversampling = wanted;
        renderImages();
        forgetBackdrop();
    }
}

void Turntable::paint (juce::Graphics& g)
{
    if (! ready)
        return;

    matchImagesTo (g.getInternalContext().getPhysicalPixelScaleFactor());

    // While the record spins only bands over the label are repainted; the arm and its rest lie
    // outside them, and skipping them there changes no pixel. Under the label nothing else moves,
    // so those frames start from the cached backdrop instead of painting the record and its
    // shadow (and the editor leaves out its enclosure there), turn the label over it and lay the
    // label's sheen, fixed too, over that from its own copy; the result is drawn in one piece.
    if (paintsFromBackdrop (g.getClipBounds(), g.getInternalContext()))
    {
        if (backdrop.isNull())
            renderBackdrop();
        composeLabelFrame();
        g.drawImageAt (labelFrame, backdropArea.getX(), backdropArea.getY());
    }
    else
    {
        paintRecord (g);
        paintLabel (g);
        paintLabelSheen (g);
    }
    paintSpindle (g);
    if (g.clipRegionIntersects (armRestArea()))
        paintArmRest (g);
    if (g.clipRegionIntersects (armArea()))
        paintArm (g);
}

void Turntable::paintRecord (juce::Graphics& g) const
{
    const auto record = circle (centre, 2.0f * radius);

    // Platter shadow: five faint rings, each wider than the last; none of it shows through the
    // label's paper, so the rings leave out the square it hides.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (opaqueLabelArea());
        g.setColour (TurntableColours::shadowBrown.withAlpha ((juce::uint8) 0x12));
        for (int j = 0; j < 5; ++j)
            g.fillEllipse (record.translated (3.0f, 6.0f).expanded (2.0f + 2.5f * (float) j));
    }

    g.setOpacity (1.0f); // images are drawn with the current colour's opacity
    if (recordImage.isValid())
    {
        // The opaque label covers the record's middle: leave that out, keeping its soft rim.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path visible;
        visible.addRectangle (record);
        visible.addEllipse (labelBounds().reduced (1.5f));
        visible.setUsingNonZeroWinding (false);
        g.reduceClipRegion (visible);
        g.drawImage (recordImage, record, juce::RectanglePlacement::stretchToFit);
    }
}

void Turntable::paintLabel (juce::Graphics& g) const
{
    if (labelImage.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (labelImage, labelTransform());
    }
}

juce::AffineTransform Turntable::labelTransform() const
{
    const auto labelSide = (float) labelImage.getWidth();
    return juce::AffineTransform::translation (-0.5f * labelSide, -0.5f * labelSide)
        .scaled (2.0f * labelRatio * radius / labelSide)
        .rotated (platterAngle)
        .translated (centre);
}

void Turntable::composeLabelFrame()
{
    // The frame is composed in a bitmap of its own and drawn in one piece. The label is turned
    // with the renderer's own steps, in the window's coordinates where the renderer works too,
    // so that every position rounds as it does in a full repaint: the frame matches one pixel
    // for pixel. Turned through the graphics context instead, the label is stepped along each
    // repainted band from the band's edge, which moves its last bit or two.
    if (labelFrame.isNull())
        labelFrame = juce::Image (juce::Image::ARGB, backdrop.getWidth(), backdrop.getHeight(), false);

    const juce::Image::BitmapData frame (labelFrame, juce::Image::BitmapData::readWrite);
    ImageBlend::copy (frame, juce::Image::BitmapData (backdrop, juce::Image::BitmapData::readOnly));
    if (labelImage.isValid())
    {
        const auto inWindow = positionInWindow();
        ImageBlend::transformedOver (frame, inWindow + backdropArea.getPosition(),
                                     juce::Image::BitmapData (labelImage, juce::Image::BitmapData::readOnly),
                                     labelTransform().translated ((float) inWindow.x, (float) inWindow.y),
                                     centre + inWindow.toFloat(), labelRatio * radius + labelEdgeWidth);
    }
    ImageBlend::over (frame, juce::Image::BitmapData (labelSheen, juce::Image::BitmapData::readOnly));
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

juce::Rectangle<int> Turntable::opaqueLabelArea() const
{
    if (! ready || ! labelImage.isValid())
        return {};

    // The square inscribed in the label, kept clear of its soft edge and of the resampling's reach.
    const auto half = (labelRatio * radius - labelEdgeWidth) * juce::MathConstants<float>::sqrt2 * 0.5f;
    if (half <= 1.0f)
        return {};

    const auto square = juce::Rectangle<float> (2.0f * half, 2.0f * half).withCentre (centre);
    const auto left = (int) std::ceil (square.getX());
    const auto top = (int) std::ceil (square.getY());
    return { left, top, (int) std::floor (square.getRight()) - left, (int) std::floor (square.getBottom()) - top };
}

juce::Rectangle<int> Turntable::opaqueAreaFor (juce::Rectangle<int> clip, juce::LowLevelGraphicsContext& context) const
{
    return paintsFromBackdrop (clip, context) ? backdropArea : opaqueLabelArea();
}

bool Turntable::paintsFromBackdrop (juce::Rectangle<int> clip, juce::LowLevelGraphicsContext& context) const
{
    // The frames are composed with the framework's software renderer's own arithmetic, so they
    // stand in only for that renderer's pictures.
    if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) == nullptr)
        return false;

    const auto scale = context.getPhysicalPixelScaleFactor();
    // Only at the window's own scale: a backdrop cached in whole pixels cannot stand in for a
    // picture at another scale. Without the editor behind there is no enclosure to cache.
    return ! renderingBackdrop && getParentComponent() != nullptr && juce::approximatelyEqual (scale, 1.0f)
           && ! backdropArea.isEmpty() && backdropArea.contains (clip);
}

void Turntable::renderBackdrop()
{
    // Painted by the same code as a full repaint of the window, in the window's coordinates and
    // with the clips the window's paint has, so the copies are what they stand for pixel for
    // pixel: how a fill steps along its rows, and where its positions round, depends on both.
    // The editor is asked for its own background only; siblings that share the area would be
    // painted over the label in either case. The sheen is kept on its own, on nothing: blending
    // that copy over the label gives what filling it there gives.
    auto* editor = getParentComponent();
    auto* window = getTopLevelComponent();
    const auto editorInWindow = window->getLocalPoint (editor, juce::Point<int>());
    const auto inWindow = positionInWindow();
    const juce::ScopedValueSetter<bool> rendering (renderingBackdrop, true);

    const auto render = [&] (auto&& paintSteps)
    {
        juce::Image picture (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
        {
            juce::Graphics g (picture);
            paintSteps (g);
        }
        juce::Image copy (juce::Image::ARGB, backdropArea.getWidth(), backdropArea.getHeight(), false);
        const auto area = backdropArea + inWindow;
        ImageBlend::copy (juce::Image::BitmapData (copy, juce::Image::BitmapData::writeOnly),
                          juce::Image::BitmapData (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                                   juce::Image::BitmapData::readOnly));
        return copy;
    };
    const auto toTurntable = [&] (juce::Graphics& g)
    {
        g.setOrigin (inWindow);
        g.reduceClipRegion (getLocalBounds());
    };

    backdrop = render (
        [&] (juce::Graphics& g)
        {
            {
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (editorInWindow);
                g.reduceClipRegion (editor->getLocalBounds());
                editor->paint (g);
            }
            toTurntable (g);
            paintRecord (g);
        });
    labelSheen = render (
        [&] (juce::Graphics& g)
        {
            toTurntable (g);
            paintLabelSheen (g);
        });
}

juce::Point<int> Turntable::positionInWindow() const
{
    return getTopLevelComponent()->getLocalPoint (this, juce::Point<int>());
}

juce::Rectangle<float> Turntable::labelBounds() const
{
    return circle (centre, 2.0f * labelRatio * radius);
}

juce::Rectangle<float> Turntable::armRestPost() const
{
    // Under the resting arm at 62 % of its length.
    return circle (juce::Point<float> (0.0f, 0.62f * armLength).transformedBy (armTransform (armRestAngle)), 16.0f);
}

juce::Rectangle<int> Turntable::armRestArea() const
{
    return armRestPost().expanded (paintOverhang).getSmallestIntegerContainer();
}

juce::Rectangle<int> Turntable::armArea() const
{
    // The arm from its counterweight to the finger lift, in arm coordinates, with its shadow and
    // the pivot's base.
    const auto arm = armTransform (armAngle);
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
    const auto arm = armTransform (armAngle);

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

//==============================================================================
juce::Image Turntable::renderRecord (int size)
{
    if (size <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = (float) size;
    const auto r = 0.5f * s;
    const juce::Point<float> c (r, r);
    const juce::Rectangle<float> disc (s, s);

    juce::Path clip;
    clip.addEllipse (disc);
    g.reduceClipRegion (clip);

    // Gold sheen in thin pie slices: a sharp pair of highlights around −0.75 rad and a softer pair
    // around 0.55 rad, over a floor of 0.18.
    const auto twoPi = juce::MathConstants<float>::twoPi;
    for (int i = 1; i <= recordSlices; ++i)
    {
        const auto a0 = (float) (i - 1) * twoPi / (float) recordSlices;
        const auto a1 = (float) i * twoPi / (float) recordSlices + 0.004f; // overlap hides the seams
        const auto m = 0.5f * (a0 + a1);
        const auto sheen = juce::jlimit (0.0f, 1.0f,
                                         0.78f * std::pow (std::abs (std::cos (m + 0.75f)), 10.0f) + 0.18f
                                             + 0.22f * std::pow (std::abs (std::cos (m - 0.55f)), 5.0f));
        const auto colour =
            sheen < 0.5f
                ? TurntableColours::goldDark.interpolatedWith (TurntableColours::goldMid, 2.0f * sheen)
                : TurntableColours::goldMid.interpolatedWith (TurntableColours::goldBright, 2.0f * (sheen - 0.5f));

        juce::Path slice;
        slice.startNewSubPath (c);
        slice.addCentredArc (r, r, r, r, 0.0f, a0, a1, false);
        slice.closeSubPath();
        g.setColour (colour);
        g.fillPath (slice);
    }

    // Grooves: one faint light or dark ring per groove pitch.
    const auto pitch = juce::jmax (r / 420.0f, 0.7f);
    juce::Random random (grooveSeed);
    for (int k = 0;; ++k)
    {
        const auto rho = 0.47f * r + (float) k * pitch;
        if (rho >= 0.985f * r)
            break;

        const auto colour = random.nextBool() ? juce::Colours::black : juce::Colours::white;
        const auto f = random.nextFloat();
        g.setColour (colour.withAlpha (0.04f + 0.09f * f));
        g.drawEllipse (circle (c, 2.0f * rho), 0.6f * pitch);
    }

    // Gaps between the tracks: a dark line with a faint light edge just outside it.
    const auto gap = 0.012f * r;
    for (auto k : { 0.555f, 0.64f, 0.735f, 0.82f, 0.905f })
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
        g.drawEllipse (circle (c, 2.0f * k * r), gap);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        g.drawEllipse (circle (c, 2.0f * (k * r + 0.9f * gap)), 0.35f * gap);
    }

    // Edge.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1f));
    g.drawEllipse (circle (c, 2.0f * 0.975f * r), 0.02f * r);
    g.setColour (TurntableColours::recordRim);
    g.drawEllipse (circle (c, 2.0f * (r - 1.0f)), juce::jmax (0.006f * r, 1.0f));

    // Run-out band between the last groove and the label.
    juce::Path band;
    band.addEllipse (circle (c, 2.0f * 0.36f * r));
    band.addEllipse (circle (c, 2.0f * 0.47f * r));
    band.setUsingNonZeroWinding (false);
    g.setColour (TurntableColours::runOutBand);
    g.fillPath (band);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    g.drawEllipse (circle (c, 2.0f * 0.47f * r), juce::jmax (0.006f * r, 1.0f));

    juce::ColourGradient sheen (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), 0.4f * r, 0.3f * r,
                                juce::Colours::black.withAlpha ((juce::uint8) 0x2e), 1.7f * r, 1.8f * r, false);
    sheen.addColour (0.5, juce::Colours::transparentWhite);
    g.setGradientFill (sheen);
    g.fillEllipse (disc);

    return image;
}

juce::Image Turntable::renderLabel (int size)
{
    if (size <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = (float) size;
    const auto l = 0.5f * s;
    const juce::Rectangle<float> disc (s, s);

    juce::Path clip;
    clip.addEllipse (disc);
    g.reduceClipRegion (clip);

    g.setGradientFill (
        juce::ColourGradient (TurntableColours::labelTop, 0.0f, 0.0f, TurntableColours::labelBottom, s, s, false));
    g.fillEllipse (disc);

    // Paper speckle.
    juce::Random random (speckleSeed);
    const auto speckles = (int) (0.35f * s * s);
    for (int i = 0; i < speckles; ++i)
    {
        const auto colour = random.nextBool() ? juce::Colours::white : juce::Colours::black;
        const auto alpha = 0.06f * random.nextFloat();
        const auto x = random.nextFloat() * s;
        const auto y = random.nextFloat() * s;
        g.setColour (colour.withAlpha (alpha));
        g.fillRect (x, y, 1.0f, 1.0f);
    }

    g.setColour (TurntableColours::labelInnerRing);
    g.drawEllipse (disc.reduced (0.09f * l), juce::jmax (0.012f * l, 1.0f));

    const auto textBox = [l] (float cx, float cy, float w, float h) {
        return juce::Rectangle<float> (w * l, h * l).withCentre ({ cx * l, cy * l });
    };

    g.setColour (TurntableColours::labelInk);
    g.setFont (PedalFonts::logo (clampedFontHeight (0.3f * l)));
    g.drawText ("ambrel", textBox (1.0f, 0.58f, 1.5f, 0.42f), juce::Justification::centred, false);

    drawSpeedText (g, PedalFonts::sans (clampedFontHeight (0.15f * l), "Bold").withExtraKerningFactor (0.12f),
                   textBox (1.0f, 1.45f, 1.2f, 0.2f));

    g.setFont (PedalFonts::sans (clampedFontHeight (0.12f * l), "Bold").withExtraKerningFactor (0.1f));
    g.drawText ("SIDE A", textBox (0.45f, 1.05f, 0.6f, 0.16f), juce::Justification::centred, false);
    g.drawText ("STEREO", textBox (1.55f, 1.05f, 0.6f, 0.16f), juce::Justification::centred, false);

    g.setColour (TurntableColours::labelEdge);
    g.drawEllipse (disc.reduced (0.5f), juce::jmax (0.015f * l, 1.0f));

    return image;
}
