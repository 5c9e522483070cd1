#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** How every control of the editor is bound to its parameter: the control owns its binding, made
    from the parameter itself. The binding names the control after the parameter (its component ID
    is the parameter's ID, which is how the standalone app's MIDI learn finds a control in the
    component tree), shows each change of the parameter through `show` on the message thread, and
    sends the user's changes to the parameter as whole gestures, as hosts expect them.

    Sliders use the framework's slider attachment instead, which also follows drags as gestures;
    they name themselves with `ParameterLink::name`. */
class ParameterLink
{
public:
    /** Binds `control` to `parameter`; `show` is called with the plain value at once and after
        every change. */
    ParameterLink (juce::Component& control, juce::RangedAudioParameter& parameter, std::function<void (float)> show);
    ~ParameterLink();

    /** A change the user made: one gesture, and nothing when the value is already there. */
    void set (float plainValue);

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

    /** Gives `control` the component ID of `parameter`, and returns the parameter (for an
        initialiser list). */
    static juce::RangedAudioParameter& name (juce::Component& control, juce::RangedAudioParameter& parameter);

private:
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLink)
};
