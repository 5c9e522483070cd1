#pragma once

#include "editor/GuiTestTools.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Small helpers for driving the deck widgets without a real mouse or message loop. */
namespace DeckTest
{
/** A mouse event with no button held, at `position` in `component`'s coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = {}, int numClicks = 1,
                                 juce::Point<float> downPosition = { -1.0f, -1.0f })
{
    return GuiTestTools::mouseEvent (component, position, modifiers, numClicks, downPosition);
}

/** A press and release at one point. */
inline void click (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {})
{
    const auto event = mouseAt (component, position, modifiers);
    component.mouseDown (event);
    component.mouseUp (event);
}

/** Sets a parameter to a plain value from outside the editor, as a host would. */
inline void setPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

inline float getPlain (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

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

/** Paints `component` with its children over a plain enamel-coloured background, `scale` times the
    on-screen size, into the snapshot folder as <name>.png. Returns the file written. */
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
    return GuiTestTools::writeSnapshot (image, name);
}
} // namespace DeckTest
