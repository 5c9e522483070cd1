/*
 * Carries MIDI messages from any thread to the message thread and there turns them into preset
 * loads, parameter changes or new bindings. Both sources go through postTo(), which queues a call
 * to handle(); that drops the source not in use and sorts the rest by type. The learning flag and
 * the armed ID decide whether a controller binds or drives. Changes to the mode, the armed ID or
 * the table are announced synchronously to listeners, and table changes are saved first.
 */
#include "standalone/MidiControl.h"

#include "presets/PresetManager.h"
#include "processor/ParameterIds.h"

MidiControl::MidiControl (juce::PropertySet& settingsToUse, std::function<bool()> runsOnJack)
    : settings (settingsToUse), onJack (std::move (runsOnJack))
{
    // With nothing stored the pointer is null, which fromXml() turns into an empty table.
    const auto saved = settings.getXmlValue (settingsKey);
    bindings = MidiBindings::fromXml (saved.get(), &isParameterID);
}

MidiControl::~MidiControl() = default;

void MidiControl::attach (juce::AudioProcessorValueTreeState& parameters, PresetManager& presets)
{
    // Both pointers are borrowed, so detach() has to run before either object is destroyed. The
    // bindings are held by ID and survive a change of processor.
    tree = &parameters;
    presetManager = &presets;
}

void MidiControl::detach() noexcept
{
    tree = nullptr;
    presetManager = nullptr;
}

bool MidiControl::isParameterID (const juce::String& id)
{
    return ParamId::indexOf (id.toRawUTF8()) < ParamId::all.size();
}

void MidiControl::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    post (message, Source::alsa);
}

namespace
{
void postTo (juce::WeakReference<MidiControl> target, const juce::MidiMessage& message, MidiControl::Source source)
{
    // The message is captured by value because the caller's reference may be gone when the call
    // runs. The weak reference is resolved only then, on the message thread.
    juce::MessageManager::callAsync (
        [target, message, source]
        {
            if (auto* control = target.get())
                control->handle (message, source);
        });
}
} // namespace

void MidiControl::post (const juce::MidiMessage& message, Source source)
{
    postTo (self, message, source);
}

std::function<void (const juce::MidiMessage&)> MidiControl::jackHandler() const
{
    return [target = self] (const juce::MidiMessage& message) { postTo (target, message, Source::jack); };
}

void MidiControl::handle (const juce::MidiMessage& message, Source source)
{
    // The source is judged when the message is handled, not when it was posted, so one queued
    // across a device change is held to the new device. Without an onJack function, only ALSA is
    // heard.
    if ((source == Source::jack) != (onJack && onJack()))
        return;

    if (message.isProgramChange())
        selectPreset (message.getProgramChangeNumber());
    else if (message.isController())
        controllerMoved ({ message.getChannel(), message.getControllerNumber() }, message.getControllerValue());
}

void MidiControl::selectPreset (int program)
{
    if (presetManager == nullptr)
        return;

    // User presets saved or removed since the last look count, as they would in the plaque's menu.
    presetManager->rescan();
    // Program numbers count from 0: with 15 entries, 14 loads the last and 15 is ignored.
    if (program >= static_cast<int> (presetManager->getEntries().size()))
        return;

    presetManager->load (program);
    juce::Logger::writeToLog ("Ambrel: program change " + juce::String (program) + ": " + presetManager->displayName());
}

void MidiControl::controllerMoved (MidiController controller, int value)
{
    // The move that binds does not also change the parameter. Learn mode stays on afterwards with
    // nothing armed, and until another control is armed, controllers drive their parameters as
    // usual.
    if (learning && armed.isNotEmpty())
    {
        bindings.learn (controller, armed);
        juce::Logger::writeToLog ("Ambrel: MIDI controller " + juce::String (controller.number) + " on channel "
                                  + juce::String (controller.channel) + " now moves " + armed);
        armed.clear();
        saveBindings();
        sendSynchronousChangeMessage();
        return;
    }

    const auto parameterID = bindings.parameterFor (controller);
    if (tree == nullptr || parameterID.isEmpty())
        return;
    // A footswitch press is a moment on stage worth a line in the log (a pedal's sweep is not).
    if (auto* parameter = tree->getParameter (parameterID);
        parameter != nullptr && MidiBindings::apply (*parameter, value))
        juce::Logger::writeToLog ("Ambrel: MIDI controller " + juce::String (controller.number) + " on channel "
                                  + juce::String (controller.channel) + " switches " + parameterID
                                  + (parameter->getValue() >= 0.5f ? " on" : " off"));
}

void MidiControl::setLearning (bool shouldLearn)
{
    if (learning == shouldLearn)
        return;
    learning = shouldLearn;
    // Cleared on entering and on leaving, so no control armed in an earlier session can catch a
    // controller.
    armed.clear();
    sendSynchronousChangeMessage();
}

void MidiControl::arm (const juce::String& parameterID)
{
    if (! learning || ! isParameterID (parameterID) || armed == parameterID)
        return;
    armed = parameterID;
    sendSynchronousChangeMessage();
}

void MidiControl::forgetBindings()
{
    bindings.forgetAll();
    armed.clear();
    saveBindings();
    sendSynchronousChangeMessage();
}

void MidiControl::saveBindings()
{
    const auto xml = bindings.toXml();
    settings.setValue (settingsKey, xml.get());
}
