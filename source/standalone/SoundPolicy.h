#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Whether the app's first device may play its input unmuted.

    The framework mutes the input of a standalone effect until the user unmutes it, so that a
    laptop's microphone does not feed its own speakers. That protection is right for the computer's
    own sound chip and for a sound server's default device, which is usually that chip; it only
    stands in the way of a guitarist on an interface. So on the first device the app opens (while
    no device was ever chosen) the input is unmuted when the device is JACK, whose graph its user
    patches on purpose, or when both its input and its output are USB audio interfaces. Every other
    device keeps the mute, and a banner offers to unmute in one click. The policy only ever unmutes:
    a mute the user chose stays. */
namespace SoundPolicy
{
/** True for JACK, and for input and output devices that are both USB audio interfaces (the ALSA
    name of a USB audio device carries the USB audio driver's "USB Audio"). */
bool mayUnmute (const juce::String& typeName, const juce::String& inputDeviceName,
                const juce::String& outputDeviceName);

/** The same, for the device set-up a device manager has open; false when none is open. */
bool mayUnmute (juce::AudioDeviceManager& manager);
} // namespace SoundPolicy

/** The bar across the top of the window while the input is muted: it says why, and its button
    unmutes. It lies over the framework's own note (which only offers the settings dialog) and
    follows the mute value, so both come and go together. */
class MuteBanner : public juce::Component, private juce::Value::Listener
{
public:
    /** `muteValue` is the framework's "mute input" value. */
    explicit MuteBanner (juce::Value muteValue);
    ~MuteBanner() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;

    juce::TextButton& getUnmuteButton() noexcept { return unmute; }

    static juce::String getText();

    /** The framework's note is this high, at the top of the window's content. */
    static constexpr int height = 30;

private:
    void valueChanged (juce::Value&) override;

    juce::Value muted;
    juce::TextButton unmute { "Unmute input" };
};
