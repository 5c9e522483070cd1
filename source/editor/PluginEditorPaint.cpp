// The editor's background: the enclosure, the header and the plates with their engravings. The
// modules and every widget paint themselves.

#include "editor/PluginEditor.h"

namespace
{
juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

juce::Colour black (juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}

constexpr float plateCorner = 7.0f;
constexpr float screwRadius = 5.5f;
constexpr float screwInset = 13.0f;
constexpr float separatorInset = 22.0f;
constexpr float rimClearance = 16.0f; // the chrome rim and its engraved edge lie this close to the border
constexpr float overhang = 8.0f;      // shadows, outlines and glyphs reach less than this beyond their areas

/** Whether any of `area` is being painted. Most repaints are small (a knob turned, a lamp lit), so
    the parts that lie wholly outside them are skipped: painting them would change no pixel, but
    laying out their texts and paths would still cost time. */
bool isPainted (const juce::Graphics& g, juce::Rectangle<float> area)
{
    return g.clipRegionIntersects (area.getSmallestIntegerContainer());
}
} // namespace

void SorvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.excludeClipRegion (face.getBoundsInParent());
    g.fillAll (PedalColours::enclosureBot);
}

void SorvaneAudioProcessorEditor::paintFace (juce::Graphics& g)
{
    const auto w = (float) face.getWidth();
    const auto h = (float) face.getHeight();

    // Enamelled enclosure with a soft diagonal band of light.
    g.setGradientFill ({ PedalColours::enclosureTop, 0.0f, 0.0f, PedalColours::enclosureBot, 0.0f, h, false });
    g.fillAll();

    juce::ColourGradient sheen (juce::Colours::transparentWhite, 0.1f * w, 0.0f, juce::Colours::transparentWhite,
                                0.45f * w, h, false);
    sheen.addColour (0.5, white (0x59));
    g.setGradientFill (sheen);
    g.fillRect (0.0f, 0.0f, w, h);

    // Chrome rim and the engraved edge inside it.
    if (! face.getLocalBounds().toFloat().reduced (rimClearance).contains (g.getClipBounds().toFloat()))
    {
        const juce::Rectangle<float> rim (7.0f, 7.0f, w - 14.0f, h - 14.0f);
        juce::Path rimPath;
        rimPath.addRoundedRectangle (rim, 6.0f);
        g.setGradientFill (PedalDraw::chromeGradient (rim));
        g.strokePath (rimPath,
                      juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (PlateColours::rimEngraving);
        g.drawRoundedRectangle (9.5f, 9.5f, w - 19.0f, h - 19.0f, 5.0f, 1.0f);
    }

    if (isPainted (g, headerArea.expanded (overhang)))
        paintHeader (g);

    if (isPainted (g, pedalArea.expanded (overhang)))
    {
        paintPlate (g, pedalArea);
        paintModuleSeparators (g);
    }

    if (isPainted (g, masterArea.expanded (overhang)))
        paintMaster (g);
}

void SorvaneAudioProcessorEditor::paintMaster (juce::Graphics& g)
{
    paintPlate (g, masterArea);
    const auto titleBox = masterArea.withHeight (30.0f);
    g.setFont (ModuleSwitch::titleFont());
    g.setColour (white (0x73));
    g.drawText ("MASTER", titleBox.translated (0.0f, 11.0f), juce::Justification::centred, false);
    g.setColour (PedalColours::panelLabel);
    g.drawText ("MASTER", titleBox.translated (0.0f, 10.0f), juce::Justification::centred, false);
}

void SorvaneAudioProcessorEditor::paintHeader (juce::Graphics& g)
{
    const auto m = juce::jmin (headerArea.getWidth(), headerArea.getHeight());
    PedalDraw::badge (g,
                      { headerArea.getX() + 2.0f, headerArea.getY() + 2.0f, m - 4.0f, headerArea.getHeight() - 4.0f });

    // Logo, sized to its own width.
    auto rest = headerArea.withTrimmedLeft (m + 14.0f);
    const auto logoFont = PedalFonts::logo (38.0f);
    const auto logoWidth = PedalFonts::stringWidth (logoFont, "ambrel");
    const auto logoBox = rest.removeFromLeft (juce::jmin (rest.getWidth(), logoWidth + 8.0f));
    PedalDraw::gradientText (g, "ambrel", logoFont, logoBox, juce::Justification::centredLeft, PlateColours::logoTop,
                             PlateColours::logoMiddle, PlateColours::logoBottom);

    // Tag line.
    rest.removeFromLeft (juce::jmin (rest.getWidth(), 10.0f));
    auto band = rest.withTop (headerArea.getY() + 0.12f * headerArea.getHeight());
    const auto lightFont = PedalFonts::sans (15.5f, "Medium").withExtraKerningFactor (0.06f);
    const auto boldFont = PedalFonts::sans (15.5f, "Bold").withExtraKerningFactor (0.06f);
    const auto lightBox =
        band.removeFromLeft (juce::jmin (band.getWidth(), PedalFonts::stringWidth (lightFont, "SIXTIES ") + 2.0f));

    g.setFont (lightFont);
    g.setColour (PedalColours::lightGreyText);
    g.drawText ("SIXTIES ", lightBox, juce::Justification::centredLeft, true);
    g.setFont (boldFont);
    g.setColour (PedalColours::darkText);
    g.drawText ("SOUND", band, juce::Justification::centredLeft, true);
}

void SorvaneAudioProcessorEditor::paintModuleSeparators (juce::Graphics& g)
{
    // Engraved lines above the second, third and fourth module.
    const auto lineStart = pedalArea.getX() + separatorInset;
    const auto lineLength = pedalArea.getRight() - separatorInset - lineStart;
    if (lineLength <= 0.0f)
        return;

    for (size_t i = 1; i < modules.size(); ++i)
    {
        const auto y = (float) (modules[i]->getY() - 1);
        g.setColour (black (0x52));
        g.fillRect (lineStart, y, lineLength, 1.0f);
        g.setColour (white (0x8c));
        g.fillRect (lineStart, y + 1.0f, lineLength, 1.0f);
    }
}

void SorvaneAudioProcessorEditor::paintPlate (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (PlateColours::plateShadow);
    g.fillRoundedRectangle (r.translated (1.5f, 2.5f), plateCorner);

    {
        // Brushed texture scaled to cover the plate, a cool tint and a top-lit shade.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path plate;
        plate.addRoundedRectangle (r, plateCorner);
        g.reduceClipRegion (plate);
        g.setOpacity (1.0f);
        g.drawImage (lookAndFeel.getPlateTexture (g.getInternalContext().getPhysicalPixelScaleFactor()), r,
                     juce::RectanglePlacement::fillDestination);

        g.setColour (PlateColours::plateTint);
        g.fillRect (r);

        juce::ColourGradient shade (white (0x38), 0.0f, r.getY(), black (0x24), 0.0f, r.getBottom(), false);
        shade.addColour (0.45, juce::Colours::transparentWhite);
        g.setGradientFill (shade);
        g.fillRect (r);
    }

    g.setColour (PlateColours::plateOutline);
    g.drawRoundedRectangle (r, plateCorner, 1.2f);
    g.setColour (white (0x73));
    g.drawRoundedRectangle (r.reduced (1.5f), plateCorner - 1.0f, 0.8f);

    const auto left = r.getX() + screwInset;
    const auto top = r.getY() + screwInset;
    const auto right = left + juce::jmax (0.0f, r.getWidth() - 2.0f * screwInset);
    const auto bottom = top + juce::jmax (0.0f, r.getHeight() - 2.0f * screwInset);
    PedalDraw::screw (g, { left, top }, screwRadius, 0.3f);
    PedalDraw::screw (g, { right, top }, screwRadius, 1.1f);
    PedalDraw::screw (g, { left, bottom }, screwRadius, 0.7f);
    PedalDraw::screw (g, { right, bottom }, screwRadius, 0.1f);
}
