// The standalone application: the framework's window and plugin holder, plus JACK as the device
// type of choice on Linux. The window and the editor inside it are the framework's, unchanged;
// only a note in the title bar is added while a JACK server is missing.

#include "standalone/CommandLine.h"
#include "standalone/JackConnection.h"
#include "standalone/JackDevice.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace
{
/** The holder keeps the device set-up under this key of its settings (the framework's name). */
constexpr auto audioSetupKey = "audioSetup";

/** The remembered device set-up, when it names a device (a set-up without one chose nothing). */
std::unique_ptr<juce::XmlElement> rememberedSetup (juce::PropertySet& settings)
{
    auto setup = settings.getXmlValue (audioSetupKey);
    if (setup != nullptr && setup->getStringAttribute ("audioOutputDeviceName").isEmpty()
        && setup->getStringAttribute ("audioInputDeviceName").isEmpty())
        setup.reset();
    return setup;
}

/** With nothing chosen yet, a running JACK server is the choice: on Linux that is where a guitar
    interface is routed, and ALSA would reach it only through a bridge with more latency. */
std::unique_ptr<juce::XmlElement> chooseDeviceSetup (juce::PropertySet& settings)
{
    if (auto setup = rememberedSetup (settings))
        return setup;

    JackDeviceType jack;
    return JackConnection::setupForRunningServer (jack);
}

class AmbrelWindow : public juce::StandaloneFilterWindow
{
public:
    /** The holder opens its device as it is built, from the settings, before the JACK type can be
        added to its device manager; so the settings it reads ask for no device, and the chosen
        set-up is opened here once JACK is among the types. */
    AmbrelWindow (const juce::String& title, juce::PropertySet& settings, std::unique_ptr<juce::XmlElement> setup)
        : StandaloneFilterWindow (
            title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            withoutDevice (settings), false),
          reconnector (getDeviceManager(), pluginHolder->getNumInputChannels(), pluginHolder->getNumOutputChannels(),
                       [this] (bool waiting) { notice.setVisible (waiting); })
    {
        // The manager has scanned its own types already and does not scan one added later.
        auto jack = std::make_unique<JackDeviceType>();
        jack->scanForDevices();
        auto& devices = getDeviceManager();
        devices.addAudioDeviceType (std::move (jack));
        if (setup != nullptr)
            devices.initialise (pluginHolder->getNumInputChannels(), pluginHolder->getNumOutputChannels(), setup.get(),
                                true);
        else
            devices.initialiseWithDefaultDevices (pluginHolder->getNumInputChannels(),
                                                  pluginHolder->getNumOutputChannels());

        Component::addChildComponent (notice);
        reconnector.check();
    }

    void resized() override
    {
        StandaloneFilterWindow::resized();

        // Centred in the title bar, clear of the options button and the window buttons.
        constexpr int sideSpace = 90, margin = 4;
        const auto bar = getTitleBarArea();
        const auto height = bar.getHeight() - 2 * margin;
        const auto width = juce::jmin (JackNotice::getIdealWidth (height), bar.getWidth() - 2 * sideSpace);
        notice.setBounds (bar.withSizeKeepingCentre (width, height));
    }

private:
    static juce::PropertySet* withoutDevice (juce::PropertySet& settings)
    {
        const juce::XmlElement noDevice ("DEVICESETUP");
        settings.setValue (audioSetupKey, &noDevice);
        return &settings;
    }

    JackNotice notice;
    JackReconnector reconnector;
};

class AmbrelStandaloneApp : public juce::JUCEApplication
{
public:
    AmbrelStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override
    {
        return JucePlugin_Name;
    }
    const juce::String getApplicationVersion() override
    {
        return JucePlugin_VersionString;
    }
    bool moreThanOneInstanceAllowed() override
    {
        return true;
    }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto& settings = *appProperties.getUserSettings();
        mainWindow = std::make_unique<AmbrelWindow> (getApplicationName(), settings, chooseDeviceSetup (settings));
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<AmbrelWindow> mainWindow;
};
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (AmbrelStandaloneApp)

// The command line is read before the framework starts its windowing, which needs a display.
int main (int argc, char* argv[])
{
    if (const auto exitCode = CommandLine::handle ({ argv + 1, argv + argc }, std::cout, std::cerr,
                                                   &CommandLine::displayReachable))
        return *exitCode;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
