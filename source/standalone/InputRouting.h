#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

/** Which of the device's inputs feed the effect chain. A guitar plugged into one input of an
    interface is the common case: a mono choice feeds that input to both sides of the chain, so that
    the stereo effects (tremolo, ping-pong echo, reverb) spread from the centre instead of playing
    from one side only. */
enum class InputChoice
{
    first,
    second,
    stereo
};

namespace InputChoices
{
/** The choice the app starts with until the user picks one: the first input alone. */
constexpr auto initial = InputChoice::first;

/** The texts of the app's menu, in the enum's order. */
juce::String menuText (InputChoice choice);

/** The choice as stored in the app's settings ("1", "2", "stereo"), and back; anything else reads
    as the initial choice. */
juce::String toSetting (InputChoice choice);
InputChoice fromSetting (const juce::String& text);

/** The input pointers as the chain sees them, for `numInputs` device inputs: with two or more
    inputs a mono choice hands the chosen one (the first when there is no second) to both places;
    with fewer, or for the stereo choice, the inputs stay as they are. `routed` holds at least
    `numInputs` pointers. */
void route (InputChoice choice, const float* const* inputs, int numInputs, const float** routed) noexcept;
} // namespace InputChoices

/** The input choice, applied between an audio device and its callback: a device type whose devices
    are those of another type, each handing its callback the inputs as the choice routes them. The
    plugin's buses, the framework's player and the device's own channel set-up stay as they are;
    only the channel pointers handed on change, so the audio thread copies, allocates and locks
    nothing. The type keeps the inner type's name, so remembered set-ups and the settings dialog see
    no difference. */
class RoutedDeviceType : public juce::AudioIODeviceType, private juce::AudioIODeviceType::Listener
{
public:
    RoutedDeviceType (std::unique_ptr<juce::AudioIODeviceType> inner, std::shared_ptr<std::atomic<InputChoice>> choice);
    ~RoutedDeviceType() override;

    void scanForDevices() override { inner->scanForDevices(); }
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return inner->getDeviceNames (wantInputNames);
    }
    int getDefaultDeviceIndex (bool forInput) const override { return inner->getDefaultDeviceIndex (forInput); }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return inner->hasSeparateInputsAndOutputs(); }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    /** Replaces the device types of `manager` with `types`, in that order, each routed by `choice`,
        and scans them. The manager's device is closed first. */
    static void install (juce::AudioDeviceManager& manager, juce::OwnedArray<juce::AudioIODeviceType> types,
                         const std::shared_ptr<std::atomic<InputChoice>>& choice);

    /** More device inputs than this are handed on as they are (the app opens two). */
    static constexpr int maxRoutedInputs = 32;

private:
    void audioDeviceListChanged() override { callDeviceChangeListeners(); }

    std::unique_ptr<juce::AudioIODeviceType> inner;
    std::shared_ptr<std::atomic<InputChoice>> choice;
};
