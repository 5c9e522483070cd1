/*
 * Holds the editor's shared drawing: chrome, screws, lamps and fitted text as free functions, and
 * a look-and-feel that paints brass knobs and a brushed plate. A knob is drawn in two parts. The
 * knurled edge and the pointer groove are drawn anew for each angle, while the shaded cap does not
 * turn and comes from a cache of images keyed by size and dimming. The plate texture is likewise
 * rendered ahead and kept, once at scale 1 and once at the latest larger scale. Fixed random seeds
 * make repeated renders identical.
 */
#include "editor/PedalLookAndFeel.h"

#include <cmath>

//==============================================================================
juce::ColourGradient PedalDraw::chromeGradient (juce::Rectangle<float> box)
{
    juce::ColourGradient gradient (ChromeColours::highlight, box.getTopLeft(), ChromeColours::shadow,
                                   box.getBottomRight(), false);
    // The stops at 0.45 and 0.55 lie close together, which gives a sharp change across the middle,
    // like a reflected horizon.
    gradient.addColour (0.45, ChromeColours::upperMid);
    gradient.addColour (0.55, ChromeColours::lowerMid);
    gradient.addColour (0.8, ChromeColours::lowerSheen);
    return gradient;
}

void PedalDraw::badge (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (BadgeColours::plate);
    g.fillRect (area);
    g.setColour (BadgeColours::plateOutline);
    g.drawRect (area, 1.0f);

    // Three rows share this height, each with a gap of 18 % above and below its wave. An area 100
    // high leaves 72, so rows of 24, gaps of 4.32 and waves 15.36 high.
    const auto waves = area.reduced (0.16f * area.getWidth(), 0.14f * area.getHeight());
    const auto rowHeight = waves.getHeight() / 3.0f;
    const auto gap = 0.18f * rowHeight;
    const auto amplitude = rowHeight - 2.0f * gap;
    const auto segment = waves.getWidth() / 4.0f;

    for (int i = 0; i < 3; ++i)
    {
        const auto y0 = waves.getY() + (float) i * rowHeight + gap;
        juce::Path wave;
        // Starting at the low level makes the first lineTo a vertical rise. Each later pass first
        // changes level, then runs one segment across, which draws a square wave.
        wave.startNewSubPath (waves.getX(), y0 + amplitude);
        for (int k = 0; k < 4; ++k)
        {
            const auto y = k % 2 == 0 ? y0 : y0 + amplitude;
            wave.lineTo (waves.getX() + (float) k * segment, y);
            wave.lineTo (waves.getX() + (float) (k + 1) * segment, y);
        }
        g.setColour (BadgeColours::waves[i]);
        g.strokePath (wave, juce::PathStrokeType (2.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    }
}

void PedalDraw::screw (juce::Graphics& g, juce::Point<float> centre, float radius, float angle)
{
    const auto diameter = 2.0f * radius;
    const juce::Rectangle<float> head (centre.x - radius, centre.y - radius, diameter, diameter);

    // Shadow: the head grown by 0.6 and dropped by (0.8, 1.2).
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (head.getX() + 0.2f, head.getY() + 0.6f, diameter + 1.2f, diameter + 1.2f);

    g.setGradientFill (chromeGradient (head));
    g.fillEllipse (head);
    g.setColour (ChromeColours::screwOutline);
    g.drawEllipse (head, 0.8f);

    g.setColour (ChromeColours::screwSlot);
    // Two slots at right angles make the cross. Each runs through the centre, between opposite
    // points at 62 % of the radius.
    for (auto slot : { angle, angle + juce::MathConstants<float>::halfPi })
    {
        const auto from = centre.getPointOnCircumference (0.62f * radius, slot);
        const auto to = centre.getPointOnCircumference (0.62f * radius, slot + juce::MathConstants<float>::pi);
        g.drawLine ({ from, to }, 1.6f);
    }
}

void PedalDraw::gradientText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                              juce::Rectangle<float> area, juce::Justification justification, juce::Colour top,
                              juce::Colour middle, juce::Colour bottom)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1);

    juce::Path outlines;
    glyphs.createPath (outlines);
    // Blank text has no outline, and so no bounds to stretch the gradient over. The bounds are
    // those of the letters, not of area, so the full range of colours shows on them.
    if (outlines.isEmpty())
        return;

    const auto bounds = outlines.getBounds();
    juce::ColourGradient gradient (top, 0.0f, bounds.getY(), bottom, 0.0f, bounds.getBottom(), false);
    gradient.addColour (0.5, middle);
    g.setGradientFill (gradient);
    g.fillPath (outlines);
}

// The order matters: the glow tints the bezel but stays under the glass, and the outline goes last
// to give the glass a clean rim.
void PedalDraw::lamp (juce::Graphics& g, const Lamp& lamp)
{
    if (! lamp.bezel.isEmpty())
    {
        g.setGradientFill (chromeGradient (lamp.bezel));
        g.fillEllipse (lamp.bezel);
    }

    if (lamp.lit)
    {
        g.setColour (lamp.glowColour);
        g.fillEllipse (lamp.glow);
    }

    // A radial gradient that starts at the hot spot and reaches the edge colour at the corner of
    // the glass's box, outside the circle. For a 9-pixel glass with its hot spot at (4.5, 2.7)
    // that is 7.7 away, so the lowest point of the glass, 6.3 away, is about 81 % of the way.
    g.setGradientFill ({ lamp.centre, lamp.hotSpot, lamp.edge, lamp.glass.getBottomRight(), true });
    g.fillEllipse (lamp.glass);

    if (! lamp.glint.isEmpty())
    {
        g.setColour (lamp.glintColour);
        g.fillEllipse (lamp.glint);
    }

    g.setColour (LampColours::outline);
    g.drawEllipse (lamp.glass, lamp.outlineWidth);
}

// Draws in the colour already set on g, so callers set it first. The text may be squeezed down to
// minHorizontalScale to fit.
void PedalDraw::fittedText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                            juce::Rectangle<float> area, juce::Justification justification, int maxLines,
                            float minHorizontalScale)
{
    if (area.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification,
                          maxLines, minHorizontalScale);
    glyphs.draw (g);
}

//==============================================================================
namespace
{
constexpr int knurlPoints = 80;          // 40 teeth: alternating outer and inner points
constexpr float knurlInnerRatio = 0.93f; // depth of the teeth
constexpr float capRatio = 0.8f;         // cap radius relative to the knob radius
constexpr int capOversampling = 4;       // caps are rendered at 4× or more and scaled down
constexpr int capWedges = 240;           // spun-brass shading resolution
constexpr int capGrooveSeed = 7;
constexpr int plateTextureSeed = 62;
constexpr int streaksPerRow = 4;
} // namespace

FuzzLookAndFeel::FuzzLookAndFeel()
{
    setColour (juce::Label::textColourId, PedalColours::panelLabel);
    setColour (juce::BubbleComponent::backgroundColourId, MetalColours::popupBackground);
    setColour (juce::BubbleComponent::outlineColourId, MetalColours::popupOutline);
    setColour (juce::TooltipWindow::textColourId, MetalColours::popupText);

    // Rendered up front, because getPlateTexture hands out this image for scales up to 1 without
    // checking it.
    plateTexture = renderPlateTexture (1.0f);
}

FuzzLookAndFeel::~FuzzLookAndFeel() = default;

// Leaves the colour alone unless dimmed, so drawing code can pass each brass colour through it.
// Dimming turns a saturation of 0.5 into 0.06 and a brightness of 0.8 into 0.688.
juce::Colour FuzzLookAndFeel::tone (juce::Colour colour, bool dimmed)
{
    if (! dimmed)
        return colour;

    return colour.withMultipliedSaturation (0.12f).withMultipliedBrightness (0.86f);
}

juce::Font FuzzLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return PedalFonts::sans (14.0f, "Bold");
}

const juce::Image& FuzzLookAndFeel::getPlateTexture (float scale)
{
    // Hundredths of a scale look alike; while a window is being resized only the newest is kept.
    const auto key = juce::roundToInt (100.0f * scale);
    // A scale of 1.504 gives key 150 and is rendered at 1.5. Scales that round to 1.00 or less
    // share the base image. The reference returned for a larger scale shows a new picture once
    // another scale is asked for, so it should not be kept.
    if (key <= 100)
        return plateTexture;

    if (key != scaledPlateTextureKey)
    {
        scaledPlateTexture = renderPlateTexture ((float) key / 100.0f);
        scaledPlateTextureKey = key;
    }
    return scaledPlateTexture;
}

juce::Image FuzzLookAndFeel::renderPlateTexture (float scale)
{
    // The pixels start uncleared, so the fill below has to cover them all. Sizes are rounded up so
    // a fractional scale does not lose the last row or column.
    juce::Image texture (juce::Image::RGB, (int) std::ceil (scale * (float) plateTextureWidth),
                         (int) std::ceil (scale * (float) plateTextureHeight), false);
    juce::Graphics g (texture);
    g.fillAll (MetalColours::brushedPlate);
    // From here on coordinates are in unscaled units. The loops draw the same random numbers in
    // the same order at every scale, so the streaks keep their places and just get finer.
    g.addTransform (juce::AffineTransform::scale (scale));

    // Brushed metal: short faint streaks, light and dark, four per pixel row. The fixed seed makes
    // every plate look the same on every run.
    juce::Random random (plateTextureSeed);
    for (int y = 0; y < plateTextureHeight; ++y)
    {
        for (int streak = 0; streak < streaksPerRow; ++streak)
        {
            const auto x0 = (float) plateTextureWidth * random.nextFloat();
            const auto length = 30.0f + 220.0f * random.nextFloat();
            const auto colour = random.nextBool() ? juce::Colours::white : juce::Colours::black;
            const auto alpha = 0.03f + 0.09f * random.nextFloat();
            g.setColour (colour.withAlpha (alpha));
            g.drawHorizontalLine (y, x0, x0 + length);
        }
    }
    return texture;
}

void FuzzLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float startAngle, float endAngle, juce::Slider&)
{
    drawKnob (g, { x, y, width, height }, sliderPos, startAngle, endAngle, false);
}

// sliderPos runs from 0 to 1 and maps evenly onto the angles: from -2.4 to 2.4, 0.75 gives -2.4 +
// 0.75 × 4.8 = 1.2 rad. The 3-pixel inset leaves room for the shadow.
void FuzzLookAndFeel::drawKnob (juce::Graphics& g, juce::Rectangle<int> area, float sliderPos, float startAngle,
                                float endAngle, bool dimmed)
{
    const auto box = area.toFloat().reduced (3.0f);
    const auto r = 0.5f * juce::jmin (box.getWidth(), box.getHeight());
    const auto c = box.getCentre();
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c.translated (0.07f * r, 0.12f * r)));

    // Knurled edge: the teeth are placed relative to the pointer, so the edge turns with the knob.
    juce::Path knurl;
    for (int i = 0; i < knurlPoints; ++i)
    {
        const auto toothAngle = angle + (float) i * juce::MathConstants<float>::twoPi / (float) knurlPoints;
        const auto point = c.getPointOnCircumference (i % 2 == 0 ? r : knurlInnerRatio * r, toothAngle);
        if (i == 0)
            knurl.startNewSubPath (point);
        else
            knurl.lineTo (point);
    }
    knurl.closeSubPath();

    juce::ColourGradient edge (tone (BrassColours::edgeLight, dimmed), c.translated (-r, -r),
                               tone (BrassColours::edgeDark, dimmed), c.translated (0.7f * r, r), false);
    edge.addColour (0.45, tone (BrassColours::mid, dimmed));
    g.setGradientFill (edge);
    g.fillPath (knurl);
    g.setColour (tone (BrassColours::outline, dimmed));
    g.strokePath (knurl, juce::PathStrokeType (0.8f));

    const auto rc = capRatio * r;
    g.setColour (tone (BrassColours::capRing, dimmed).withAlpha ((juce::uint8) 0xb2));
    g.drawEllipse (juce::Rectangle<float> (2.0f * (rc + 1.0f), 2.0f * (rc + 1.0f)).withCentre (c), 1.6f);

    // Images are drawn with the current opacity, and the translucent ring colour set above would
    // otherwise show through in the cap.
    g.setOpacity (1.0f);
    // At least two cap pixels for every screen pixel, however the editor or the display is scaled.
    const auto oversampling = juce::jmax (
        capOversampling, (int) std::ceil (2.0f * g.getInternalContext().getPhysicalPixelScaleFactor() - 0.001f));
    // The argument is the image's side in pixels: with rc = 24 and the minimum factor of 4 it is
    // 96, drawn into a box 48 wide.
    const auto& cap = knobCap (juce::roundToInt ((float) oversampling * rc), dimmed);
    g.drawImage (cap, juce::Rectangle<float> (2.0f * rc, 2.0f * rc).withCentre (c),
                 juce::RectanglePlacement::stretchToFit);

    // Drawn over the cap, which looks the same at every angle, so this groove is what shows the
    // position there. The light copy goes first, leaving a bright edge beside the dark line.
    const auto p1 = c.getPointOnCircumference (0.22f * rc, angle);
    const auto p2 = c.getPointOnCircumference (0.86f * rc, angle);
    const juce::Point<float> lightOffset (0.6f, 0.8f);
    g.setColour (dimmed ? BrassColours::grooveLightDimmed : BrassColours::grooveLight);
    g.drawLine ({ p1 + lightOffset, p2 + lightOffset }, 2.4f);
    g.setColour (tone (BrassColours::groove, dimmed));
    g.drawLine ({ p1, p2 }, 2.4f);
}

// The key packs both inputs into one number: size 96 gives 192, or 193 when dimmed. Each new size
// adds an entry, so the returned reference is best used before the next call, as drawKnob does.
const juce::Image& FuzzLookAndFeel::knobCap (int size, bool dimmed)
{
    const auto key = (dimmed ? 1 : 0) + 2 * size;

    for (const auto& [cachedKey, image] : knobCache)
        if (cachedKey == key)
            return image;

    knobCache.emplace_back (key, renderCap (size, dimmed));
    return knobCache.back().second;
}

juce::Image FuzzLookAndFeel::renderCap (int size, bool dimmed)
{
    // A zero-sized image is not allowed: an invalid image draws nothing.
    if (size <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = (float) size;
    const auto h = 0.5f * s;
    const juce::Rectangle<float> disc (s, s);

    juce::Path clip;
    clip.addEllipse (disc);
    g.reduceClipRegion (clip);

    // Spun brass: the brightness of each thin wedge follows two pairs of highlights, a sharp one
    // around −0.75 rad and a softer one around 0.55 rad (and their opposites).
    const auto shadow = tone (BrassColours::capShadow, dimmed);
    const auto mid = tone (BrassColours::mid, dimmed);
    const auto highlight = tone (BrassColours::capHighlight, dimmed);
    const auto twoPi = juce::MathConstants<float>::twoPi;

    for (int i = 1; i <= capWedges; ++i)
    {
        const auto a0 = twoPi * (float) (i - 1) / (float) capWedges;
        const auto a1 = twoPi * (float) i / (float) capWedges + 0.01f; // overlap hides the seams
        const auto m = 0.5f * (a0 + a1);
        // At m = -0.75 the sharp term is full and v is about 0.97; at m = 0.55 the soft one is and
        // v is about 0.42. Away from both it falls back towards 0.22. The abs repeats each
        // highlight on the opposite side.
        const auto v = juce::jlimit (0.0f, 1.0f,
                                     0.22f + 0.75f * std::pow (std::abs (std::cos (m + 0.75f)), 8.0f)
                                         + 0.2f * std::pow (std::abs (std::cos (m - 0.55f)), 4.0f));
        // Two blends that meet at mid for v = 0.5: 0.42 lies 84 % of the way from shadow to mid,
        // 0.97 lies 94 % from mid to highlight.
        const auto colour =
            v < 0.5f ? shadow.interpolatedWith (mid, 2.0f * v) : mid.interpolatedWith (highlight, 2.0f * (v - 0.5f));

        juce::Path wedge;
        wedge.startNewSubPath (h, h);
        // The final false joins the arc to the centre point instead of starting a new subpath,
        // which makes this a closed wedge.
        wedge.addCentredArc (h, h, h, h, 0.0f, a0, a1, false);
        wedge.closeSubPath();
        g.setColour (colour);
        g.fillPath (wedge);
    }

    // Turning grooves: one faint ring per pixel of radius.
    if (h > 1.0f)
    {
        // The seed is the same for bright and dimmed caps, so at one size both get the same rings.
        juce::Random random (capGrooveSeed);
        for (float t = 1.0f; t < h; t += 1.0f)
        {
            const auto colour = random.nextBool() ? juce::Colours::black : juce::Colours::white;
            const auto alpha = 0.03f + 0.06f * random.nextFloat();
            g.setColour (colour.withAlpha (alpha));
            g.drawEllipse (h - t, h - t, 2.0f * t, 2.0f * t, 0.6f);
        }
    }

    // Laid over wedges and rings alike: lighter at the upper left, clear in the middle, darker at
    // the lower right.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha ((juce::uint8) 0x2e), 0.5f * h, 0.4f * h,
                                juce::Colours::black.withAlpha ((juce::uint8) 0x38), 1.6f * h, 1.8f * h, false);
    sheen.addColour (0.5, juce::Colours::transparentWhite);
    g.setGradientFill (sheen);
    g.fillEllipse (disc);

    g.setColour (tone (BrassColours::outline, dimmed).withAlpha ((juce::uint8) 0x99));
    g.drawEllipse (1.0f, 1.0f, s - 2.0f, s - 2.0f, juce::jmax (1.0f, 0.03f * h));

    return image;
}
