/*
 * Keeps a list of presets built from the factory table, finds entries by name and records
 * parameter values. rescan must run before indexOf or displayName can find an entry, as both look
 * only at the current list. The snapshot follows the order of params, which leaves out "bypass".
 */
#include "PresetManager.h"

#include "FactoryPresets.h"

#include <cstdlib>

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree) {}

void PresetManager::rescan()
{
    entries.clear();
    const auto& factory = getFactoryPresets();
    for (int i = 0; i < static_cast<int> (factory.size()); ++i)
        entries.push_back ({ factory[static_cast<size_t> (i)].name, true, i, {} });
}

// A factory and a user preset may share a name, so both name and kind must match. The first match
// wins, and −1 means none.
int PresetManager::indexOf (const juce::String& name, bool factory) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].factory == factory && entries[i].name == name)
            return static_cast<int> (i);
    return -1;
}

void PresetManager::load (int) {}

void PresetManager::step (int) {}

void PresetManager::takeSnapshot()
{
    // Replaces the old snapshot with normalised values, 0 … 1.
    snapshot.clear();
    for (auto* p : params())
        snapshot.push_back (p->getValue());
}

std::vector<juce::RangedAudioParameter*> PresetManager::params() const
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ranged != nullptr && ranged->getParameterID() != "bypass")
            result.push_back (ranged);
    return result;
}

bool PresetManager::isModified() const
{
    return forceModified;
}

int PresetManager::getNumFactory() const
{
    return static_cast<int> (getFactoryPresets().size());
}

juce::String PresetManager::displayName() const
{
    // An index of −1 becomes the largest size_t, so this one test catches both "none" and past the
    // end.
    return static_cast<size_t> (currentIndex) < entries.size() ? entries[static_cast<size_t> (currentIndex)].name
                                                               : currentName;
}

juce::File PresetManager::userFolder()
{
    constexpr auto presetPath = "Audio/Presets/Ambrel";

#if JUCE_LINUX || JUCE_BSD
    // The framework always answers ~/.config; Linux users expect XDG_CONFIG_HOME to move it.
    if (const auto* configHome = std::getenv ("XDG_CONFIG_HOME");
        configHome != nullptr && juce::File::isAbsolutePath (configHome))
        return juce::File (configHome).getChildFile (presetPath);
#endif

    // Also reached on Linux when the variable is unset or holds a relative path.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (presetPath);
}
