#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Puts a processor into the state the command line asks for: a factory preset, a user preset
    file, single parameters; and describes the presets and parameters for the listings. Message
    thread, before the processor is prepared. */
namespace ProcessorSetup
{
/** What applying one piece of set-up did: an error stops the run, a warning is only shown. */
struct Outcome
{
    juce::String error;
    juce::String warning;

    /** The error is a file that could not be read, rather than a wrong name or value. */
    bool fileError = false;

    bool ok() const { return error.isEmpty(); }
};

/** Loads the factory preset of exactly that name through the preset manager. */
Outcome applyFactoryPreset (SorvaneAudioProcessor& processor, const juce::String& name);

/** Loads the preset of exactly that name: a factory preset, else a user preset from the folder the
    plugin lists them from. A factory preset wins a clash of names, and the outcome then warns that
    the user preset of that name was passed over. */
Outcome applyPreset (SorvaneAudioProcessor& processor, const juce::String& name);

/** Loads a user preset file: every preset parameter the file names takes the file's value, every
    other one its default; files from before the two separate filters are upgraded. */
Outcome applyPresetFile (SorvaneAudioProcessor& processor, const juce::File& file);

/** Sets one parameter from a plain number in its own unit (0 or 1 for a switch) or from its text
    form, read by the parameter's own text conversion. A choice takes an item's text, then the
    start of exactly one item ("45" for "45 RPM"), then an index. */
Outcome applySetting (SorvaneAudioProcessor& processor, const juce::String& id, const juce::String& valueText);

/** The factory preset names in list order. */
juce::StringArray factoryPresetNames (const SorvaneAudioProcessor& processor);

/** The names applyPreset() reaches, in the plugin's list order: the factory presets, then the user
    presets whose names no factory preset takes. */
juce::StringArray presetNames (const SorvaneAudioProcessor& processor);

/** A table of every parameter: ID, name, range, default and unit (or the items of a choice). */
juce::String describeParameters (SorvaneAudioProcessor& processor);
} // namespace ProcessorSetup
