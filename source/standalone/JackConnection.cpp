#include "standalone/JackConnection.h"

#include <dlfcn.h>

namespace JackConnection
{
std::unique_ptr<juce::XmlElement> setupForRunningServer (juce::AudioIODeviceType& jack,
                                                         const juce::XmlElement* remembered)
{
    // A fresh scan: JACK's "devices" are the clients of the server that answers now.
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

void silenceLibraryMessages()
{
    // The same library the framework loads at its first scan (a second open shares it); without
    // one there is no JACK and nothing to silence.
    auto* library = dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        return;

    using MessageFunction = void (*) (const char*);
    using SetMessageFunction = void (*) (MessageFunction);
    static constexpr MessageFunction quiet = [] (const char*) {};

    for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto* set = reinterpret_cast<SetMessageFunction> (dlsym (library, name)))
            set (quiet);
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
    // The framework's JACK device closes itself when its server shuts down, without telling the
    // device manager: an existing but closed JACK device is the sign of a lost server.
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
