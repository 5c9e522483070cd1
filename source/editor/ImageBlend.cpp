#include "editor/ImageBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ImageBlend
{
namespace
{
juce::PixelARGB* pixelAt (const juce::Image::BitmapData& data, int x, int y) noexcept
{
    return reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
}

/** The renderer's four-pixel average: each byte is (Σ weight × value + 2^15) >> 16 over the four
    neighbours, with the weights (256 − sx)(256 − sy), sx(256 − sy), (256 − sx)sy and sx·sy. */
juce::PixelARGB average (juce::PixelARGB topLeft, juce::PixelARGB topRight, juce::PixelARGB bottomLeft,
                         juce::PixelARGB bottomRight, juce::uint32 sx, juce::uint32 sy) noexcept
{
    const auto* a = reinterpret_cast<const juce::uint8*> (&topLeft);
    const auto* b = reinterpret_cast<const juce::uint8*> (&topRight);
    const auto* c = reinterpret_cast<const juce::uint8*> (&bottomLeft);
    const auto* d = reinterpret_cast<const juce::uint8*> (&bottomRight);
    const auto wa = (256 - sx) * (256 - sy), wb = sx * (256 - sy), wc = (256 - sx) * sy, wd = sx * sy;
    juce::uint8 out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = (juce::uint8) ((32768 + wa * a[i] + wb * b[i] + wc * c[i] + wd * d[i]) >> 16);
    juce::PixelARGB result;
    std::memcpy (&result, out, 4);
    return result;
}

/** Steps from one fixed-point position to another over a number of pixels in whole steps,
    spreading the remainder as the renderer's span interpolator does. */
class Stepper
{
public:
    void set (int from, int to, int steps, int offset) noexcept
    {
        numSteps = steps;
        step = (to - from) / numSteps;
        remainder = modulo = (to - from) % numSteps;
        value = from + offset;

        if (modulo <= 0)
        {
            modulo += numSteps;
            remainder += numSteps;
            --step;
        }
        modulo -= numSteps;
    }

    /** Moves on `count` steps at once, to where as many calls of `next` would. */
    void skip (int count) noexcept
    {
        // The remainder stays in (−numSteps, 0]: after `count` steps it has carried as many
        // times as that takes.
        const auto spread = (juce::int64) modulo + (juce::int64) count * remainder;
        const auto carries = spread > 0 ? (spread + numSteps - 1) / numSteps : 0;
        value += (int) ((juce::int64) count * step + carries);
        modulo = (int) (spread - carries * numSteps);
    }

    int next() noexcept
    {
        // Without a branch: whether the remainder carries is no more predictable than a coin.
        const auto current = value;
        modulo += remainder;
        const auto carry = (int) (modulo > 0);
        value += step + carry;
        modulo -= carry * numSteps;
        return current;
    }

private:
    int value = 0, numSteps = 1, step = 0, modulo = 0, remainder = 0;
};

/** The edge table's callback: fills each span the table hands over as the renderer's
    transformed-image fill does, and keeps what falls inside `dest`. */
class TransformedFill
{
public:
    TransformedFill (const juce::Image::BitmapData& destination, juce::Point<int> origin,
                     const juce::Image::BitmapData& image, const juce::AffineTransform& transform,
                     juce::Point<float> reachCentre, float reachRadius)
        : centre (reachCentre.toDouble()),
          reach (reachRadius),
          dest (destination),
          destOrigin (origin),
          pixels (reinterpret_cast<const juce::PixelARGB*> (image.data)),
          stride (image.lineStride / (int) sizeof (juce::PixelARGB)),
          lastX (image.width - 1),
          lastY (image.height - 1),
          inverse (transform.inverted())
    {
    }

    void setEdgeTableYPos (int y) noexcept { currentY = y; }

    // A lone pixel is blended with its coverage however near whole; a span only below 254.
    void handleEdgeTablePixel (int x, int level) noexcept { fill (x, 1, level); }
    void handleEdgeTablePixelFull (int x) noexcept { fill (x, 1, whole); }
    void handleEdgeTableLine (int x, int width, int level) noexcept { fill (x, width, level < 0xfe ? level : whole); }
    void handleEdgeTableLineFull (int x, int width) noexcept { fill (x, width, whole); }

private:
    static constexpr int whole = 256;

    void fill (int x, int width, int level) noexcept
    {
        // Only the pixels in `dest` whose centres lie within the image's reach.
        const auto row = currentY - destOrigin.y;
        const auto across = (double) currentY + 0.5 - centre.y;
        const auto halfChord = std::sqrt (juce::jmax (0.0, reach * reach - across * across));
        const auto first = std::max ({ x, destOrigin.x, (int) std::ceil (centre.x - halfChord - 0.5) });
        const auto end =
            std::min ({ x + width, destOrigin.x + dest.width, (int) std::floor (centre.x + halfChord - 0.5) + 1 });
        if (row < 0 || row >= dest.height || std::abs (across) > reach || first >= end)
            return;

        // Pixel centres, mapped back into the image in 1/256 of a pixel and moved by half a
        // pixel, so that a whole position is a source pixel's centre. The steps run from the
        // span's start even where only part of it is kept: where it starts decides where each
        // position rounds.
        auto startX = (float) x + 0.5f, startY = (float) currentY + 0.5f;
        auto endX = startX + (float) width, endY = startY;
        inverse.transformPoints (startX, startY, endX, endY);
        Stepper alongX, alongY;
        alongX.set ((int) (startX * 256.0f), (int) (endX * 256.0f), width, -128);
        alongY.set ((int) (startY * 256.0f), (int) (endY * 256.0f), width, -128);
        alongX.skip (first - x);
        alongY.skip (first - x);

        auto* out = pixelAt (dest, first - destOrigin.x, row);
        if (level == whole)
        {
            for (auto n = end - first; --n >= 0; ++out)
                out->blend (sample (alongX.next(), alongY.next()));
        }
        else
        {
            for (auto n = end - first; --n >= 0; ++out)
                out->blend (sample (alongX.next(), alongY.next()), (juce::uint32) level);
        }
    }

    /** The renderer's sample at a position in 1/256 of a source pixel. */
    juce::PixelARGB sample (int fineX, int fineY) const noexcept
    {
        const auto x0 = fineX >> 8;
        const auto y0 = fineY >> 8;
        const auto sx = (juce::uint32) (fineX & 255), sy = (juce::uint32) (fineY & 255);

        if (juce::isPositiveAndBelow (x0, lastX) && juce::isPositiveAndBelow (y0, lastY))
        {
            const auto* p = pixels + y0 * stride + x0;
            return average (p[0], p[1], p[stride], p[stride + 1], sx, sy);
        }

        // Past the last row or column the renderer takes that row or column for both
        // neighbours, which is what clamping each of them gives.
        const auto* row0 = pixels + juce::jlimit (0, lastY, y0) * stride;
        const auto* row1 = pixels + juce::jlimit (0, lastY, y0 + 1) * stride;
        const auto left = juce::jlimit (0, lastX, x0);
        const auto right = juce::jlimit (0, lastX, x0 + 1);
        return average (row0[left], row0[right], row1[left], row1[right], sx, sy);
    }

    const juce::Point<double> centre;
    const double reach;
    const juce::Image::BitmapData& dest;
    const juce::Point<int> destOrigin;
    const juce::PixelARGB* const pixels;
    const int stride, lastX, lastY;
    const juce::AffineTransform inverse;
    int currentY = 0;
};
} // namespace

void copy (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& source) noexcept
{
    jassert (dest.width == source.width && dest.height == source.height);
    for (int y = 0; y < dest.height; ++y)
        std::memcpy (dest.getLinePointer (y), source.getLinePointer (y),
                     (size_t) dest.width * sizeof (juce::PixelARGB));
}

void over (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& source) noexcept
{
    jassert (dest.width == source.width && dest.height == source.height);
    for (int y = 0; y < dest.height; ++y)
    {
        auto* out = pixelAt (dest, 0, y);
        const auto* in = pixelAt (source, 0, y);
        for (int x = 0; x < dest.width; ++x)
            out[x].blend (in[x]);
    }
}

void transformedOver (const juce::Image::BitmapData& dest, juce::Point<int> destOrigin,
                      const juce::Image::BitmapData& source, const juce::AffineTransform& transform,
                      juce::Point<float> reachCentre, float reach)
{
    if (source.width <= 0 || source.height <= 0 || transform.isSingularity())
        return;

    // The renderer intersects the clip with the placed image's outline, which also joins the
    // outline's neighbouring runs of equal coverage into one span: a clip that holds the whole
    // outline does the same here.
    juce::Path outline;
    outline.addRectangle (0.0f, 0.0f, (float) source.width, (float) source.height);
    const auto bounds = outline.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1);
    juce::EdgeTable covered (bounds);
    covered.clipToEdgeTable (juce::EdgeTable (bounds, outline, transform));

    TransformedFill fill (dest, destOrigin, source, transform, reachCentre, reach);
    covered.iterate (fill);
}
} // namespace ImageBlend
