#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's typefaces. The design sets every text in "Helvetica Neue" except the logo word,
    which is set in "Georgia". Few Linux machines have either, so the plugin carries look-alikes of
    its own (Nimbus Sans, and C059 for the logo) and uses them whatever is installed: the editor
    looks the same on every machine and in every host's sandbox. Only if an embedded face cannot be
    read does a text fall back to the system's default sans or serif. */
namespace PedalFonts
{
/** The sans at `height`; a `style` containing "Bold" picks the bold face, any other the regular
    one (the look-alike has no "Medium"). */
juce::Font sans (float height, const juce::String& style);

/** The logo's serif bold italic. */
juce::Font logo (float height);

/** `sansFont` set in a sans that has the vulgar fractions ("⅓"), which the editor's own sans
    lacks, with its figures as tall and its letters as far apart as in `sansFont`. */
juce::Font withFractions (const juce::Font& sansFont);

/** Width of the laid-out text's bounds, whitespace and kerning included. */
float stringWidth (const juce::Font& font, const juce::String& text);
} // namespace PedalFonts
