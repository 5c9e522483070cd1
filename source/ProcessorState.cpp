/*
 * Saves and restores the plugin's parameters and preset identity. Restoring completes the incoming
 * tree, swaps it in, converts an older filter setting where needed and then looks up the preset.
 * The snapshot comes last, so that it records the values after all these changes.
 */
#include "PluginProcessor.h"

// The host's state block: the parameter tree as XML inside the framework's binary wrapper, plus the
// identity of the current preset so the plaque shows the same name and edit mark after a reload.

namespace
{
namespace StateAttributes
{
// Written on each save; on loading only its presence counts, not its value.
const juce::Identifier dualFilter { "dualFilter" };
const juce::Identifier presetName { "presetName" };
const juce::Identifier presetUser { "presetUser" };
const juce::Identifier presetModified { "presetModified" };
} // namespace StateAttributes

// The tag and property names under which the parameter tree stores its parameters.
const juce::Identifier paramTag { "PARAM" };
const juce::Identifier idAttribute { "id" };
const juce::Identifier valueAttribute { "value" };

/** A parameter the restored state does not list keeps the value it has now. */
void keepUnlistedParameters (juce::ValueTree& restored, const juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || restored.getChildWithProperty (idAttribute, ranged->getParameterID()).isValid())
            continue;

        juce::ValueTree child (paramTag);
        child.setProperty (idAttribute, ranged->getParameterID(), nullptr);
        // getValue is normalised, but the tree holds values in the parameter's own range, hence
        // the conversion.
        child.setProperty (valueAttribute, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        restored.appendChild (child, nullptr);
    }
}
} // namespace

void SorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    const auto index = static_cast<size_t> (presetManager.currentIndex);
    // A current index of −1 turns into a huge number, fails the bounds test and is saved as not a
    // user preset.
    const bool userPreset = index < presetManager.entries.size() && ! presetManager.entries[index].factory;

    state.setProperty (StateAttributes::dualFilter, 1, nullptr);
    state.setProperty (StateAttributes::presetName, presetManager.displayName(), nullptr);
    state.setProperty (StateAttributes::presetUser, userPreset, nullptr);
    state.setProperty (StateAttributes::presetModified, presetManager.isModified(), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void SorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    // Unreadable data or another root tag ends the call before anything has changed.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // Keep the tree's own type even when the state spelled it in another case.
    juce::ValueTree restored (apvts.state.getType());
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    // Must come before replaceState, while the parameters still hold their present values.
    keepUnlistedParameters (restored, *this);
    apvts.replaceState (restored);

    if (! restored.hasProperty (StateAttributes::dualFilter))
    {
        std::map<juce::String, float> values { { "filterMode", param ("filterMode") } };
        FilterRange::migrateLegacyMode (values);

        // The map holds plain values, while the host call expects 0 … 1. filterMode is only the
        // input of the conversion, and ids without a parameter are passed over.
        for (const auto& [id, value] : values)
            if (id != "filterMode")
                if (auto* parameter = apvts.getParameter (id))
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The list must be rebuilt before indexOf searches it.
    presetManager.rescan();
    presetManager.currentName = restored.getProperty (StateAttributes::presetName, "Untitled").toString();
    presetManager.currentIsFactory = ! static_cast<bool> (restored.getProperty (StateAttributes::presetUser, false));
    presetManager.currentIndex = presetManager.indexOf (presetManager.currentName, presetManager.currentIsFactory);
    // A preset that is not in the list has index −1. It counts as modified, and its stored name is
    // still shown through currentName.
    presetManager.forceModified = static_cast<bool> (restored.getProperty (StateAttributes::presetModified, false))
                                  || presetManager.currentIndex < 0;
    presetManager.takeSnapshot();
}
