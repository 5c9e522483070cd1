#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** One controller number on one channel: what MIDI learn binds to a control. */
struct MidiController
{
    int channel = 1; ///< 1 … 16
    int number = 0;  ///< 0 … 127

    bool operator== (const MidiController& other) const noexcept
    {
        return channel == other.channel && number == other.number;
    }
};

/** The controllers the user has taught the app: each drives one parameter, and each parameter
    listens to one controller. The table is saved in the app's settings, apart from the plugin's
    state, so it stays with the rig rather than with a preset. Message thread. */
class MidiBindings
{
public:
    struct Binding
    {
        MidiController controller;
        juce::String parameterID;
    };

    /** Binds `controller` to `parameterID`; whatever either was bound to before is let go. */
    void learn (MidiController controller, const juce::String& parameterID);

    void forgetAll() noexcept { bindings.clear(); }

    /** The parameter a controller drives, or an empty string. */
    juce::String parameterFor (MidiController controller) const;
    bool isBound (const juce::String& parameterID) const;

    const std::vector<Binding>& getBindings() const noexcept { return bindings; }
    bool isEmpty() const noexcept { return bindings.empty(); }

    /** The table as the settings keep it: <MIDIBINDINGS><BINDING channel= controller= parameter=/>… */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** The bindings an element written by toXml() holds. Entries with a channel or controller out of
        range, a parameter `isKnown` refuses, or a controller or parameter met before are skipped;
        anything else than such an element gives an empty table. */
    static MidiBindings fromXml (const juce::XmlElement* xml, const std::function<bool (const juce::String&)>& isKnown);

    /** A controller value (0 … 127) applied to a parameter, as one change gesture, the way the
        editor's controls change it. A switch (two positions: the on/off switches, the two-way slide
        switches, the start/stop key) toggles at 64 and above, as a footswitch sends when pressed,
        and ignores lower values, as it sends when let go. Anything else (knobs, the selectors of
        more positions, the speed keys, the pitch fader) takes the value over its whole range.
        Returns true when it toggled a switch. */
    static bool apply (juce::RangedAudioParameter& parameter, int value);

    static constexpr int footswitchThreshold = 64;

private:
    std::vector<Binding> bindings;
};
