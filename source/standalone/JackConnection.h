#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The standalone's link to a JACK server (JACK itself or PipeWire's JACK): JACK is the device type
    chosen when a server runs and nothing else was chosen, a connection the server dropped is made
    again when it returns, and a server that starts while the app has no device is joined. */
namespace JackConnection
{
constexpr auto typeName = "JACK";

/** A device set-up for JACK's default ports when a server answers the device type's scan, or none.
    Device names the `remembered` set-up lacks are filled in; without one a new set-up is made. */
std::unique_ptr<juce::XmlElement> setupForRunningServer (juce::AudioIODeviceType& jack,
                                                         const juce::XmlElement* remembered = nullptr);

} // namespace JackConnection

/** What the app's audio device is doing, as the title bar tells it. */
enum class DeviceState
{
    open,           ///< a device is open
    waitingForJack, ///< JACK is the choice and its server is gone, or not there yet
    none            ///< no device is open, and none is being waited for
};

/** Watches the device manager of the app. While the remembered choice is JACK and no JACK device is
    open, it looks for a server once a second and opens the remembered set-up again when one
    answers. While nothing was ever chosen and no device is open, it joins a JACK server that
    starts. Message thread. */
class JackReconnector : private juce::Timer
{
public:
    /** `onStateChanged` is called whenever the state changes, starting from `open`: so a first
        check that finds a device open reports nothing. `nothingChosen` is true when the app found
        no device set-up of the user's at start; it ends once a device is open. */
    JackReconnector (juce::AudioDeviceManager& manager, int numInputs, int numOutputs,
                     std::function<void (DeviceState)> onStateChanged, bool nothingChosen = false);
    ~JackReconnector() override;

    /** One look at the device (the timer's work, callable directly). */
    void check();

    DeviceState getState() const noexcept { return state; }
    bool isWaiting() const noexcept { return state == DeviceState::waitingForJack; }

    static constexpr int intervalMs = 1000;

private:
    void timerCallback() override { check(); }

    bool deviceIsOpen() const;
    bool jackIsOpen() const;
    void connect (const juce::XmlElement* remembered);
    void setState (DeviceState newState);

    juce::AudioDeviceManager& deviceManager;
    int numInputChannels, numOutputChannels;
    std::function<void (DeviceState)> stateChanged;
    bool joinJackWhenItStarts;
    DeviceState state = DeviceState::open;

    JUCE_DECLARE_NON_COPYABLE (JackReconnector)
};

/** The note shown in the window's title bar while no audio device plays: the JACK server is gone,
    or no device is open. Hidden while a device is open. */
class DeviceNotice : public juce::Component
{
public:
    DeviceNotice();

    void setState (DeviceState newState);
    DeviceState getState() const noexcept { return state; }

    void paint (juce::Graphics& g) override;

    /** Width that fits the text at the given height. */
    int getIdealWidth (int height) const;

    /** The text shown in a state (empty while a device is open). */
    static juce::String textFor (DeviceState state);

private:
    static juce::Font fontFor (int height);

    DeviceState state = DeviceState::open;
};
