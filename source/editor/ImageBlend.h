#pragma once

#include <juce_graphics/juce_graphics.h>

/** Pixel loops for pictures the editor composes itself instead of through a graphics context.
    They do the software renderer's own arithmetic on premultiplied ARGB bitmaps, so what they
    compose is what drawing the same images would give, pixel for pixel. */
namespace ImageBlend
{
/** Copies `source` into `dest`; both have the same size. */
void copy (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& source) noexcept;

/** Blends `source` over `dest` pixel for pixel, as drawing it at the origin does; both have the
    same size. */
void over (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& source) noexcept;

/** Blends `source`, placed by `transform` (from source pixels to the pixels of a picture of which
    `dest` holds the part whose top-left corner is at `destOrigin`), over `dest`: what drawing the
    image with that transform at medium resampling quality gives where nothing clips it. The
    placed image's edges are covered by the framework's own edge table, the spans are the ones
    the renderer fills, and each span steps its positions, takes the four-pixel average and
    blends as the renderer does. Working in the whole picture's coordinates keeps every one of
    those steps the same, so the result is too.

    Only the pixels inside `dest` whose centres lie within `reach` of `reachCentre` (in the
    picture's coordinates) are written: the placed image must be transparent beyond, where
    blending it would leave the pixels as they are. */
void transformedOver (const juce::Image::BitmapData& dest, juce::Point<int> destOrigin,
                      const juce::Image::BitmapData& source, const juce::AffineTransform& transform,
                      juce::Point<float> reachCentre, float reach);
} // namespace ImageBlend
