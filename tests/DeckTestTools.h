#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

#if JUCE_LINUX
#include <dlfcn.h>
#endif

/** Small helpers for driving the deck widgets without a real mouse or message loop. */
namespace DeckTest
{
/** A mouse event at `position` in `component`'s coordinates, as the framework would deliver it. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = {}, int numClicks = 1, bool dragged = false,
                                 std::optional<juce::Point<float>> downPosition = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             modifiers,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             downPosition.value_or (position),
             now,
             numClicks,
             dragged };
}

/** A press and release at one point. */
inline void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {})
{
    const auto event = mouseAt (component, position, modifiers);
    component.mouseDown (event);
    component.mouseUp (event);
}

/** Records what happens to one parameter: value changes and begin/end of change gestures. */
class ParameterLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterLog() override { parameter.removeListener (this); }

    int gesturesBegun = 0;
    int gesturesEnded = 0;
    int valueChanges = 0;

private:
    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gesturesBegun : gesturesEnded); }

    juce::AudioProcessorParameter& parameter;
};

/** Sets a parameter to a plain value from outside the editor, as a host would. */
inline void setPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

inline float getPlain (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}
} // namespace DeckTest

namespace DeckTest
{
/** Without an X error handler, Xlib ends the process on the first protocol error, and a bare X
    server without a window manager raises some when a message box asks for window-manager hints.
    Hosts, and the framework's standalone wrapper, install a handler that ignores such errors; tests
    that open message boxes do the same. */
inline void ignoreXErrorsAsHostsDo()
{
#if JUCE_LINUX
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* set = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
#endif
}

/** Snapshots go into the build folder, next to the test executable. */
inline juce::File snapshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("snapshots");
}

/** Paints `component` with its children over a plain enamel-coloured background, at twice the
    on-screen size, into snapshots/<name>.png. Returns the file written. */
inline juce::File writeSnapshot (juce::Component& component, const juce::String& name, float scale = 2.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (scale * (float) component.getWidth()),
                       juce::roundToInt (scale * (float) component.getHeight()), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xffeeeae0));
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
    }

    const auto file = snapshotFolder().getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
} // namespace DeckTest
