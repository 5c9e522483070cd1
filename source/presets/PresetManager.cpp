#include "presets/PresetManager.h"

#include "presets/FactoryPresets.h"
#include "presets/SafeXml.h"
#include "presets/UserTrash.h"
#include "processor/ParameterIds.h"
#include "processor/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
const juce::String bypassId { ParamId::bypass };

namespace PresetXml
{
const juce::String rootTag { "AmbrelPreset" };
const juce::String paramTag { "PARAM" };
const juce::Identifier name { "name" };
const juce::Identifier version { "version" };
const juce::Identifier dualFilter { "dualFilter" };
const juce::Identifier id { "id" };
const juce::Identifier value { "value" };
const juce::String formatVersion { "1.0.0" };
} // namespace PresetXml

/** Largest distance from the snapshot that still counts as unchanged, in normalised units, so the
    tolerance is the same fraction of every parameter's travel. */
constexpr float modifiedTolerance = 0.0001f;
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree) {}

void PresetManager::rescan()
{
    const auto previousName = displayName();

    entries.clear();
    const auto& factory = getFactoryPresets();
    for (size_t i = 0; i < factory.size(); ++i)
        entries.push_back ({ juce::String::fromUTF8 (factory[i].name), true, static_cast<int> (i), {} });

    const auto folder = userFolder();
    auto files = folder.isDirectory()
                     ? folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension)
                     : juce::Array<juce::File>();

    // Case-insensitive order, so "Amp" lists before "bass" on every platform; names that differ
    // only in case keep a fixed order.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               {
                   const auto& pathA = a.getFullPathName();
                   const auto& pathB = b.getFullPathName();
                   const auto order = pathA.compareIgnoreCase (pathB);
                   return order != 0 ? order < 0 : pathA < pathB;
               });

    for (const auto& file : files)
        entries.push_back ({ file.getFileNameWithoutExtension(), false, -1, file });

    if (currentIndex >= 0)
        currentIndex = indexOf (previousName, currentIsFactory);
}

int PresetManager::indexOf (const juce::String& name, bool factory) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].factory == factory && entries[i].name == name)
            return static_cast<int> (i);
    return -1;
}

void PresetManager::load (int index)
{
    if (static_cast<size_t> (index) >= entries.size())
        return;

    const auto& entry = entries[static_cast<size_t> (index)];
    std::map<juce::String, float> values;

    if (entry.factory)
    {
        for (const auto& [id, value] : getFactoryPresets()[static_cast<size_t> (entry.factoryIndex)].values)
            values[id] = value;
    }
    else if (! readPresetValues (entry.file, values))
    {
        return;
    }

    applyValues (values);

    currentIndex = index;
    currentIsFactory = entry.factory;
    forceModified = false;
    takeSnapshot();
}

bool PresetManager::applyPresetFile (const juce::File& file)
{
    std::map<juce::String, float> values;
    if (! readPresetValues (file, values))
        return false;

    applyValues (values);
    return true;
}

bool PresetManager::readPresetValues (const juce::File& file, std::map<juce::String, float>& values)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    // One byte more than a preset may hold, so an over-long file is seen and refused unread.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, static_cast<ssize_t> (maxPresetFileBytes + 1));
    return ! in.getStatus().failed() && readPresetValues (data.getData(), data.getSize(), values);
}

bool PresetManager::readPresetValues (const void* data, size_t size, std::map<juce::String, float>& values)
{
    // A document element takes four bytes at the least ("<a/>"). Fewer are refused unread, which
    // also keeps the framework's text decoding from reading past a lone byte order mark.
    if (size < 4 || size > static_cast<size_t> (maxPresetFileBytes))
        return false;

    // Parsed from text, not from a file: a document parsed from a file may pull in other files
    // named by its DTD or entities.
    const auto xml = SafeXml::parse (juce::String::createStringFromData (data, static_cast<int> (size)));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (PresetXml::rootTag))
        return false;

    for (const auto* child : xml->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (PresetXml::paramTag))
            continue;

        // A value that is not a number, or cannot be read safely, reads as 0, never as NaN.
        const auto value = SafeXml::readNumber (child->getStringAttribute (PresetXml::value)).value_or (0.0);

        values[child->getStringAttribute (PresetXml::id)] = static_cast<float> (value);
    }

    // Files written before the two separate filters existed carry no dualFilter mark.
    if (! xml->hasAttribute (PresetXml::dualFilter.toString()))
        FilterRange::migrateLegacyMode (values);

    return true;
}

void PresetManager::applyValues (const std::map<juce::String, float>& values)
{
    for (auto* parameter : params())
    {
        const auto found = values.find (parameter->getParameterID());
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (found != values.end() ? parameter->convertTo0to1 (found->second)
                                                                : parameter->getDefaultValue());
        parameter->endChangeGesture();
    }
}

void PresetManager::step (int delta)
{
    const auto count = static_cast<juce::int64> (entries.size());
    if (count == 0)
        return;

    // With no current preset, "next" starts before the first entry and "previous" at it.
    const juce::int64 base = currentIndex >= 0 ? currentIndex : (delta > 0 ? -1 : 0);
    load (static_cast<int> (((base + delta) % count + count) % count));
}

void PresetManager::takeSnapshot()
{
    snapshot.clear();
    for (auto* parameter : params())
        snapshot.push_back (parameter->getValue());
}

void PresetManager::markCurrent (int index)
{
    const auto valid = static_cast<size_t> (index) < entries.size();
    currentIndex = valid ? index : -1;
    if (valid)
        currentIsFactory = entries[static_cast<size_t> (index)].factory;
    forceModified = false;
    takeSnapshot();
}

void PresetManager::restoreIdentity (const juce::String& name, bool userPreset, bool modified)
{
    rescan();
    currentName = name;
    currentIsFactory = ! userPreset;
    currentIndex = indexOf (name, currentIsFactory);
    forceModified = modified || currentIndex < 0;
    takeSnapshot();
}

std::vector<juce::RangedAudioParameter*> PresetManager::params() const
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* parameter : tree.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ranged != nullptr && ranged->getParameterID() != bypassId)
            result.push_back (ranged);
    return result;
}

bool PresetManager::isModified() const
{
    if (forceModified)
        return true;

    const auto parameters = params();
    for (size_t i = 0; i < parameters.size(); ++i)
        if (i >= snapshot.size() || std::abs (parameters[i]->getValue() - snapshot[i]) > modifiedTolerance)
            return true;

    return false;
}

int PresetManager::getNumFactory() const
{
    return static_cast<int> (getFactoryPresets().size());
}

juce::String PresetManager::displayName() const
{
    return static_cast<size_t> (currentIndex) < entries.size() ? entries[static_cast<size_t> (currentIndex)].name
                                                               : currentName;
}

bool PresetManager::currentIsUserPreset() const
{
    return static_cast<size_t> (currentIndex) < entries.size() && ! entries[static_cast<size_t> (currentIndex)].factory;
}

juce::String PresetManager::presetNameFor (const juce::String& typedName)
{
    // The legal-file-name step removes path separators, so the file always lands in the folder.
    return juce::File::createLegalFileName (typedName.trim());
}

PresetManager::SaveTarget PresetManager::saveTargetFor (const juce::String& typedName) const
{
    const auto name = presetNameFor (typedName);
    if (name.isEmpty())
        return SaveTarget::noName;

    // The folder, not the list, says what a save would overwrite: the list may be older than a
    // file saved by another instance.
    const auto file = userFolder().getChildFile (name + fileExtension);
    if (! file.exists())
        return SaveTarget::newPreset;

    return currentIsUserPreset() && entries[static_cast<size_t> (currentIndex)].file == file ? SaveTarget::currentPreset
                                                                                             : SaveTarget::otherPreset;
}

juce::Result PresetManager::saveUserPreset (const juce::String& typedName)
{
    const auto folder = userFolder();
    const auto name = presetNameFor (typedName);
    if (name.isEmpty())
        return juce::Result::fail ("A preset needs a name: type one, then save again.");

    if (folder.createDirectory().failed())
        return juce::Result::fail ("\"" + name + "\" was not saved: the preset folder " + folder.getFullPathName()
                                   + " could not be created.");

    // Written through a temporary file that then replaces the target: a failed write leaves any
    // earlier preset of that name intact and no partial file behind.
    if (! createPresetXml (name)->writeTo (folder.getChildFile (name + fileExtension)))
        return juce::Result::fail ("\"" + name + "\" was not saved: it could not be written to the preset folder "
                                   + folder.getFullPathName() + ". The disk may be full, or the folder read-only.");

    rescan();
    currentIndex = indexOf (name, false);
    currentIsFactory = false;
    forceModified = false;
    currentName = name;
    takeSnapshot();
    return juce::Result::ok();
}

juce::Result PresetManager::deleteCurrentUserPreset()
{
    if (! currentIsUserPreset())
        return juce::Result::fail ("Only your own presets can be deleted.");

    const auto entry = entries[static_cast<size_t> (currentIndex)];
    if (const auto moved = UserTrash::moveToTrash (entry.file); moved.failed())
        return juce::Result::fail ("\"" + entry.name
                                   + "\" was kept in the preset folder: it could not be moved to the Trash. "
                                   + moved.getErrorMessage());

    currentName = entry.name;
    currentIndex = -1;
    forceModified = true;
    rescan();
    return juce::Result::ok();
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

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (presetPath);
}

std::unique_ptr<juce::XmlElement> PresetManager::createPresetXml (const juce::String& name) const
{
    auto xml = std::make_unique<juce::XmlElement> (PresetXml::rootTag);
    xml->setAttribute (PresetXml::name, name);
    xml->setAttribute (PresetXml::version, PresetXml::formatVersion);
    xml->setAttribute (PresetXml::dualFilter, 1);

    for (auto* parameter : params())
    {
        auto* child = xml->createNewChildElement (PresetXml::paramTag);
        child->setAttribute (PresetXml::id, parameter->getParameterID());
        child->setAttribute (PresetXml::value,
                             static_cast<double> (parameter->convertFrom0to1 (parameter->getValue())));
    }

    return xml;
}
