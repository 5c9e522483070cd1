#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** The preset list (factory presets, then the user's preset files), loading, stepping, and the
    check whether the current preset has been edited since it was loaded or saved. Message thread
    only. */
class PresetManager
{
public:
    struct Entry
    {
        juce::String name;
        bool factory = true;
        int factoryIndex = -1;
        juce::File file;
    };

    explicit PresetManager (juce::AudioProcessorValueTreeState& tree);

    void rescan();
    int indexOf (const juce::String& name, bool factory) const;
    void load (int index);
    void step (int delta);
    void takeSnapshot();
    std::vector<juce::RangedAudioParameter*> params() const;
    bool isModified() const;
    int getNumFactory() const;

    /** The name of the current entry, or the stored name when there is none. */
    juce::String displayName() const;

    static juce::File userFolder();

    std::vector<Entry> entries;
    std::vector<float> snapshot;
    int currentIndex = -1;
    bool currentIsFactory = true;
    bool forceModified = false;
    juce::String currentName { "Untitled" };

private:
    juce::AudioProcessorValueTreeState& tree;
};
