/*
 * Keeps a list of controller-to-parameter pairs that is one-to-one in both directions, turns it
 * into XML and back, and applies controller values to parameters. learn() and fromXml() both
 * uphold the one-to-one rule, but in learn() the new pair wins, while in fromXml() the earlier
 * entry does. The rule lets lookups stop at the first match. apply() never consults the table: its
 * caller finds the parameter first and passes it in.
 */
#include "standalone/MidiBindings.h"

#include <algorithm>

namespace
{
// The settings' form of the table: <MIDIBINDINGS><BINDING channel= controller= parameter=/>…
constexpr auto tableTag = "MIDIBINDINGS", bindingTag = "BINDING";
constexpr auto channelAttribute = "channel", controllerAttribute = "controller", parameterAttribute = "parameter";

bool isValid (MidiController controller)
{
    return controller.channel >= 1 && controller.channel <= 16 && controller.number >= 0 && controller.number <= 127;
}

void setAsGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}
} // namespace

void MidiBindings::learn (MidiController controller, const juce::String& parameterID)
{
    // Matching on either half drops an entry, so one call can remove two: with (1, 7) on A and (1,
    // 8) on B, learning (1, 7) for B removes both and leaves a single pair.
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&] (const Binding& binding)
                                    { return binding.controller == controller || binding.parameterID == parameterID; }),
                    bindings.end());
    bindings.push_back ({ controller, parameterID });
}

juce::String MidiBindings::parameterFor (MidiController controller) const
{
    for (const auto& binding : bindings)
        if (binding.controller == controller)
            return binding.parameterID;
    return {};
}

bool MidiBindings::isBound (const juce::String& parameterID) const
{
    return std::any_of (bindings.begin(), bindings.end(),
                        [&] (const Binding& binding) { return binding.parameterID == parameterID; });
}

std::unique_ptr<juce::XmlElement> MidiBindings::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (tableTag);
    for (const auto& binding : bindings)
    {
        auto* child = xml->createNewChildElement (bindingTag);
        child->setAttribute (channelAttribute, binding.controller.channel);
        child->setAttribute (controllerAttribute, binding.controller.number);
        child->setAttribute (parameterAttribute, binding.parameterID);
    }
    return xml;
}

MidiBindings MidiBindings::fromXml (const juce::XmlElement* xml,
                                    const std::function<bool (const juce::String&)>& isKnown)
{
    MidiBindings table;
    if (xml == nullptr || ! xml->hasTagName (tableTag))
        return table;

    for (const auto* child : xml->getChildWithTagNameIterator (bindingTag))
    {
        // A missing attribute reads as -1, which isValid() refuses; a default of 0 would pass as
        // controller 0, a valid number.
        const MidiController controller { child->getIntAttribute (channelAttribute, -1),
                                          child->getIntAttribute (controllerAttribute, -1) };
        const auto parameterID = child->getStringAttribute (parameterAttribute);
        if (isValid (controller) && isKnown (parameterID) && table.parameterFor (controller).isEmpty()
            && ! table.isBound (parameterID))
            table.bindings.push_back ({ controller, parameterID });
    }
    return table;
}

bool MidiBindings::apply (juce::RangedAudioParameter& parameter, int value)
{
    value = juce::jlimit (0, 127, value);

    if (parameter.getNumSteps() == 2)
    {
        if (value < footswitchThreshold)
            return false;
        // The toggle starts from the parameter's present value, not from the last press, so it
        // stays right after a change made in the editor.
        setAsGesture (parameter, parameter.getValue() < 0.5f ? 1.0f : 0.0f);
        return true;
    }

    // Dividing by 127 lets the top value reach exactly 1.0; 64 gives about 0.504.
    setAsGesture (parameter, static_cast<float> (value) / 127.0f);
    return false;
}
