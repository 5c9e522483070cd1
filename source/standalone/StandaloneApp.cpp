// The standalone application: the framework's window and plugin holder, plus JACK as the device
// type of choice on Linux. The window and the editor inside it are the framework's, unchanged;
// only a note in the title bar is added while a JACK server is missing.

#include "standalone/JackConnection.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
/** The holder keeps the device set-up under this key of its settings (the framework's name). */
constexpr auto audioSetupKey = "audioSetup";

/** With nothing chosen yet, a running JACK server is the choice: on Linux that is where a guitar
    interface is routed, and ALSA would reach it only through a bridge with more latency. */
void chooseJackIfNothingChosen (juce::PropertySet& settings)
{
    if (settings.getXmlValue (audioSetupKey) != nullptr)
        return;

    const std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (jack == nullptr)
        return;

    if (const auto setup = JackConnection::setupForRunningServer (*jack))
        settings.setValue (audioSetupKey, setup.get());
}

class AmbrelWindow : public juce::StandaloneFilterWindow
{
public:
    AmbrelWindow (const juce::String& title, juce::PropertySet* settings)
        : StandaloneFilterWindow (
            title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false),
          reconnector (getDeviceManager(), pluginHolder->getNumInputChannels(), pluginHolder->getNumOutputChannels(),
                       [this] (bool waiting) { notice.setVisible (waiting); })
    {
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
        JackConnection::silenceLibraryMessages();

        auto* settings = appProperties.getUserSettings();
        chooseJackIfNothingChosen (*settings);
        mainWindow = std::make_unique<AmbrelWindow> (getApplicationName(), settings);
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
