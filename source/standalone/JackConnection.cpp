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
                                  std::function<void (bool)> onWaitingChanged)
    : deviceManager (manager),
      numInputChannels (numInputs),
      numOutputChannels (numOutputs),
      waitingChanged (std::move (onWaitingChanged))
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

    if (! wantsJack || jackIsOpen())
    {
        setWaiting (false);
        return;
    }

    setWaiting (true);
    reconnect (*remembered);
    if (jackIsOpen())
        setWaiting (false);
}

bool JackReconnector::jackIsOpen() const
{
    // A JACK device whose server has shut down stays the current device but is no longer open;
    // the device manager is not told.
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->getTypeName() == JackConnection::typeName && device->isOpen();
}

void JackReconnector::reconnect (const juce::XmlElement& remembered)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != JackConnection::typeName)
            continue;

        const auto setup = JackConnection::setupForRunningServer (*type, &remembered);
        if (setup == nullptr)
            return;

        // The dead device still holds the old server's client; only a new device gets a new one.
        deviceManager.closeAudioDevice();
        deviceManager.initialise (numInputChannels, numOutputChannels, setup.get(), false);
        return;
    }
}

void JackReconnector::setWaiting (bool shouldWait)
{
    if (shouldWait == waiting)
        return;

    waiting = shouldWait;
    juce::Logger::writeToLog (waiting ? "Ambrel: no JACK server; reconnecting when it returns"
                                      : "Ambrel: audio device open again");
    if (waitingChanged)
        waitingChanged (waiting);
}

//==============================================================================
namespace
{
const juce::Colour noticeFill { 0xfff2b33d };
const juce::Colour noticeText { 0xff2a1a00 };
} // namespace

JackNotice::JackNotice()
{
    setInterceptsMouseClicks (false, false);
    setTitle (getText());
}

juce::String JackNotice::getText()
{
    return juce::String::fromUTF8 ("JACK server not running \xe2\x80\x94 Ambrel reconnects when it returns");
}

juce::Font JackNotice::fontFor (int height)
{
    return juce::Font (juce::jmax (10.0f, static_cast<float> (height) * 0.68f), juce::Font::bold);
}

void JackNotice::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (noticeFill);
    g.fillRoundedRectangle (bounds, bounds.getHeight() * 0.5f);
    g.setColour (noticeText);
    g.setFont (fontFor (getHeight()));
    g.drawFittedText (getText(), getLocalBounds().reduced (getHeight() / 2, 0), juce::Justification::centred, 1);
}

int JackNotice::getIdealWidth (int height)
{
    return juce::roundToInt (fontFor (height).getStringWidthFloat (getText())) + height;
}
