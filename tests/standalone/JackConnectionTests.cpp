#include "standalone/JackConnection.h"

#include <gtest/gtest.h>

namespace
{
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

/** A device manager with a fake JACK server and a sound card that is always there, and a
    reconnector watching it. */
class JackReconnectorTest : public ::testing::Test
{
protected:
    JackReconnectorTest()
    {
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType> ("ALSA", "card", soundCard));
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (JackConnection::typeName, "system", jack));
    }

    /** Opens the device set-up the standalone would find in its settings. */
    void start (const juce::XmlElement& rememberedSetup)
    {
        manager.initialise (2, 2, &rememberedSetup, true);
        reconnector = std::make_unique<JackReconnector> (manager, 2, 2, [this] (bool w) { notices.push_back (w); });
    }

    static std::unique_ptr<juce::XmlElement> setupOf (const juce::String& type, const juce::String& device)
    {
        auto setup = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        setup->setAttribute ("deviceType", type);
        setup->setAttribute ("audioOutputDeviceName", device);
        setup->setAttribute ("audioInputDeviceName", device);
        return setup;
    }

    juce::String openType()
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() ? device->getTypeName() : juce::String ("none");
    }

    FakeServer soundCard, jack;
    juce::AudioDeviceManager manager;
    std::unique_ptr<JackReconnector> reconnector;
    std::vector<bool> notices;
};
} // namespace

TEST_F (JackReconnectorTest, WaitsWhileTheServerIsGoneAndReconnectsWhenItReturns)
{
    start (*setupOf ("JACK", "system"));
    ASSERT_EQ (openType(), "JACK");
    reconnector->check();
    EXPECT_FALSE (reconnector->isWaiting());

    jack.stop();
    for (int i = 0; i < 3; ++i)
        reconnector->check();
    EXPECT_TRUE (reconnector->isWaiting());
    EXPECT_EQ (openType(), "none"); // no other device is opened behind the user's back

    jack.running = true;
    reconnector->check();
    EXPECT_EQ (openType(), "JACK");
    EXPECT_FALSE (reconnector->isWaiting());
    EXPECT_EQ (notices, (std::vector<bool> { true, false }));

    // The remembered choice is still JACK, with the server's ports.
    const auto remembered = manager.createStateXml();
    ASSERT_NE (remembered, nullptr);
    EXPECT_EQ (remembered->getStringAttribute ("deviceType"), "JACK");
    EXPECT_EQ (remembered->getStringAttribute ("audioOutputDeviceName"), "system");
}

// JACK chosen but its server not running at start: the framework falls back to another device; the
// note shows, and JACK takes over once a server runs.
TEST_F (JackReconnectorTest, RememberedJackWithoutServerAtStartConnectsWhenOneRuns)
{
    jack.running = false;
    start (*setupOf ("JACK", "system"));
    reconnector->check();
    EXPECT_TRUE (reconnector->isWaiting());

    jack.running = true;
    reconnector->check();
    EXPECT_EQ (openType(), "JACK");
    EXPECT_EQ (notices, (std::vector<bool> { true, false }));
}

TEST_F (JackReconnectorTest, OtherDeviceChoicesAreLeftAlone)
{
    jack.running = false;
    start (*setupOf ("ALSA", "card"));
    reconnector->check();
    EXPECT_EQ (openType(), "ALSA");
    EXPECT_FALSE (reconnector->isWaiting());
}

// The user leaves JACK for the sound card: a server that stops afterwards is none of the app's
// business.
TEST_F (JackReconnectorTest, ChoosingAnotherTypeEndsTheWatch)
{
    start (*setupOf ("JACK", "system"));
    manager.closeAudioDevice(); // (the framework waits 1.5 s when switching types with a device open)
    manager.setCurrentAudioDeviceType ("ALSA", true);
    ASSERT_EQ (openType(), "ALSA");

    jack.stop();
    reconnector->check();
    EXPECT_FALSE (reconnector->isWaiting());
    EXPECT_EQ (openType(), "ALSA");
    EXPECT_TRUE (notices.empty());
}

TEST (JackConnection, SetupForRunningServerFillsInWhatTheRememberedSetupLacks)
{
    FakeServer server;
    FakeDeviceType jack (JackConnection::typeName, "system", server);

    const auto fresh = JackConnection::setupForRunningServer (jack);
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getStringAttribute ("deviceType"), "JACK");
    EXPECT_EQ (fresh->getStringAttribute ("audioOutputDeviceName"), "system");
    EXPECT_EQ (fresh->getStringAttribute ("audioInputDeviceName"), "system");

    // A type chosen in the settings dialog while no server ran has no device names yet.
    juce::XmlElement remembered ("DEVICESETUP");
    remembered.setAttribute ("deviceType", "JACK");
    remembered.setAttribute ("audioInputDeviceName", "other");
    remembered.setAttribute ("audioDeviceRate", 96000.0);
    const auto completed = JackConnection::setupForRunningServer (jack, &remembered);
    ASSERT_NE (completed, nullptr);
    EXPECT_EQ (completed->getStringAttribute ("audioOutputDeviceName"), "system");
    EXPECT_EQ (completed->getStringAttribute ("audioInputDeviceName"), "other");
    EXPECT_EQ (completed->getDoubleAttribute ("audioDeviceRate"), 96000.0);

    server.running = false;
    EXPECT_EQ (JackConnection::setupForRunningServer (jack), nullptr);
}
