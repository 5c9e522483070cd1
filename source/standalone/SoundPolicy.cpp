/*
 * Decides from a device's type and names whether input may start unmuted, and shows a banner while
 * it is muted. The decision only returns an answer and leaves the mute value to its caller. The
 * banner shares that value with its owner: its button writes false, and the listener then hides
 * the banner, as it does when the value changes elsewhere.
 */
#include "standalone/SoundPolicy.h"

#include "standalone/JackConnection.h"

namespace SoundPolicy
{
bool mayUnmute (const juce::String& typeName, const juce::String& inputDeviceName, const juce::String& outputDeviceName)
{
    if (typeName == JackConnection::typeName)
        return true;

    // The USB audio driver names every device it makes "USB Audio"; the computer's own chip, a
    // sound server's device and a USB microphone beside the built-in speakers all fail this.
    const auto isUsbInterface = [] (const juce::String& name) { return name.contains ("USB Audio"); };
    // Both names must match, so a set-up with an empty input or output name is refused.
    return isUsbInterface (inputDeviceName) && isUsbInterface (outputDeviceName);
}

bool mayUnmute (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr || ! device->isOpen())
        return false;

    const auto setup = manager.getAudioDeviceSetup();
    return mayUnmute (device->getTypeName(), setup.inputDeviceName, setup.outputDeviceName);
}
} // namespace SoundPolicy

//==============================================================================
namespace
{
namespace BannerColours
{
const juce::Colour fill { 0xfffaf0c8 };
const juce::Colour rule { 0xffb8860b };
const juce::Colour text { 0xff2a1a00 };
} // namespace BannerColours
} // namespace

// Copying a juce::Value keeps it tied to the same source, so writing to the member changes the
// caller's value too.
MuteBanner::MuteBanner (juce::Value muteValue) : muted (muteValue)
{
    setOpaque (true);
    setTitle (getText());
    unmute.onClick = [this] { muted.setValue (false); };
    addAndMakeVisible (unmute);
    muted.addListener (this);
    // Listeners hear only of later changes, so the starting visibility is set by hand.
    valueChanged (muted);
}

MuteBanner::~MuteBanner()
{
    muted.removeListener (this);
}

juce::String MuteBanner::getText()
{
    return "Input muted, so that speakers cannot feed back into a microphone";
}

void MuteBanner::valueChanged (juce::Value&)
{
    setVisible (static_cast<bool> (muted.getValue()));
}

void MuteBanner::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    g.setColour (BannerColours::rule);
    // Cutting the rule's row off first leaves the rest for the fill; together they cover the whole
    // bounds, as an opaque component must.
    g.fillRect (area.removeFromBottom (1));
    g.setColour (BannerColours::fill);
    g.fillRect (area);

    g.setColour (BannerColours::text);
    g.setFont (juce::Font (14.0f));
    // The text ends 126 from the right edge and the button starts at 114, so 12 stay free between
    // them.
    g.drawFittedText (getText(), area.reduced (8, 0).withTrimmedRight (unmute.getWidth() + 8),
                      juce::Justification::centredLeft, 1);
}

void MuteBanner::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds().removeFromTop (height));
}

void MuteBanner::resized()
{
    constexpr int buttonWidth = 110, margin = 4;
    // At the banner's height of 30, the margin leaves a button 22 high.
    unmute.setBounds (getLocalBounds().reduced (margin).removeFromRight (buttonWidth));
}
