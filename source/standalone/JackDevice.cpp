/*
 * Runs the app as a client of a JACK server behind the framework's audio device interface. The
 * device type scans by opening a short-lived client, and a device it creates opens its own client
 * and registers its ports at construction. open() activates that client and joins the ports to the
 * hardware, start() attaches the audio callback, and JACK's thread then calls process() for each
 * cycle. Two pieces of state cross threads: the callback pointer, guarded by a spin lock, and the
 * flag that the server has gone, which is checked before calls into the library from the device's
 * controls.
 */
#include "standalone/JackDevice.h"

#include "standalone/JackConnection.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <dlfcn.h>

namespace
{
constexpr auto clientName = "Ambrel";
constexpr auto midiPortName = "midi_in";
constexpr int numChannels = 2;

/** The JACK functions the device uses, from the library loaded at run time. */
struct JackLibrary
{
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_get_buffer_size) getBufferSize = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_free) free = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_on_info_shutdown) onInfoShutdown = nullptr;
    decltype (&::jack_set_error_function) setErrorFunction = nullptr;
    decltype (&::jack_set_info_function) setInfoFunction = nullptr;
    decltype (&::jack_midi_get_event_count) midiGetEventCount = nullptr;
    decltype (&::jack_midi_event_get) midiEventGet = nullptr;

    /** The loaded library, or null when it is not installed or lacks a function. */
    static const JackLibrary* get()
    {
        // Loaded on the first call and kept for the life of the program. A failed load is kept
        // too, so a library installed later is found after a restart.
        static const auto library = load();
        return library.clientOpen != nullptr ? &library : nullptr;
    }

private:
    static JackLibrary load()
    {
        JackLibrary result;
        auto* handle = dlopen ("libjack.so.0", RTLD_LAZY);
        if (handle == nullptr)
            return result;

        auto resolve = [handle] (auto& function, const char* name)
        {
            // The target type comes from the member passed in, so each pointer takes the signature
            // in the JACK headers and a new function needs just a member and a line below.
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (handle, name));
            return function != nullptr;
        };

        // The chain stops at the first missing function. clientOpen is resolved last and doubles
        // as the mark of a complete library, which get() tests.
        const auto complete =
            resolve (result.clientClose, "jack_client_close") && resolve (result.activate, "jack_activate")
            && resolve (result.deactivate, "jack_deactivate") && resolve (result.getSampleRate, "jack_get_sample_rate")
            && resolve (result.getBufferSize, "jack_get_buffer_size")
            && resolve (result.portRegister, "jack_port_register")
            && resolve (result.portGetBuffer, "jack_port_get_buffer") && resolve (result.portName, "jack_port_name")
            && resolve (result.getPorts, "jack_get_ports") && resolve (result.connect, "jack_connect")
            && resolve (result.free, "jack_free") && resolve (result.setProcessCallback, "jack_set_process_callback")
            && resolve (result.onInfoShutdown, "jack_on_info_shutdown")
            && resolve (result.setErrorFunction, "jack_set_error_function")
            && resolve (result.setInfoFunction, "jack_set_info_function")
            && resolve (result.midiGetEventCount, "jack_midi_get_event_count")
            && resolve (result.midiEventGet, "jack_midi_event_get") && resolve (result.clientOpen, "jack_client_open");
        if (! complete)
        {
            result.clientOpen = nullptr;
            return result;
        }

        // The library prints five lines each time it looks for a server that is not there, and
        // the standalone looks once a second while waiting for one; what matters is on screen.
        static constexpr void (*quiet) (const char*) = [] (const char*) {};
        // These handlers belong to the library and not to a client, so setting them once here
        // covers the scans as well as the device.
        result.setErrorFunction (quiet);
        result.setInfoFunction (quiet);
        return result;
    }
};

jack_client_t* openClient (const JackLibrary& jack, const char* name)
{
    jack_status_t status {};
    // JackNoStartServer makes the call fail when no server runs, where JACK might otherwise launch
    // one; a scan must not start a server. The result is null on failure. Without
    // JackUseExactName, a name already taken is altered by JACK rather than refused.
    return jack.clientOpen (name, JackNoStartServer, &status);
}

/** The app's client on a JACK server, as an audio device, with a MIDI input whose messages go to
    the type's MIDI handler. */
class JackDevice : public juce::AudioIODevice
{
public:
    // The two names given to the base class matter elsewhere: getIndexOfDevice() looks the device
    // up by the first, and the reconnector recognises a JACK device by the second. A failed client
    // leaves an object whose open() returns an error, since a constructor has no result to give.
    JackDevice (const JackLibrary& library, const MidiRelay::Handler& midiHandler)
        : AudioIODevice (JackDeviceType::serverName, JackConnection::typeName), jack (library)
    {
        client = openClient (jack, clientName);
        if (client == nullptr)
        {
            lastError = "The JACK server is not running";
            return;
        }

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto suffix = juce::String (channel + 1);
            inputPorts[channel] =
                jack.portRegister (client, ("in_" + suffix).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            outputPorts[channel] =
                jack.portRegister (client, ("out_" + suffix).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        }
        if (midiHandler)
        {
            midiPort = jack.portRegister (client, midiPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
            midiRelay = std::make_unique<MidiRelay> (midiHandler);
        }
        // Both callbacks are set before open() activates the client, as JACK requires. They
        // receive this object as a bare pointer, so it must stay at its address while the client
        // lives.
        jack.setProcessCallback (client, processCallback, this);
        jack.onInfoShutdown (client, shutdownCallback, this);
    }

    ~JackDevice() override
    {
        // Stops the callback and deactivates the client while the ports and the MIDI relay still
        // exist; members are destroyed only after this body.
        close();
        // A client whose server has gone is left alone: the library aborts on some calls into it.
        if (client != nullptr && ! serverGone.load())
            jack.clientClose (client);
    }

    juce::StringArray getOutputChannelNames() override { return { "out_1", "out_2" }; }
    juce::StringArray getInputChannelNames() override { return { "in_1", "in_2" }; }

    juce::Array<double> getAvailableSampleRates() override
    {
        // One entry is returned even without a server, a rate of 0, because getCurrentSampleRate()
        // reads element 0 unchecked.
        return { static_cast<double> (usable() ? jack.getSampleRate (client) : 0) };
    }

    juce::Array<int> getAvailableBufferSizes() override { return { getCurrentBufferSizeSamples() }; }
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }
    int getCurrentBufferSizeSamples() override { return usable() ? static_cast<int> (jack.getBufferSize (client)) : 0; }
    double getCurrentSampleRate() override { return getAvailableSampleRates()[0]; }
    int getCurrentBitDepth() override { return 32; }

    // The requested sample rate and buffer size are ignored, as the server sets both. The client
    // is made in the constructor alone, so once its server has gone this device cannot be opened
    // again and a new one is needed.
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        close();
        if (! usable())
            return lastError = "The JACK server is not running";

        activeInputs = inputs;
        // Drops channels beyond the two that have ports. A request for channels 0 to 3 has highest
        // bit 3, so four bits from bit 2 are cleared and 0 and 1 remain. An empty request has
        // highest bit -1, which makes the range empty.
        activeInputs.setRange (numChannels, inputs.getHighestBit() + 1, false);
        activeOutputs = outputs;
        activeOutputs.setRange (numChannels, outputs.getHighestBit() + 1, false);

        if (jack.activate (client) != 0)
            return lastError = "JACK refused to start the client";

        // Comes after activation because JACK refuses connections for an inactive client.
        // Deactivating drops them, so they are made again on each open.
        connectToSystemPorts();
        opened = true;
        return lastError = {};
    }

    void close() override
    {
        // The callback is detached before the client is deactivated, so it hears of the stop even
        // when the server has gone and the library call is skipped.
        stop();
        if (opened && usable())
            jack.deactivate (client);
        opened = false;
    }

    bool isOpen() override { return opened && ! serverGone.load(); }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr || newCallback == callback)
            return;
        // Called before the pointer is published, so the callback can prepare itself, and
        // allocate, before process() can reach it. It also runs outside the lock, which leaves the
        // audio cycles free to go on.
        newCallback->audioDeviceAboutToStart (this);
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        callback = newCallback;
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* previous = nullptr;
        {
            // Waits for a cycle that is using the callback to finish. Once the pointer is swapped
            // out no later cycle can use it, so audioDeviceStopped() below may release what the
            // audio code needed.
            const juce::SpinLock::ScopedLockType lock (callbackLock);
            std::swap (previous, callback);
        }
        if (previous != nullptr)
            previous->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool usable() const { return client != nullptr && ! serverGone.load(); }

    /** Joins each port to the system's physical port of the same number, where there is one. */
    void connectToSystemPorts()
    {
        // Directions are from JACK's side: a capture port of the hardware is an output, as it
        // supplies signal, and a playback port is an input. That is why our inputs are joined with
        // JackPortIsOutput.
        auto join =
            [this] (jack_port_t* const* ports, const juce::BigInteger& active, unsigned long flags, bool fromSystem)
        {
            const auto systemPorts =
                jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | flags);
            // JACK returns null rather than an empty list when nothing matches. Otherwise the
            // array ends with a null entry, which the loop tests for, and must be released with
            // the library's own free.
            if (systemPorts == nullptr)
                return;
            for (int channel = 0; channel < numChannels && systemPorts[channel] != nullptr; ++channel)
            {
                if (! active[channel])
                    continue;
                const auto* ours = jack.portName (ports[channel]);
                // jack_connect takes the source first and the destination second, so the order
                // turns with the direction.
                if (fromSystem)
                    jack.connect (client, systemPorts[channel], ours);
                else
                    jack.connect (client, ours, systemPorts[channel]);
            }
            jack.free (systemPorts);
        };
        join (inputPorts, activeInputs, JackPortIsOutput, true);
        join (outputPorts, activeOutputs, JackPortIsInput, false);

        // Every hardware MIDI input the server offers (a bridge of the sound card's or the USB
        // controller's ports) reaches the app, so that a foot controller works without patching.
        if (midiPort == nullptr)
            return;
        if (const auto midiSources =
                jack.getPorts (client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsPhysical | JackPortIsOutput))
        {
            for (auto** source = midiSources; *source != nullptr; ++source)
                jack.connect (client, *source, jack.portName (midiPort));
            jack.free (midiSources);
        }
    }

    /** Hands this cycle's MIDI messages to the relay thread. */
    void relayMidi (jack_nframes_t numFrames) noexcept
    {
        // Without a handler no MIDI port is registered, and the relay is not created either. The
        // same test also covers a port that JACK failed to register.
        if (midiPort == nullptr)
            return;
        auto* buffer = jack.portGetBuffer (midiPort, numFrames);
        const auto count = jack.midiGetEventCount (buffer);
        for (uint32_t index = 0; index < count; ++index)
        {
            jack_midi_event_t event {};
            // The event's bytes lie in the port's buffer, which is valid for this cycle alone, so
            // they are pushed here and not kept. An event that cannot be read is skipped.
            if (jack.midiEventGet (&event, buffer, index) == 0)
                midiRelay->push (event.buffer, event.size);
        }
    }

    /** The JACK library's process thread. The channels handed on are those opened, every cycle. */
    int process (jack_nframes_t numFrames)
    {
        // Done before the lock is tried, so MIDI still gets through in cycles where no audio
        // callback is attached.
        relayMidi (numFrames);

        const float* inputs[numChannels] {};
        float* outputs[numChannels] {};
        int numInputs = 0, numOutputs = 0;
        for (int channel = 0; channel < numChannels; ++channel)
        {
            // Active channels are packed to the front. With only channel 1 active, its buffer
            // becomes inputs[0] and numInputs is 1, as the framework expects for the channels it
            // opened.
            if (activeInputs[channel])
                inputs[numInputs++] = static_cast<const float*> (jack.portGetBuffer (inputPorts[channel], numFrames));
            // Fetched for inactive outputs as well, because JACK does not promise a silent buffer
            // and an unwritten one could play leftover data.
            auto* out = static_cast<float*> (jack.portGetBuffer (outputPorts[channel], numFrames));
            if (activeOutputs[channel])
                outputs[numOutputs++] = out;
            else
                juce::FloatVectorOperations::clear (out, static_cast<int> (numFrames));
        }

        // Only tried, so the audio thread does not wait for start() or stop(). While the lock is
        // held here, stop() cannot finish, which keeps the callback valid throughout the call.
        const juce::SpinLock::ScopedTryLockType lock (callbackLock);
        if (lock.isLocked() && callback != nullptr)
        {
            callback->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs,
                                                        static_cast<int> (numFrames), {});
            return 0;
        }

        // Starting or stopping on the message thread: this cycle is silent.
        for (int channel = 0; channel < numOutputs; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], static_cast<int> (numFrames));
        return 0;
    }

    static int processCallback (jack_nframes_t numFrames, void* device)
    {
        return static_cast<JackDevice*> (device)->process (numFrames);
    }

    /** The library's notification thread, once the server has gone. */
    static void shutdownCallback (jack_status_t, const char*, void* device)
    {
        // Does nothing but set the flag, since this runs on the library's thread. isOpen() turns
        // false from here on, and the reconnector sees that at its next check.
        static_cast<JackDevice*> (device)->serverGone.store (true);
    }

    const JackLibrary& jack;
    jack_client_t* client = nullptr;
    jack_port_t* inputPorts[numChannels] {};
    jack_port_t* outputPorts[numChannels] {};
    jack_port_t* midiPort = nullptr;
    std::unique_ptr<MidiRelay> midiRelay;
    juce::BigInteger activeInputs, activeOutputs;
    juce::String lastError;
    bool opened = false;
    // Set once and not reset: it stands for the loss of this client, which a returning server does
    // not revive.
    std::atomic<bool> serverGone { false };

    // Guards the callback pointer between the controlling thread and process(). Hold it briefly,
    // as a cycle that finds it taken plays silence.
    juce::SpinLock callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
};
} // namespace

JackDeviceType::JackDeviceType (MidiRelay::Handler handler)
    : AudioIODeviceType (JackConnection::typeName), midiHandler (std::move (handler))
{
}

void JackDeviceType::scanForDevices()
{
    // Cleared first, so a missing library or server leaves an empty list, which the reconnector
    // reads as no server.
    names.clear();
    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return;

    // A server is there when a client can join it.
    if (auto* probe = openClient (*jack, "ambrel-scan"))
    {
        // Closed at once, since the probe serves only as the test; the device opens a client of
        // its own under another name.
        jack->clientClose (probe);
        names.add (serverName);
    }
}

juce::StringArray JackDeviceType::getDeviceNames (bool) const
{
    return names;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // Finds the device by name, so the answer is -1 for a null device, for one of another name,
    // and after a scan that found no server.
    return device != nullptr ? names.indexOf (device->getName()) : -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    const auto* jack = JackLibrary::get();
    // One matching name is enough, as both directions belong to the same device. Names come from
    // the last scan, so nothing can be created before scanForDevices() has found a server.
    if (jack == nullptr || (! names.contains (outputDeviceName) && ! names.contains (inputDeviceName)))
        return nullptr;
    // The caller owns the device. The server may have stopped since the scan; the object is then
    // returned all the same, with the reason in getLastError().
    return new JackDevice (*jack, midiHandler);
}
