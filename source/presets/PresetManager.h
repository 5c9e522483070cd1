#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

/** The preset list (factory presets, then the user's preset files), loading, stepping, saving and
    deleting, and the check whether the current preset has been edited since it was loaded or saved.

    Preset parameters are all of the processor's parameters except `bypass`: start/stop is never
    stored in a preset, never changed by loading one and never counts as an edit.

    A user preset is a ".ambrel" file in userFolder(): the framework's default XML text format with
    the root "AmbrelPreset" (attributes `name`, `version` "1.0.0", `dualFilter` 1) and one "PARAM"
    child (`id`, plain `value`) per preset parameter. A file without `dualFilter` predates the two
    separate filters and is upgraded on loading.

    Message thread only; no locks. Failures other than saving and deleting are silent. */
class PresetManager
{
public:
    /** One row of the preset list. */
    struct Entry
    {
        juce::String name; ///< factory name, or the user file's name without its extension
        bool factory = true;
        int factoryIndex = -1; ///< index into getFactoryPresets(); −1 for user files
        juce::File file;       ///< the user file; empty for factory presets
    };

    /** Starts with an empty list and no current preset; call rescan() to fill the list. */
    explicit PresetManager (juce::AudioProcessorValueTreeState& tree);

    /** Rebuilds the list from the factory table and the user folder, then finds the current preset
        again by name and kind (none when it is gone). Leaves the modified flag and the name shown
        without a current entry alone. */
    void rescan();

    /** Lowest index of an entry with exactly this name (case-sensitive) and kind, or −1. */
    int indexOf (const juce::String& name, bool factory) const;

    /** Applies entry `index`: every preset parameter the preset names gets its value, every other
        one its default, each in its own host gesture. The entry becomes current and unmodified.
        An index outside the list, or a user file that cannot be read, parsed or is not a preset,
        changes nothing. */
    void load (int index);

    /** Applies a preset file from anywhere, listed or not, exactly as load() applies a user entry,
        but leaves the current entry and the snapshot alone. Returns false, changing nothing, when
        the file cannot be read, parsed or is not a preset. */
    bool applyPresetFile (const juce::File& file);

    /** Loads the neighbour `delta` entries away, wrapping at both ends. With no current preset a
        positive delta counts from before entry 0 and any other from entry 0. */
    void step (int delta);

    /** Makes the present parameter values the reference for isModified(). */
    void takeSnapshot();

    /** Makes entry `index` current and unmodified without applying it: the present values become its
        snapshot. An index outside the list leaves no entry current. */
    void markCurrent (int index);

    /** Takes up the preset a saved state names: rescans, makes the entry of that name and kind
        current (none when it is gone, and then it shows as modified under that name), and takes the
        present values as its snapshot; `modified` keeps an edit the state was saved with. */
    void restoreIdentity (const juce::String& name, bool userPreset, bool modified);

    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** Index into getEntries() of the current preset; −1 when no entry is current. */
    int getCurrentIndex() const noexcept { return currentIndex; }

    /** The preset parameters in the processor's parameter order. */
    std::vector<juce::RangedAudioParameter*> params() const;

    /** True when `forceModified` is set or any preset parameter is more than 0.0001 of its travel
        away from the snapshot. */
    bool isModified() const;

    int getNumFactory() const;

    /** The name of the current entry, or `currentName` when there is none. */
    juce::String displayName() const;

    /** True when there is a current entry and it is a user file. */
    bool currentIsUserPreset() const;

    /** The name a preset saved under `typedName` gets, as its file name and as its shown name: the
        text trimmed, without the characters file names cannot hold everywhere (so it always lands
        directly in userFolder()), and at most 128 characters. Empty when nothing is left. */
    static juce::String presetNameFor (const juce::String& typedName);

    /** What saving under `typedName` would do: nothing (no usable name), make a new preset, save
        over the current user preset (the usual "save my changes"), or replace another user preset,
        which the user should confirm first. */
    enum class SaveTarget
    {
        noName,
        newPreset,
        currentPreset,
        otherPreset
    };
    SaveTarget saveTargetFor (const juce::String& typedName) const;

    /** Saves the present parameter values as the user preset presetNameFor (typedName) and makes it
        current and unmodified. An existing file of that name is replaced (ask first: see
        saveTargetFor()); the write goes through a temporary file, so a failure never leaves a
        truncated preset behind. Returns Result::ok(), or a failure whose message tells the user
        what went wrong; on failure nothing changes. */
    juce::Result saveUserPreset (const juce::String& typedName);

    /** Moves the current user preset's file to the trash (see UserTrash). On success there is no
        current entry, the display name stays the deleted preset's name and the preset shows as
        modified. A file that cannot be moved there is kept, never deleted: the result then says
        why, in words for the user, and nothing changes. Fails too when the current preset is not
        a user preset. */
    juce::Result deleteCurrentUserPreset();

    /** "Audio/Presets/Ambrel" in the user's application-data folder ($XDG_CONFIG_HOME, else
        ~/.config, on Linux). Not created here. */
    static juce::File userFolder();

    /** The values a preset file holding these bytes applies (plain, by parameter ID), legacy
        single-filter files upgraded. False when the bytes are too many for a preset, do not parse or
        are not a preset. Touches no parameter: every preset file is read through this function, so
        it can be tested and fuzzed without a processor. */
    static bool readPresetValues (const void* data, size_t size, std::map<juce::String, float>& values);

    /** File name extension of user presets, with its dot. */
    static constexpr const char* fileExtension = ".ambrel";

    /** A preset file is a few kilobytes; anything far larger is not one and is not read into memory. */
    static constexpr juce::int64 maxPresetFileBytes = 1 << 20;

private:
    /** Lets tests check the bookkeeping and put it into states no public path reaches. */
    friend struct PresetManagerProbe;

    /** Reads a preset file's values with readPresetValues(); false when it cannot be read. */
    static bool readPresetValues (const juce::File& file, std::map<juce::String, float>& values);

    /** Sets every preset parameter to its value in `values`, or to its default, one gesture each. */
    void applyValues (const std::map<juce::String, float>& values);

    std::unique_ptr<juce::XmlElement> createPresetXml (const juce::String& name) const;

    juce::AudioProcessorValueTreeState& tree;

    std::vector<Entry> entries;
    std::vector<float> snapshot; ///< normalised values, in params() order
    int currentIndex = -1;       ///< index into `entries`; −1 when no entry is current
    bool currentIsFactory = true;
    bool forceModified = false;
    juce::String currentName { "Untitled" }; ///< shown when `currentIndex` is not a valid index
};
