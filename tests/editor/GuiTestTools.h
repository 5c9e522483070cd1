#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <map>

namespace juce
{
// The framework's own step of its message loop (Linux); used to run posted calls and timers in
// tests without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Helpers for driving and looking at components in tests. */
namespace GuiTestTools
{
/** Runs every message already posted (and those they post in turn). */
inline void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Runs the message loop for a while, so that timers fire. */
inline void pumpFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        pumpMessages();
        juce::Thread::sleep (2);
    }
    pumpMessages();
}

/** A synthetic mouse event on `component` from the main mouse source, as the framework would
    deliver it to the component's mouse callbacks. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    int numberOfClicks = 1, juce::Point<float> mouseDownPosition = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    if (mouseDownPosition.x < 0.0f)
        mouseDownPosition = position;

    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             mouseDownPosition,
             now,
             numberOfClicks,
             position != mouseDownPosition };
}

/** Puts a component on the desktop as a window. Outside a standalone application the framework
    leaves X errors to the host; without a window manager some window properties are refused, so
    the tests ignore X errors as the standalone application does. */
inline void addToDesktop (juce::Component& component)
{
    static const bool handlerInstalled = []
    {
        // The framework loads the X library with its first use of the display.
        juce::Desktop::getInstance().getDisplays();
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (handlerInstalled);

    component.addToDesktop (0);
    component.setVisible (true);
}

/** Sends a real mouse event through a component's window, so that hover and button state are
    the framework's own. The component must be on the desktop. */
inline void windowMouse (juce::Component& window, juce::Point<float> position, juce::ModifierKeys mods = {})
{
    static juce::int64 time = 1000;
    time += 50;
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, time);
}

/** Counts the change gestures hosts see, per parameter ID. */
class GestureCounter : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureCounter (juce::AudioProcessor& processor) : parameters (processor.getParameters())
    {
        for (auto* parameter : parameters)
            parameter->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* parameter : parameters)
            parameter->removeListener (this);
    }

    int begins (const juce::String& id) const { return lookup (beginCounts, id); }
    int ends (const juce::String& id) const { return lookup (endCounts, id); }
    int totalBegins() const { return total (beginCounts); }
    int totalEnds() const { return total (endCounts); }

    void reset()
    {
        beginCounts.clear();
        endCounts.clear();
    }

private:
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int index, bool starting) override
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index])->paramID;
        ++(starting ? beginCounts : endCounts)[id];
    }

    static int lookup (const std::map<juce::String, int>& counts, const juce::String& id)
    {
        const auto found = counts.find (id);
        return found == counts.end() ? 0 : found->second;
    }

    static int total (const std::map<juce::String, int>& counts)
    {
        int sum = 0;
        for (const auto& entry : counts)
            sum += entry.second;
        return sum;
    }

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::map<juce::String, int> beginCounts, endCounts;
};

/** Paints a component into an ARGB image of its own size. */
inline juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** Where snapshots go: the build's snapshot folder, or the one named by AMBREL_SNAPSHOT_DIR. */
inline juce::File snapshotFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("AMBREL_SNAPSHOT_DIR", AMBREL_SNAPSHOT_DIR));
}

/** Writes an image as PNG into the snapshot folder; returns the file. */
inline juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = snapshotFolder();
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (stream.openedOk())
        png.writeImageToStream (image, stream);
    return file;
}

/** The tolerance the project holds its pictures to: a pixel may differ by at most 2 levels in any
    channel, which no eye tells from identity even side by side, and that on at most 256 pixels
    (0.05 % of the editor), so that a colour moved by 3 levels, or by less over an area, or a shape
    moved by a pixel, fails. It leaves room for other arithmetic in the renderer, such as where a
    scaled image's steps start when a fill is clipped elsewhere. */
inline constexpr int pictureLevelTolerance = 2;
inline constexpr int picturePixelTolerance = 256;

/** How a picture differs from the one it should equal. */
struct PictureDifference
{
    bool sameSize = true;
    int pixels = 0;         // pixels where any channel differs
    int largest = 0;        // the largest difference of one channel, in levels
    juce::Point<int> first; // the first differing pixel, row by row

    bool identical() const { return sameSize && pixels == 0; }
    bool withinTolerance() const
    {
        return sameSize && largest <= pictureLevelTolerance && pixels <= picturePixelTolerance;
    }

    juce::String describe() const
    {
        if (! sameSize)
            return "differs in size";
        if (identical())
            return "identical";
        return juce::String (pixels) + " pixels differ, by up to " + juce::String (largest) + " levels, the first at ("
               + juce::String (first.x) + ", " + juce::String (first.y) + ")";
    }
};

/** The largest difference of one channel (alpha included) between two colours, in levels. */
inline int channelDifference (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

inline PictureDifference comparePictures (const juce::Image& expected, const juce::Image& actual)
{
    PictureDifference difference;
    if (expected.getBounds() != actual.getBounds())
    {
        difference.sameSize = false;
        return difference;
    }

    const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (actual, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (const auto levels = channelDifference (a.getPixelColour (x, y), b.getPixelColour (x, y)); levels > 0)
            {
                if (difference.pixels++ == 0)
                    difference.first = { x, y };
                difference.largest = std::max (difference.largest, levels);
            }
    return difference;
}

/** A gtest check: `actual` looks like `expected` within the picture tolerance. */
inline ::testing::AssertionResult picturesMatch (const juce::Image& expected, const juce::Image& actual)
{
    const auto difference = comparePictures (expected, actual);
    if (difference.withinTolerance())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference.describe() << " (tolerance: " << pictureLevelTolerance
                                         << " levels on at most " << picturePixelTolerance << " pixels)";
}

/** The expected picture faded to a pale grey, with every differing pixel marked: within the level
    tolerance in blue, beyond it in red. */
inline juce::Image differenceImage (const juce::Image& expected, const juce::Image& actual)
{
    juce::Image marked (juce::Image::RGB, expected.getWidth(), expected.getHeight(), false);
    const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (actual, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (marked, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto was = a.getPixelColour (x, y);
            const auto levels = channelDifference (was, b.getPixelColour (x, y));
            out.setPixelColour (x, y,
                                levels > pictureLevelTolerance ? juce::Colours::red
                                : levels > 0                   ? juce::Colours::blue
                                                               : juce::Colours::white.interpolatedWith (
                                                                   juce::Colours::grey.withBrightness (was.getBrightness()), 0.25f));
        }
    return marked;
}

/** Mean of a channel-wise colour over a rectangle of an image. */
inline juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    double r = 0, g = 0, b = 0;
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            ++count;
        }
    }
    if (count == 0)
        return {};
    return juce::Colour ((juce::uint8) juce::roundToInt (r / count), (juce::uint8) juce::roundToInt (g / count),
                         (juce::uint8) juce::roundToInt (b / count));
}
} // namespace GuiTestTools
