// The standalone application: the framework's window and plugin holder, set up as a live rig. JACK
// is the device type of choice on Linux; the input choice sits between every device and the
// holder; the first device's input is unmuted when it is safe; MIDI selects presets and moves the
// controls the user taught it. The editor inside the window is the plugin's, unchanged: the app
// adds a note in the title bar, a bar over the framework's mute note, and a layer over the editor
// for MIDI learn.

#include "processor/PluginProcessor.h"
#include "standalone/CommandLine.h"
#include "standalone/EditorScaleSetting.h"
#include "standalone/InputRouting.h"
#include "standalone/JackConnection.h"
#include "standalone/JackDevice.h"
#include "standalone/MidiControl.h"
#include "standalone/MidiLearnOverlay.h"
#include "standalone/SoundPolicy.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

namespace
{
/** The holder keeps the device set-up under this key of its settings (the framework's name). */
constexpr auto audioSetupKey = "audioSetup";

/** The app's own settings, beside the framework's. */
constexpr auto inputChoiceKey = "audioInput";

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
    /** The holder opens its device as it is built, from the settings, before the app's device types
        can be added to its device manager; so the settings it reads ask for no device, and the
        chosen set-up is opened here once the types are in place. `nothingChosen`: the settings
        named no device. */
    AmbrelWindow (const juce::String& title, juce::PropertySet& settings, std::unique_ptr<juce::XmlElement> setup,
                  bool nothingChosen)
        : StandaloneFilterWindow (
            title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            withoutDevice (settings), false),
          appSettings (settings),
          inputChoice (std::make_shared<std::atomic<InputChoice>> (
              InputChoices::fromSetting (settings.getValue (inputChoiceKey)))),
          midiControl (settings,
                       [this] { return getDeviceManager().getCurrentAudioDeviceType() == JackConnection::typeName; }),
          muteBanner (pluginHolder->getMuteInputValue()),
          soundPolicyPending (nothingChosen),
          reconnector (
              getDeviceManager(), pluginHolder->getNumInputChannels(), pluginHolder->getNumOutputChannels(),
              [this] (DeviceState state) { deviceStateChanged (state); }, nothingChosen)
    {
        EditorScaleSetting::restore (&settings, getAudioProcessor());

        // The platform's types (ALSA) and JACK, each behind the input choice. The manager does not
        // scan a type added later; the routed types scan as they are installed.
        auto& devices = getDeviceManager();
        juce::OwnedArray<juce::AudioIODeviceType> types;
        devices.createAudioDeviceTypes (types);
        types.add (new JackDeviceType (midiControl.jackHandler()));
        RoutedDeviceType::install (devices, std::move (types), inputChoice);

        if (setup != nullptr)
            devices.initialise (pluginHolder->getNumInputChannels(), pluginHolder->getNumOutputChannels(), setup.get(),
                                true);
        else
            devices.initialiseWithDefaultDevices (pluginHolder->getNumInputChannels(),
                                                  pluginHolder->getNumOutputChannels());

        devices.addMidiInputDeviceCallback ({}, &midiControl);
        Component::addChildComponent (notice);
        attachToProcessor();

        reconnector.check();
        deviceStateChanged (reconnector.getState());
    }

    ~AmbrelWindow() override
    {
        detachFromProcessor();
        getDeviceManager().removeMidiInputDeviceCallback ({}, &midiControl);
    }

    void resized() override
    {
        StandaloneFilterWindow::resized();
        EditorScaleSetting::store (pluginHolder->settings.get(), getAudioProcessor());

        // Centred in the title bar, clear of the options button and the window buttons.
        constexpr int sideSpace = 90, margin = 4;
        const auto bar = getTitleBarArea();
        const auto height = bar.getHeight() - 2 * margin;
        const auto width = juce::jmin (notice.getIdealWidth (height), bar.getWidth() - 2 * sideSpace);
        notice.setBounds (bar.withSizeKeepingCentre (width, height));
    }

private:
    /** The app's items in the Options menu; the framework's own keep their numbers (1 … 4). */
    enum MenuItem
    {
        settingsItem = 1,
        saveStateItem = 2,
        loadStateItem = 3,
        resetItem = 4,
        midiLearnItem = 100,
        forgetMidiItem,
        firstInputItem = 200
    };

    static juce::PropertySet* withoutDevice (juce::PropertySet& settings)
    {
        const juce::XmlElement noDevice ("DEVICESETUP");
        settings.setValue (audioSetupKey, &noDevice);
        return &settings;
    }

    /** The Options button: the framework's menu with the input choice and MIDI learn added. */
    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu inputs;
        for (auto choice : { InputChoice::first, InputChoice::second, InputChoice::stereo })
            inputs.addItem (firstInputItem + static_cast<int> (choice), InputChoices::menuText (choice), true,
                            inputChoice->load() == choice);

        juce::PopupMenu menu;
        menu.addItem (settingsItem, TRANS ("Audio/MIDI Settings..."));
        menu.addSubMenu ("Input", inputs);
        menu.addSeparator();
        menu.addItem (midiLearnItem, "MIDI Learn", true, midiControl.isLearning());
        menu.addItem (forgetMidiItem, "Forget MIDI bindings", ! midiControl.getBindings().isEmpty());
        menu.addSeparator();
        menu.addItem (saveStateItem, TRANS ("Save current state..."));
        menu.addItem (loadStateItem, TRANS ("Load a saved state..."));
        menu.addSeparator();
        menu.addItem (resetItem, TRANS ("Reset to default state"));

        menu.showMenuAsync (juce::PopupMenu::Options(),
                            [window = juce::Component::SafePointer<AmbrelWindow> (this)] (int result)
                            {
                                if (window != nullptr && result != 0)
                                    window->menuItemChosen (result);
                            });
    }

    void menuItemChosen (int item)
    {
        if (item >= firstInputItem && item <= firstInputItem + static_cast<int> (InputChoice::stereo))
        {
            const auto choice = static_cast<InputChoice> (item - firstInputItem);
            inputChoice->store (choice);
            appSettings.setValue (inputChoiceKey, InputChoices::toSetting (choice));
        }
        else if (item == midiLearnItem)
        {
            midiControl.setLearning (! midiControl.isLearning());
        }
        else if (item == forgetMidiItem)
        {
            midiControl.forgetBindings();
        }
        else if (item == resetItem)
        {
            // A new processor and a new editor: what the app keeps on the old ones goes first.
            detachFromProcessor();
            resetToDefaultState();
            attachToProcessor();
        }
        else
        {
            handleMenuResult (item);
        }
    }

    void attachToProcessor()
    {
        if (auto* content = getContentComponent())
        {
            content->addChildComponent (muteBanner);
            muteBanner.parentSizeChanged();
        }

        auto* processor = dynamic_cast<SorvaneAudioProcessor*> (getAudioProcessor());
        if (processor == nullptr)
            return;
        midiControl.attach (processor->apvts, processor->presetManager);
        if (auto* editor = processor->getActiveEditor())
            learnOverlay = std::make_unique<MidiLearnOverlay> (*editor, midiControl);
    }

    void detachFromProcessor()
    {
        midiControl.setLearning (false);
        learnOverlay.reset();
        midiControl.detach();
        if (auto* content = getContentComponent())
            content->removeChildComponent (&muteBanner);
    }

    void deviceStateChanged (DeviceState state)
    {
        notice.setState (state);
        resized();

        // The first device the app opens on its own decides whether the input starts unmuted.
        if (state != DeviceState::open || ! soundPolicyPending)
            return;
        soundPolicyPending = false;
        if (SoundPolicy::mayUnmute (getDeviceManager()))
        {
            pluginHolder->getMuteInputValue().setValue (false);
            juce::Logger::writeToLog ("Ambrel: input unmuted for " + getDeviceManager().getCurrentAudioDeviceType());
        }
    }

    juce::PropertySet& appSettings;
    std::shared_ptr<std::atomic<InputChoice>> inputChoice;
    MidiControl midiControl;
    std::unique_ptr<MidiLearnOverlay> learnOverlay;
    MuteBanner muteBanner;
    DeviceNotice notice;
    bool soundPolicyPending;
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
        const auto nothingChosen = rememberedSetup (settings) == nullptr;
        mainWindow = std::make_unique<AmbrelWindow> (getApplicationName(), settings, chooseDeviceSetup (settings),
                                                     nothingChosen);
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
    if (const auto exitCode =
            CommandLine::handle ({ argv + 1, argv + argc }, std::cout, std::cerr, &CommandLine::displayReachable))
        return *exitCode;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
