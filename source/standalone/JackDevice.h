#pragma once

#include "standalone/MidiRelay.h"

#include <juce_audio_devices/juce_audio_devices.h>

/** JACK as an audio device type of the standalone: one device, the running JACK server (JACK
    itself or PipeWire's JACK), on which the app is the client "Ambrel" with two inputs and two
    outputs joined to the system's first capture and playback ports, and, when the type has a MIDI
    handler, the MIDI input "midi_in" joined to every hardware MIDI port the server offers.

    The framework has a JACK device of its own, but it does not survive its server: when the
    server stops, it keeps looking at its ports from the message thread, and the JACK library
    aborts the program. This one makes no call into the library for a client whose server has
    shut down, and never changes its channels while running; a lost server shows only as a device
    that is no longer open, which the standalone's reconnector watches for.

    The JACK library is loaded at run time: without it the type lists no device. */
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    /** `midiHandler`, when given, receives the messages of each device's MIDI input on a thread
        of the device's own (not the audio thread). */
    explicit JackDeviceType (MidiRelay::Handler midiHandler = {});

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    /** The name of the one device, the server. */
    static constexpr auto serverName = "JACK server";

private:
    juce::StringArray names;
    MidiRelay::Handler midiHandler;

    JUCE_DECLARE_NON_COPYABLE (JackDeviceType)
};
