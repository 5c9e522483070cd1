/*
 * Loads the compiled-in typefaces once and makes fonts from them at a given height. The public
 * functions reach the faces through faces(), and a system font steps in where a face failed to
 * load. Text with fractions uses a second sans, resized by a factor measured from the two faces'
 * own digits.
 */
#include "editor/PedalFonts.h"

#include <AmbrelFaces.h>

namespace
{
/** A face compiled into the plugin, or null where FreeType cannot read it. */
juce::Typeface::Ptr embeddedFace (const char* data, int size)
{
    auto face = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
}

// Measures the drawn outline of a digit, because a font's nominal height says nothing about how
// tall its figures are.
float figureHeight (const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "1", 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds().getHeight();
}

struct EmbeddedFaces
{
    // The member initialisers below have run before this body, so the faces are loaded and
    // fractionScale is 1 unless it is replaced here.
    EmbeddedFaces()
    {
        // Both sans faces are Helvetica look-alikes with figures of the same proportions, but
        // their line heights, to which the framework scales a font, differ.
        if (sansBold != nullptr && fractions != nullptr)
            fractionScale = figureHeight (juce::Font (sansBold)) / figureHeight (juce::Font (fractions));
    }

    const juce::Typeface::Ptr sansRegular =
        embeddedFace (AmbrelFaces::NimbusSansRegular_pfb, AmbrelFaces::NimbusSansRegular_pfbSize);
    const juce::Typeface::Ptr sansBold =
        embeddedFace (AmbrelFaces::NimbusSansBold_pfb, AmbrelFaces::NimbusSansBold_pfbSize);
    const juce::Typeface::Ptr logo = embeddedFace (AmbrelFaces::C059BdIta_pfb, AmbrelFaces::C059BdIta_pfbSize);
    const juce::Typeface::Ptr fractions =
        embeddedFace (AmbrelFaces::FreeSansBold_otf, AmbrelFaces::FreeSansBold_otfSize);
    float fractionScale = 1.0f;
};

// The static is built on the first call and shared by later ones, so the faces are read once.
const EmbeddedFaces& faces()
{
    static const EmbeddedFaces instance;
    return instance;
}

juce::Font fontOf (const juce::Typeface::Ptr& face, const juce::String& fallbackName, const juce::String& style,
                   float height)
{
    if (face != nullptr)
        return juce::Font (face).withHeight (height);
    return { fallbackName, style, height };
}
} // namespace

juce::Font PedalFonts::sans (float height, const juce::String& style)
{
    const auto bold = style.containsIgnoreCase ("bold");
    return fontOf (bold ? faces().sansBold : faces().sansRegular, juce::Font::getDefaultSansSerifFontName(),
                   bold ? "Bold" : "Regular", height);
}

juce::Font PedalFonts::logo (float height)
{
    return fontOf (faces().logo, juce::Font::getDefaultSerifFontName(), "Bold Italic", height);
}

juce::Font PedalFonts::withFractions (const juce::Font& sansFont)
{
    if (faces().fractions == nullptr)
        return sansFont;

    // Kerning is relative to height, so it is divided by the scale: at 1.25, height 10 with factor
    // 0.12 becomes 12.5 with 0.096, and the extra space stays 1.2.
    const auto scale = faces().fractionScale;
    return juce::Font (faces().fractions)
        .withHeight (scale * sansFont.getHeight())
        .withExtraKerningFactor (sansFont.getExtraKerningFactor() / scale)
        .withHorizontalScale (sansFont.getHorizontalScale());
}

float PedalFonts::stringWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
