/*
 * Keeps the audio device manager on a JACK server and words the title bar's notice about it. On a
 * timer tick, check() compares the manager's saved state with its current device, lets connect()
 * build a set-up and reopen the device when a server answers, then passes the outcome to
 * setState(). That logs a change and hands it to the function given at construction. The notice is
 * a separate component with its own copy of the state, from which its text, ideal width and
 * visibility follow.
 */
#include "standalone/JackConnection.h"

namespace JackConnection
{
std::unique_ptr<juce::XmlElement> setupForRunningServer (juce::AudioIODeviceType& jack,
                                                         const juce::XmlElement* remembered)
{
    // A fresh scan: the type lists a device only while a server answers.
    jack.scanForDevices();
    const auto outputs = jack.getDeviceNames (false);
    const auto inputs = jack.getDeviceNames (true);
    if (outputs.isEmpty() && inputs.isEmpty())
        return nullptr;

    auto setup = remembered != nullptr ? std::make_unique<juce::XmlElement> (*remembered)
                                       : std::make_unique<juce::XmlElement> ("DEVICESETUP");
    setup->setAttribute ("deviceType", typeName);

    auto fillIn = [&setup] (const char* attribute, const juce::StringArray& names, int defaultIndex)
    {
        // The empty list is ruled out first because jlimit would otherwise get an upper limit of
        // -1. With two names, a default index of 5 picks the second and -1 the first. A name
        // already in the set-up stays, even if the scan did not list it.
        if (setup->getStringAttribute (attribute).isEmpty() && ! names.isEmpty())
            setup->setAttribute (attribute, names[juce::jlimit (0, names.size() - 1, defaultIndex)]);
    };
    fillIn ("audioOutputDeviceName", outputs, jack.getDefaultDeviceIndex (false));
    fillIn ("audioInputDeviceName", inputs, jack.getDefaultDeviceIndex (true));
    return setup;
}

} // namespace JackConnection

//==============================================================================
JackReconnector::JackReconnector (juce::AudioDeviceManager& manager, int numInputs, int numOutputs,
                                  std::function<void (DeviceState)> onStateChanged, bool nothingChosen)
    : deviceManager (manager),
      numInputChannels (numInputs),
      numOutputChannels (numOutputs),
      stateChanged (std::move (onStateChanged)),
      joinJackWhenItStarts (nothingChosen)
{
    startTimer (intervalMs);
}

JackReconnector::~JackReconnector()
{
    stopTimer();
}

void JackReconnector::check()
{
    const auto remembered = deviceManager.createStateXml();
    const auto wantsJack =
        remembered != nullptr && remembered->getStringAttribute ("deviceType") == JackConnection::typeName;

    if (wantsJack && ! jackIsOpen())
        connect (remembered.get());
    else if (joinJackWhenItStarts && ! deviceIsOpen())
        connect (nullptr);

    // Whatever opened the device, the user's choice or this watch, it is a choice from now on.
    if (deviceIsOpen())
        joinJackWhenItStarts = false;

    // wantsJack was read before any connect() above. After a first join of a server it is still
    // false, so the second branch, which accepts a device of any type, reports it as open.
    if (wantsJack)
        setState (jackIsOpen() ? DeviceState::open : DeviceState::waitingForJack);
    else
        setState (deviceIsOpen() ? DeviceState::open : DeviceState::none);
}

bool JackReconnector::deviceIsOpen() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

bool JackReconnector::jackIsOpen() const
{
    // A JACK device whose server has shut down stays the current device but is no longer open;
    // the device manager is not told.
    return deviceIsOpen() && deviceManager.getCurrentAudioDevice()->getTypeName() == JackConnection::typeName;
}

void JackReconnector::connect (const juce::XmlElement* remembered)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != JackConnection::typeName)
            continue;

        // Asked before anything is closed: with no server the manager's device stays untouched and
        // a later tick tries again.
        const auto setup = JackConnection::setupForRunningServer (*type, remembered);
        if (setup == nullptr)
            return;

        // A dead device still holds the old server's client; only a new device gets a new one.
        deviceManager.closeAudioDevice();
        // The final false stops the manager from falling back to a default device when this set-up
        // fails, so a failed attempt does not switch the user to another device type.
        deviceManager.initialise (numInputChannels, numOutputChannels, setup.get(), false);
        return;
    }
}

void JackReconnector::setState (DeviceState newState)
{
    // check() ends here on every tick, so this test keeps a long wait to one log line and one
    // callback.
    if (newState == state)
        return;

    // Stored before the callback runs, so getState() already gives the new state from inside it.
    state = newState;
    juce::Logger::writeToLog (state == DeviceState::waitingForJack
                                  ? "Ambrel: no JACK server; reconnecting when it returns"
                              : state == DeviceState::none ? "Ambrel: no audio device open"
                                                           : "Ambrel: audio device open");
    if (stateChanged)
        stateChanged (state);
}

//==============================================================================
namespace
{
const juce::Colour noticeFill { 0xfff2b33d };
const juce::Colour noticeText { 0xff2a1a00 };
} // namespace

DeviceNotice::DeviceNotice()
{
    setInterceptsMouseClicks (false, false);
}

void DeviceNotice::setState (DeviceState newState)
{
    state = newState;
    setTitle (textFor (state));
    setVisible (state != DeviceState::open);
    repaint();
}

juce::String DeviceNotice::textFor (DeviceState state)
{
    switch (state)
    {
        case DeviceState::waitingForJack:
            return juce::String::fromUTF8 ("JACK server not running \xe2\x80\x94 Ambrel reconnects when it returns");
        case DeviceState::none:
            return juce::String::fromUTF8 ("No audio device \xe2\x80\x94 choose one in Options");
        case DeviceState::open:
            break;
    }
    return {};
}

juce::Font DeviceNotice::fontFor (int height)
{
    // A height of 20 gives a font height of 13.6; at 14 the product is 9.52, so the floor of 10
    // applies.
    return juce::Font (juce::jmax (10.0f, static_cast<float> (height) * 0.68f), juce::Font::bold);
}

void DeviceNotice::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (noticeFill);
    g.fillRoundedRectangle (bounds, bounds.getHeight() * 0.5f);
    g.setColour (noticeText);
    g.setFont (fontFor (getHeight()));
    g.drawFittedText (textFor (state), getLocalBounds().reduced (getHeight() / 2, 0), juce::Justification::centred, 1);
}

int DeviceNotice::getIdealWidth (int height) const
{
    // The added height is the room paint() takes off at the two ends: at height 20, text 150 wide
    // asks for 170 and is drawn in the 150 between them.
    return juce::roundToInt (fontFor (height).getStringWidthFloat (textFor (state))) + height;
}
