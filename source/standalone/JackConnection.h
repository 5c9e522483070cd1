#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The standalone's link to a JACK server (JACK itself or PipeWire's JACK): JACK is the device type
    chosen when a server runs and nothing else was chosen, and a connection the server dropped is
    made again when it returns. */
namespace JackConnection
{
constexpr auto typeName = "JACK";

/** A device set-up for JACK's default ports when a server answers the device type's scan, or none.
    Device names the `remembered` set-up lacks are filled in; without one a new set-up is made. */
std::unique_ptr<juce::XmlElement> setupForRunningServer (juce::AudioIODeviceType& jack,
                                                         const juce::XmlElement* remembered = nullptr);

} // namespace JackConnection

/** Watches a device manager whose remembered choice is JACK. While no JACK device is open, it
    reports that it is waiting and looks for a server once a second; when one answers, it opens the
    remembered set-up again. Message thread. */
class JackReconnector : private juce::Timer
{
public:
    /** `onWaitingChanged` is called with true when the connection is lost (or was never made) and
        with false once it is back or the user chose another device type. */
    JackReconnector (juce::AudioDeviceManager& manager, int numInputs, int numOutputs,
                     std::function<void (bool waiting)> onWaitingChanged);
    ~JackReconnector() override;

    /** One look at the device (the timer's work, callable directly). */
    void check();

    bool isWaiting() const noexcept { return waiting; }

    static constexpr int intervalMs = 1000;

private:
    void timerCallback() override { check(); }

    bool jackIsOpen() const;
    void reconnect (const juce::XmlElement& remembered);
    void setWaiting (bool shouldWait);

    juce::AudioDeviceManager& deviceManager;
    int numInputChannels, numOutputChannels;
    std::function<void (bool)> waitingChanged;
    bool waiting = false;

    JUCE_DECLARE_NON_COPYABLE (JackReconnector)
};

/** The note shown in the window's title bar while the JACK server is gone. */
class JackNotice : public juce::Component
{
public:
    JackNotice();

    void paint (juce::Graphics& g) override;

    /** Width that fits the text at the given height. */
    static int getIdealWidth (int height);

    static juce::String getText();

private:
    static juce::Font fontFor (int height);
};
