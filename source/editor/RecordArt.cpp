#include "editor/RecordArt.h"

#include "editor/Palette.h"
#include "editor/PedalFonts.h"

#include <cmath>

namespace
{
constexpr int recordSlices = 720;
constexpr int minOversampling = 2;
constexpr int grooveSeed = 1962;
constexpr int speckleSeed = 45;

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

void RecordArt::setRadius (float newRadius)
{
    if (juce::approximatelyEqual (newRadius, radius) && record.isValid())
        return;
    radius = newRadius;
    render();
}

bool RecordArt::matchScale (float physicalScale)
{
    const auto wanted = juce::jmax (minOversampling, (int) std::ceil (physicalScale - 0.001f));
    if (wanted == oversampling)
        return false;

    oversampling = wanted;
    render();
    return true;
}

void RecordArt::render()
{
    record = renderRecord (juce::roundToInt (2.0f * (float) oversampling * radius));
    label = renderLabel (juce::roundToInt (2.0f * (float) oversampling * labelRatio * radius));
}

//==============================================================================
juce::Image RecordArt::renderRecord (int size)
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

    // Under the gold, an opaque base, so that nothing behind the record shows through it. Where two
    // slices meet, their soft edges add up to less than a whole pixel and the base shows through
    // those seams as a fine light grain. It stops under the dark edge line, short of the rim, which
    // keeps its own soft edge.
    g.setColour (TurntableColours::recordBase);
    g.fillEllipse (disc.reduced (0.03f * r));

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

juce::Image RecordArt::renderLabel (int size)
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
