#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <vector>

// Stand-ins for the device types the standalone meets: a server or sound card that can go away,
// its devices, and a way to run a device's callback as its driver would.

/** A server that can be stopped and started. While it runs, its device type lists one client;
    when it stops, the open devices close themselves without telling anyone, as the framework's
    JACK devices do when their server shuts down. */
struct FakeServer
{
    bool running = true;
    std::vector<juce::AudioIODevice*> devices;

    void stop()
    {
        running = false;
        for (auto* device : devices)
            device->close();
    }
};

class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& deviceName, const juce::String& type, FakeServer& serverToUse)
        : AudioIODevice (deviceName, type), server (serverToUse)
    {
        server.devices.push_back (this);
    }

    ~FakeDevice() override
    {
        close();
        server.devices.erase (std::find (server.devices.begin(), server.devices.end(), this));
    }

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "in 1", "in 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        if (! server.running)
            return "no server";
        activeInputs = inputs;
        activeOutputs = outputs;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == callback)
            return;
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        std::swap (callback, newCallback);
        if (newCallback != nullptr)
            newCallback->audioDeviceStopped();
    }

    void stop() override { start (nullptr); }

    /** One callback, as the device's driver would make it, with a sample of each input. */
    void runCallback (std::vector<const float*> inputs, std::vector<float*> outputs, int numSamples)
    {
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputs.data(), static_cast<int> (inputs.size()), outputs.data(),
                                                        static_cast<int> (outputs.size()), numSamples, {});
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    FakeServer& server;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
};

/** A device type whose one device, `deviceName`, is there while its server runs. */
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType (const juce::String& type, const juce::String& device, FakeServer& serverToUse)
        : AudioIODeviceType (type), deviceName (device), server (serverToUse)
    {
    }

    void scanForDevices() override { names = server.running ? juce::StringArray { deviceName } : juce::StringArray(); }
    juce::StringArray getDeviceNames (bool) const override { return names; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? names.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        if (! names.contains (output) && ! names.contains (input))
            return nullptr;
        return new FakeDevice (deviceName, getTypeName(), server);
    }

private:
    juce::String deviceName;
    FakeServer& server;
    juce::StringArray names;
};
