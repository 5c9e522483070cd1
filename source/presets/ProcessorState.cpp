#include "presets/ProcessorState.h"

#include "presets/SafeXml.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// The host's state block: the parameter tree as XML inside the framework's binary wrapper, plus the
// identity of the current preset so the plaque shows the same name and edit mark after a reload.

namespace
{
namespace StateAttributes
{
const juce::Identifier dualFilter { "dualFilter" };
const juce::Identifier presetName { "presetName" };
const juce::Identifier presetUser { "presetUser" };
const juce::Identifier presetModified { "presetModified" };
} // namespace StateAttributes

const juce::Identifier paramTag { "PARAM" };
const juce::Identifier idAttribute { "id" };
const juce::Identifier valueAttribute { "value" };

/** Readies a restored tree for installing. A parameter the state does not list keeps the value it
    has now (the framework would give it its default), and so does one whose listed value is not a
    number, which would otherwise reach the audio path as NaN, or cannot be read safely. */
void keepCurrentValuesWhereUnlisted (juce::ValueTree& restored, const StateFormat::ParameterValues& current)
{
    for (const auto& [id, value] : current)
    {
        bool listed = false;

        for (auto child : restored)
        {
            if (child.getProperty (idAttribute).toString() != id)
                continue;

            listed = true;
            if (child.hasProperty (valueAttribute) && ! SafeXml::readNumber (child[valueAttribute].toString()))
                child.setProperty (valueAttribute, value, nullptr);
        }

        if (! listed)
        {
            juce::ValueTree child (paramTag);
            child.setProperty (idAttribute, id, nullptr);
            child.setProperty (valueAttribute, value, nullptr);
            restored.appendChild (child, nullptr);
        }
    }
}

/** Puts every switch and choice exactly on the step of the plain value it now holds. The tree only
    sets a parameter whose restored value differs from its present one, and a switch keeps the raw
    in-between value a host last sent it (0.7 plays as on): restoring "on" over it would leave the
    host reading 0.7, where a state-restoration check expects 1. */
void putDiscreteParametersOnTheirSteps (juce::AudioProcessorValueTreeState& tree)
{
    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ! ranged->isDiscrete())
            continue;

        const auto onStep = ranged->convertTo0to1 (tree.getRawParameterValue (ranged->getParameterID())->load());
        if (ranged->getValue() != onStep)
            ranged->setValueNotifyingHost (onStep);
    }
}
} // namespace

StateFormat::ParameterValues StateFormat::currentValues (const juce::AudioProcessor& processor)
{
    ParameterValues values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.emplace_back (ranged->getParameterID(), ranged->convertFrom0to1 (ranged->getValue()));
    return values;
}

juce::ValueTree StateFormat::read (const void* data, int sizeInBytes, const juce::Identifier& treeType,
                                   const ParameterValues& current)
{
    const auto xml = SafeXml::fromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (treeType.toString()))
        return {};

    // Keep the tree's own type even when the state spelled it in another case.
    xml->setTagName (treeType.toString());
    auto restored = juce::ValueTree::fromXml (*xml);
    keepCurrentValuesWhereUnlisted (restored, current);
    return restored;
}

void SorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    state.setProperty (StateAttributes::dualFilter, 1, nullptr);
    state.setProperty (StateAttributes::presetName, presetManager.displayName(), nullptr);
    state.setProperty (StateAttributes::presetUser, presetManager.currentIsUserPreset(), nullptr);
    state.setProperty (StateAttributes::presetModified, presetManager.isModified(), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void SorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored =
        StateFormat::read (data, sizeInBytes, apvts.state.getType(), StateFormat::currentValues (*this));
    if (! restored.isValid())
        return;

    apvts.replaceState (restored);

    if (! restored.hasProperty (StateAttributes::dualFilter))
    {
        std::map<juce::String, float> legacy { { ParamId::filterMode, values.get<ParamId::filterMode>() } };
        FilterRange::migrateLegacyMode (legacy);

        for (const auto& [id, value] : legacy)
            if (id != ParamId::filterMode)
                if (auto* parameter = apvts.getParameter (id))
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    putDiscreteParametersOnTheirSteps (apvts);

    presetManager.restoreIdentity (restored.getProperty (StateAttributes::presetName, "Untitled").toString(),
                                   static_cast<bool> (restored.getProperty (StateAttributes::presetUser, false)),
                                   static_cast<bool> (restored.getProperty (StateAttributes::presetModified, false)));
}
