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

    bool ok() const { return error.isEmpty(); }
};

/** Loads the factory preset of exactly that name through the preset manager. */
Outcome applyFactoryPreset (SorvaneAudioProcessor& processor, const juce::String& name);

/** Loads a user preset file: every preset parameter the file names takes the file's value, every
    other one its default; files from before the two separate filters are upgraded. */
Outcome applyPresetFile (SorvaneAudioProcessor& processor, const juce::File& file);

/** Sets one parameter from a plain number in its own unit (choice index, 0 or 1 for a switch) or
    from its text form, read by the parameter's own text conversion. */
Outcome applySetting (SorvaneAudioProcessor& processor, const juce::String& id, const juce::String& valueText);

/** The factory preset names in list order. */
juce::StringArray factoryPresetNames (const SorvaneAudioProcessor& processor);

/** A table of every parameter: ID, name, range, default and unit (or the items of a choice). */
juce::String describeParameters (SorvaneAudioProcessor& processor);
} // namespace ProcessorSetup
