#include "standalone/FakeDevices.h"
#include "standalone/JackConnection.h"

#include <gtest/gtest.h>

namespace
{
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

    /** Opens the device set-up the standalone would find in its settings (none: nothing chosen). */
    void start (const juce::XmlElement* rememberedSetup)
    {
        const juce::XmlElement noDevice ("DEVICESETUP");
        manager.initialise (2, 2, rememberedSetup != nullptr ? rememberedSetup : &noDevice, true);
        reconnector = std::make_unique<JackReconnector> (
            manager, 2, 2, [this] (DeviceState state) { notices.push_back (state); }, rememberedSetup == nullptr);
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
    std::vector<DeviceState> notices;
};
} // namespace

TEST_F (JackReconnectorTest, WaitsWhileTheServerIsGoneAndReconnectsWhenItReturns)
{
    start (setupOf ("JACK", "system").get());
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
    EXPECT_EQ (notices, (std::vector<DeviceState> { DeviceState::waitingForJack, DeviceState::open }));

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
    start (setupOf ("JACK", "system").get());
    reconnector->check();
    EXPECT_TRUE (reconnector->isWaiting());

    jack.running = true;
    reconnector->check();
    EXPECT_EQ (openType(), "JACK");
    EXPECT_EQ (notices, (std::vector<DeviceState> { DeviceState::waitingForJack, DeviceState::open }));
}

TEST_F (JackReconnectorTest, OtherDeviceChoicesAreLeftAlone)
{
    jack.running = false;
    start (setupOf ("ALSA", "card").get());
    reconnector->check();
    EXPECT_EQ (openType(), "ALSA");
    EXPECT_FALSE (reconnector->isWaiting());
}

// The user leaves JACK for the sound card: a server that stops afterwards is none of the app's
// business.
TEST_F (JackReconnectorTest, ChoosingAnotherTypeEndsTheWatch)
{
    start (setupOf ("JACK", "system").get());
    manager.closeAudioDevice(); // (the framework waits 1.5 s when switching types with a device open)
    manager.setCurrentAudioDeviceType ("ALSA", true);
    ASSERT_EQ (openType(), "ALSA");

    jack.stop();
    reconnector->check();
    EXPECT_FALSE (reconnector->isWaiting());
    EXPECT_EQ (openType(), "ALSA");
    EXPECT_TRUE (notices.empty());
}

// A first launch with no server and no sound card: nothing is open, and the app says so; a server
// that starts is joined, and from then on it is the choice the app waits for.
TEST_F (JackReconnectorTest, NothingChosenAndNoDeviceJoinsAServerThatStarts)
{
    jack.running = false;
    soundCard.running = false;
    start (nullptr);
    reconnector->check();
    EXPECT_EQ (reconnector->getState(), DeviceState::none);
    EXPECT_EQ (openType(), "none");

    jack.running = true;
    reconnector->check();
    EXPECT_EQ (openType(), "JACK");
    EXPECT_EQ (notices, (std::vector<DeviceState> { DeviceState::none, DeviceState::open }));

    jack.stop();
    reconnector->check();
    EXPECT_EQ (reconnector->getState(), DeviceState::waitingForJack);
}

// The app opened a device of its own accord (a sound card) or the user chose one: a JACK server that
// starts later does not take it over, even once that device has gone.
TEST_F (JackReconnectorTest, AnOpenDeviceIsKeptWhenAServerStarts)
{
    jack.running = false;
    start (nullptr);
    manager.initialiseWithDefaultDevices (2, 2);
    ASSERT_EQ (openType(), "ALSA");
    reconnector->check();

    jack.running = true;
    reconnector->check();
    EXPECT_EQ (openType(), "ALSA");

    soundCard.stop();
    reconnector->check();
    EXPECT_EQ (openType(), "none");
    EXPECT_EQ (reconnector->getState(), DeviceState::none);
    EXPECT_EQ (notices, (std::vector<DeviceState> { DeviceState::none }));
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
