/*
 * Checks which device type and name pairs allow unmuting, and that a banner shows while a shared
 * juce::Value is true and clears it when its button is clicked. The policy cases compare names
 * alone, with no audio hardware opened. The banner case has to pump messages after each change,
 * since JUCE delivers triggered clicks and Value notifications asynchronously.
 */
#include "editor/GuiTestTools.h"
#include "standalone/SoundPolicy.h"

#include <gtest/gtest.h>

// Device names as ALSA describes them to the framework.
TEST (SoundPolicy, UnmutesForJackAndForUsbInterfacesOnBothSidesOnly)
{
    const auto usb = "Scarlett 2i2 USB, USB Audio; Direct hardware device without any conversions";
    // Differs from `usb` in both model and suffix, so pairing the two shows that input and output
    // need not share a name.
    const auto usbFront = "UMC204HD 192k, USB Audio; Front output / input";
    const auto onboard = "HDA Intel PCH, ALC3246 Analog; Front output / input";
    const auto server = "Default ALSA Output (currently PipeWire Media Server)";
    const auto webcam = "C920 Webcam, USB Audio; Direct hardware device without any conversions";

    const struct
    {
        const char* type;
        const char* input;
        const char* output;
        bool unmute;
    } cases[] = {
        { "JACK", "JACK server", "JACK server", true },
        { "ALSA", usb, usb, true },
        { "ALSA", usbFront, usb, true },
        { "ALSA", "", usb, false }, // no input: nothing to unmute for
        { "ALSA", onboard, onboard, false },
        { "ALSA", server, server, false },
        { "ALSA", "Pulseaudio input", "Pulseaudio output", false },
        { "ALSA", webcam, onboard, false }, // a USB microphone beside the laptop's speakers
        { "ALSA", onboard, usb, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SoundPolicy::mayUnmute (c.type, c.input, c.output), c.unmute) << c.input << " -> " << c.output;
}

TEST (SoundPolicy, NoOpenDeviceKeepsTheMute)
{
    // Never initialised, so it has no current device to take a type or names from.
    juce::AudioDeviceManager manager;
    EXPECT_FALSE (SoundPolicy::mayUnmute (manager));
}

TEST (MuteBanner, FollowsTheMuteAndItsButtonUnmutesInOneClick)
{
    juce::Value muted (true);
    juce::Component content;
    content.setSize (940, 620);
    MuteBanner banner (muted);
    // Unlike addAndMakeVisible, addChildComponent leaves visibility alone, so the banner itself
    // must have turned it on from the initial true.
    content.addChildComponent (banner);
    banner.parentSizeChanged();

    EXPECT_TRUE (banner.isVisible());
    EXPECT_EQ (banner.getBounds(), juce::Rectangle<int> (0, 0, 940, MuteBanner::height));

    banner.getUnmuteButton().triggerClick();
    GuiTestTools::pumpMessages();
    EXPECT_FALSE (static_cast<bool> (muted.getValue()));
    EXPECT_FALSE (banner.isVisible());

    muted = true; // ticked again in the settings
    GuiTestTools::pumpMessages();
    EXPECT_TRUE (banner.isVisible());
}
