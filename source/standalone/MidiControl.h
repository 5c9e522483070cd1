#pragma once

#include "standalone/MidiBindings.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class PresetManager;

/** The app's MIDI control. Program changes select presets: 0 … 13 the factory presets, 14 onwards
    the user presets in the plaque's order. Learned controllers move their parameters. In MIDI
    learn mode the next controller to move is bound to the control the user clicked.

    Messages arrive on the MIDI threads (ALSA MIDI through the device manager, the app's JACK port
    through its relay) and are acted on on the message thread, where they change parameters the
    way the editor's controls do; the audio thread sees nothing but the parameter values. While the
    app runs on JACK only its JACK port is heard, otherwise only ALSA MIDI, so that a controller
    that reaches both (through a bridge) acts once. */
class MidiControl : public juce::MidiInputCallback, public juce::ChangeBroadcaster
{
public:
    enum class Source
    {
        alsa,
        jack
    };

    /** `settings` keeps the bindings under "midiBindings"; `runsOnJack` tells which source to hear. */
    MidiControl (juce::PropertySet& settings, std::function<bool()> runsOnJack);
    ~MidiControl() override;

    /** The processor whose parameters and presets MIDI drives; until then, and after detach(),
        messages do nothing. */
    void attach (juce::AudioProcessorValueTreeState& parameters, PresetManager& presets);
    void detach() noexcept;

    /** Any thread, while this object lives: hands a message to the message thread. */
    void post (const juce::MidiMessage& message, Source source);

    /** A handler for the JACK port's relay thread. It may outlive this object: what it posts finds
        nothing to act on once this object is gone. */
    std::function<void (const juce::MidiMessage&)> jackHandler() const;

    /** Message thread: acts on a message. */
    void handle (const juce::MidiMessage& message, Source source);

    void setLearning (bool shouldLearn);
    bool isLearning() const noexcept { return learning; }

    /** In learn mode, makes `parameterID` the one the next controller binds to. */
    void arm (const juce::String& parameterID);
    juce::String getArmed() const { return armed; }

    void forgetBindings();
    const MidiBindings& getBindings() const noexcept { return bindings; }

    /** True for the ID of one of the processor's parameters. */
    static bool isParameterID (const juce::String& id);

    static constexpr auto settingsKey = "midiBindings";

private:
    /** ALSA MIDI, from the device manager's MIDI thread. */
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override;

    void selectPreset (int program);
    void controllerMoved (MidiController controller, int value);
    void saveBindings();

    juce::PropertySet& settings;
    std::function<bool()> onJack;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    PresetManager* presetManager = nullptr;

    MidiBindings bindings;
    bool learning = false;
    juce::String armed;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiControl)

    // Made here, on the message thread: copies of it can then be taken on any thread.
    const juce::WeakReference<MidiControl> self { this };

    JUCE_DECLARE_NON_COPYABLE (MidiControl)
};
