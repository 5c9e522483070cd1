/*
 * Ties a control to a parameter through the framework's attachment, which carries changes both
 * ways.
 */
#include "editor/ParameterLink.h"

ParameterLink::ParameterLink (juce::Component& control, juce::RangedAudioParameter& parameterToFollow,
                              std::function<void (float)> show)
    : parameter (parameterToFollow), attachment (parameterToFollow, std::move (show))
{
    name (control, parameter);
    attachment.sendInitialUpdate();
}

ParameterLink::~ParameterLink() = default;

void ParameterLink::set (float plainValue)
{
    // getValue is normalised to 0..1, so it is converted to plain units before comparing; an equal
    // value starts no gesture.
    if (! juce::approximatelyEqual (parameter.convertFrom0to1 (parameter.getValue()), plainValue))
        attachment.setValueAsCompleteGesture (plainValue);
}

juce::RangedAudioParameter& ParameterLink::name (juce::Component& control, juce::RangedAudioParameter& parameter)
{
    control.setComponentID (parameter.paramID);
    return parameter;
}
