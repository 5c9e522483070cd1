#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The plugin formats the built bundles are hosted in. */
enum class PluginFormat
{
    vst3,
    lv2
};

/** Fresh instances of the built Ambrel.vst3 and Ambrel.lv2, loaded through the framework's own plugin
    hosting as a DAW loads them: stereo in and out, prepared, nothing of the plugin's code linked.
    LV2 plugins are found by URI under ~/.lv2 of the test's private home, where the built bundle is
    linked before the LV2 format first looks. */
namespace HostedPlugin
{
/** A new instance, or a test failure naming what went wrong and nullptr. */
std::unique_ptr<juce::AudioPluginInstance> load (PluginFormat format, double sampleRate, int blockSize);

const char* name (PluginFormat format);

/** The plugin's own state (its parameter tree and preset identity) as the host holds it: read from
    the host's state block, so that it shows what the plugin did, whatever the host's view of it. */
std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& instance);

/** Tells the instance that processing stops and starts again, as a VST3 host does around a pause
    (IAudioProcessor::setProcessing false, then true), without deactivating it. False for a format
    that has no such call: the framework's LV2 wrapper ignores activate and deactivate. */
bool stopAndRestartProcessing (juce::AudioPluginInstance& instance);
} // namespace HostedPlugin
