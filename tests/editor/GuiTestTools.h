#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

/** The largest difference of any colour channel between two images of the same size. */
inline int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) });
        }
    return worst;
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
