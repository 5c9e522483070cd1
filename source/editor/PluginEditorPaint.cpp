// The editor's background: enclosure, header, plates, module decoration and the texts of the
// switch rows. Everything that is not a component of its own is painted here.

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

/** panelLabel with its alpha scaled by a control's current opacity (so texts fade with it). */
juce::Colour fadedLabel (float opacity, int alpha = 255)
{
    return PedalColours::panelLabel.withAlpha (
        (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) alpha * opacity)));
}

juce::Font captionFont()
{
    return PedalFonts::sans (12.0f, "Bold").withExtraKerningFactor (0.06f);
}

constexpr float plateCorner = 7.0f;
constexpr float screwRadius = 5.5f;
constexpr float screwInset = 13.0f;
constexpr float stripeInset = 30.0f;    // stripes start and end this far inside a module
constexpr float stripeGap = 10.0f;      // gap before the module switch and before a sync toggle
constexpr float stripeGapAfter = 8.0f;  // gap after the module switch
constexpr float stripeMinLength = 8.0f; // shorter stripes are left out
constexpr float separatorInset = 22.0f;
constexpr float rimClearance = 16.0f; // the chrome rim and its engraved edge lie this close to the border
constexpr float overhang = 8.0f;      // shadows, outlines and glyphs reach less than this beyond their areas

/** Whether any of `area` is being painted. Most repaints are small (the turntable's label turns
    sixty times a second), so the parts that lie wholly outside them are skipped: painting them
    would change no pixel, but laying out their texts and paths would still cost time. */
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

    // The label turns sixty times a second while the record spins, and its paper (or, in those
    // frames, the turntable's cached backdrop) hides everything under it: the enclosure there
    // would be painted for nothing.
    const auto deck = turntable.getPosition();
    g.excludeClipRegion (turntable.opaqueAreaFor (g.getClipBounds() - deck, g.getInternalContext()) + deck);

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
        paintModuleDecor (g);
        for (auto* row : { &fuzzType, &tremShape, &verbType })
            paintSwitchRow (g, *row);
        paintChoiceRow (g);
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

void SorvaneAudioProcessorEditor::paintModuleDecor (juce::Graphics& g)
{
    const Module* modules[] = { &fuzzModule, &tremModule, &echoModule, &verbModule };

    // Engraved separators above the second, third and fourth module.
    const auto lineStart = pedalArea.getX() + separatorInset;
    const auto lineLength = pedalArea.getRight() - separatorInset - lineStart;
    if (lineLength > 0.0f)
    {
        for (int i = 1; i < 4; ++i)
        {
            const auto y = (float) (juce::roundToInt (modules[i]->bounds.getY()) - 1);
            g.setColour (black (0x52));
            g.fillRect (lineStart, y, lineLength, 1.0f);
            g.setColour (white (0x8c));
            g.fillRect (lineStart, y + 1.0f, lineLength, 1.0f);
        }
    }

    // Header stripes on both sides of the module switch, faded while the module is off.
    for (auto* module : modules)
    {
        const auto switchBounds = module->toggle->getBounds().toFloat();
        const auto cy = switchBounds.getCentreY();
        const auto stripeEnd = module->sync != nullptr ? (float) module->sync->getX() - stripeGap
                                                       : module->bounds.getRight() - stripeInset;
        const std::pair<float, float> stripes[] = {
            { module->bounds.getX() + stripeInset, switchBounds.getX() - stripeGap },
            { switchBounds.getRight() + stripeGapAfter, stripeEnd },
        };

        const auto colour = module->colour.darker (0.15f).withAlpha ((juce::uint8) (module->on ? 0xe6 : 0x4c));

        for (const auto& [start, end] : stripes)
        {
            const auto length = end - start;
            if (length < stripeMinLength)
                continue;

            g.setColour (white (0x73));
            g.fillRoundedRectangle (start, cy, length, 2.5f, 1.2f);
            g.setColour (colour);
            g.fillRoundedRectangle (start, cy - 1.0f, length, 2.5f, 1.2f);
        }
    }
}

void SorvaneAudioProcessorEditor::paintChoiceRow (juce::Graphics& g)
{
    const auto& row = echoStereo;
    const auto cell = row.area;
    g.setColour (fadedLabel (row.getAlpha()));

    const auto selected = row.choices[row.index].toUpperCase();
    PedalDraw::fittedText (g, selected, PedalFonts::sans (10.0f, "Bold").withExtraKerningFactor (0.03f),
                           { cell.getX(), (float) row.getBottom() + 3.0f, cell.getWidth(), 14.0f },
                           juce::Justification::centred, 1, 0.8f);
    PedalDraw::fittedText (g, row.caption, captionFont(), cell.withTop (cell.getBottom() - 18.0f),
                           juce::Justification::centred, 1, 0.8f);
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

void SorvaneAudioProcessorEditor::paintSwitchRow (juce::Graphics& g, const SwitchRow& row)
{
    const auto opacity = row.getAlpha();
    const auto& cell = row.area;

    // Option texts under the two ends of the switch; the selected one at full strength.
    constexpr float textHeight = 14.0f;
    constexpr int unselectedAlpha = 97;
    const auto bandY = (float) row.getBottom() + 3.0f;
    const auto left = cell.getX() - 7.0f;
    const auto width = cell.getWidth() + 14.0f;
    const auto half = width / 2.0f;
    const auto optionFont = PedalFonts::sans (9.5f, "Bold").withExtraKerningFactor (0.02f);

    g.setColour (fadedLabel (opacity, row.lastIndex == 0 ? PedalColours::panelLabel.getAlpha() : unselectedAlpha));
    PedalDraw::fittedText (g, row.leftText, optionFont, { left, bandY, half - 2.0f, textHeight },
                           juce::Justification::centredRight, 1, 0.6f);

    const auto rightX = left + half + 2.0f;
    g.setColour (fadedLabel (opacity, row.lastIndex == 1 ? PedalColours::panelLabel.getAlpha() : unselectedAlpha));
    PedalDraw::fittedText (g, row.rightText, optionFont, { rightX, bandY, left + width - rightX, textHeight },
                           juce::Justification::centredLeft, 1, 0.6f);

    g.setColour (fadedLabel (opacity));
    PedalDraw::fittedText (g, row.caption, captionFont(), cell.withTop (cell.getBottom() - 18.0f),
                           juce::Justification::centred, 1, 0.8f);
}
