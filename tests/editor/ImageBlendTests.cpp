/*
 * Checks a hand-written blend of a turned and scaled picture against the framework's own renderer.
 * For each case the same noisy disc is drawn twice over the same plain background, once through a
 * Graphics context and once by the blend straight into bitmap data. The two results must then
 * agree within the shared picture tolerance.
 */
#include "editor/GuiTestTools.h"
#include "editor/ImageBlend.h"

#include <gtest/gtest.h>

namespace
{
using BitmapData = juce::Image::BitmapData;

/** A disc of soft colour noise on a transparent square, premultiplied as the renderer keeps it.
    Like the record's label, its soft edge touches the square's sides. */
juce::Image discOfNoise (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    // The fixed seed gives the same noise on every run, so a failing case can be repeated.
    juce::Random random (7);
    const auto half = 0.5f * (float) size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto distance = std::hypot ((float) x + 0.5f - half, (float) y + 0.5f - half);
            // Opaque up to 2 pixels inside the rim, then fading to nothing: at size 64, alpha is 1
            // at distance 30, 0.5 at 31 and 0 from 32.
            const auto alpha = juce::jlimit (0.0f, 1.0f, 0.5f * (half - distance));
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                            (juce::uint8) random.nextInt (256), alpha));
        }
    return image;
}

juce::Image filled (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (ImageBlend, TurnsAnImageAsTheRendererDoes)
{
    // The label's case (half size, whole-pixel offsets) and others: enlarged, turned by odd
    // angles, off-centre, and a part of the picture held in a smaller bitmap.
    struct Case
    {
        float scale, angle;
        juce::Point<float> centre;
        juce::Rectangle<int> part;
    };
    const juce::Rectangle<int> whole (0, 0, 200, 200);
    const Case cases[] = { { 0.5f, 0.0f, { 100.0f, 100.0f }, whole },
                           { 0.5f, 0.7260571f, { 100.3f, 99.6f }, whole },
                           { 0.5f, 3.9f, { 101.7f, 98.25f }, whole },
                           { 1.0f, 1.3f, { 100.0f, 101.0f }, whole },
                           { 1.7f, -2.2f, { 99.4f, 100.8f }, whole },
                           { 0.5f, 6.0f, { 174.8f, 79.2f }, whole },
                           { 1.0f, 2.5f, { 100.2f, 99.7f }, { 70, 80, 61, 47 } } };
    const auto source = discOfNoise (64);
    const auto background = juce::Colour (0xff7a5519);

    for (const auto& c : cases)
    {
        // The disc's middle (32, 32) goes to the origin first, so that scaling and turning leave
        // it there and the last step puts it exactly on the case's centre.
        const auto transform = juce::AffineTransform::translation (-32.0f, -32.0f)
                                   .scaled (c.scale)
                                   .rotated (c.angle)
                                   .translated (c.centre);
        auto drawn = filled (whole.getWidth(), whole.getHeight(), background);
        {
            // The inner scope ends the context, and with it any pending drawing, before the
            // picture is read.
            juce::Graphics g (drawn);
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.drawImageTransformed (source, transform);
        }
        auto composed = filled (c.part.getWidth(), c.part.getHeight(), background);
        // Transform and centre stay in whole-picture coordinates; the position says which picture
        // pixel the bitmap's corner is, (70, 80) in the last case, where the part cuts the disc on
        // all four sides. The radius is the scaled disc's plus 2 pixels, so 18 at half size.
        ImageBlend::transformedOver (BitmapData (composed, BitmapData::readWrite), c.part.getPosition(),
                                     BitmapData (source, BitmapData::readOnly), transform, c.centre,
                                     32.0f * c.scale + 2.0f);

        EXPECT_TRUE (GuiTestTools::picturesMatch (drawn.getClippedImage (c.part), composed))
            << "scale " << c.scale << ", angle " << c.angle;
    }
}
