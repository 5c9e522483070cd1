#pragma once

#include "editor/Palette.h"
#include "editor/PedalFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

/** Drawing helpers shared by the pedal and the deck. */
namespace PedalDraw
{
/** Polished chrome across the bounding box of a shape: light at the top-left, dark at the
    bottom-right, with a bright band near the far corner. */
juce::ColourGradient chromeGradient (juce::Rectangle<float> box);

/** The maker's badge: a grey square with three square waves, red, yellow and blue. Its lines have
    fixed widths, chosen for the header's 46-pixel badge; the program's icons scale the context. */
void badge (juce::Graphics& g, juce::Rectangle<float> area);

/** A chrome cross-head screw with its slot turned by `angle` radians. */
void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);

/** One line of text filled with a vertical three-colour gradient over the glyphs' own height. */
void gradientText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour top, juce::Colour middle, juce::Colour bottom);

/** A round lamp as the module switches, the sync buttons and the status lamps show it: the glass
    in a chrome bezel (none when `bezel` is empty), the glow around it while lit, the glass itself
    as a radial gradient from its hot spot to its lower right, a glint (none when `glint` is
    empty) and a dark outline. Each owner sets the geometry and the colours for its state. */
struct Lamp
{
    juce::Rectangle<float> bezel, glass, glow, glint;
    juce::Point<float> hotSpot;
    juce::Colour centre, edge, glowColour, glintColour;
    float outlineWidth = 0.8f;
    bool lit = false;
};

void lamp (juce::Graphics& g, const Lamp& lamp);

/** Text fitted into a float rectangle (the framework's fitted text takes only integer boxes). */
void fittedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                 juce::Justification justification, int maxLines, float minHorizontalScale);
} // namespace PedalDraw

/** The editor's look-and-feel: brass knobs with a knurled edge and a spun cap, and the brushed
    texture of the plates. Set on the editor, so every child inherits it. */
class FuzzLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FuzzLookAndFeel();
    ~FuzzLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider& slider) override;
    juce::Font getSliderPopupFont (juce::Slider& slider) override;

    /** A brass knob in `area` turned to `sliderPos` (0 … 1) between the two angles; a dimmed one
        (of a module that is off) nearly grey. Sliders that are not knobs of the pedal are drawn
        lit. */
    void drawKnob (juce::Graphics& g, juce::Rectangle<int> area, float sliderPos, float startAngle, float endAngle,
                   bool dimmed);

    /** A knob colour as drawn: unchanged, or nearly grey and a little darker when dimmed. */
    static juce::Colour tone (juce::Colour colour, bool dimmed);

    /** The brushed texture for plates drawn at `scale` screen pixels per layout pixel: the one
        rendered at construction up to 1, above that one rendered at the scale (the last one kept). */
    const juce::Image& getPlateTexture (float scale = 1.0f);
    size_t getNumCachedCaps() const noexcept { return knobCache.size(); }

    static constexpr int plateTextureWidth = 256;
    static constexpr int plateTextureHeight = 512;

private:
    /** The cap image of `size` pixels, rendered on first use. */
    const juce::Image& knobCap (int size, bool dimmed);
    static juce::Image renderCap (int size, bool dimmed);
    static juce::Image renderPlateTexture (float scale);

    /** Rendered caps keyed by dimmed (0 or 1) + 2 × size; only ever grows. */
    std::vector<std::pair<int, juce::Image>> knobCache;
    juce::Image plateTexture;
    juce::Image scaledPlateTexture;
    int scaledPlateTextureKey = 0; // the scale scaledPlateTexture was rendered at, in hundredths

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FuzzLookAndFeel)
};
