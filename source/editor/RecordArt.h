#pragma once

#include <juce_graphics/juce_graphics.h>

/** The record and its label as images: generated once for a size and a screen scale, and drawn
    from then on. Both carry at least two image pixels for every pixel of the layout (the turning
    label stays smooth) and at least one for every pixel of the screen (a scaled editor or a dense
    display stays sharp). */
class RecordArt
{
public:
    /** The label's radius relative to the record's. */
    static constexpr float labelRatio = 0.36f;

    /** Renders both images for a record of `radius` layout pixels, when that changes. */
    void setRadius (float radius);

    /** Renders both images again when a screen of `physicalScale` pixels per layout pixel needs
        more pixels than they have (or fewer than one more step would). Returns whether it did. */
    bool matchScale (float physicalScale);

    const juce::Image& getRecord() const noexcept { return record; }
    const juce::Image& getLabel() const noexcept { return label; }

    /** The images for a record `size` pixels across, and for a label `size` pixels across. */
    static juce::Image renderRecord (int size);
    static juce::Image renderLabel (int size);

private:
    void render();

    float radius = 0.0f;
    int oversampling = 2; // image pixels per pixel of the layout
    juce::Image record, label;
};
