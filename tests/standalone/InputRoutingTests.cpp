#include "standalone/FakeDevices.h"
#include "standalone/InputRouting.h"

#include <gtest/gtest.h>

namespace
{
constexpr float firstInput = 0.25f, secondInput = -0.5f;

/** Keeps the first sample of each input the device manager hands on. */
struct InputRecorder : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        seen.clear();
        for (int channel = 0; channel < numInputs; ++channel)
            seen.push_back (inputs[channel][0]);
        for (int channel = 0; channel < numOutputs; ++channel)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startedWith = device; }
    void audioDeviceStopped() override {}

    std::vector<float> seen;
    juce::AudioIODevice* startedWith = nullptr;
};

/** A device manager whose only type, a sound card, is routed by the app's input choice. */
struct RoutedManager
{
    RoutedManager()
    {
        juce::OwnedArray<juce::AudioIODeviceType> types;
        types.add (new FakeDeviceType ("ALSA", "card", card));
        RoutedDeviceType::install (manager, std::move (types), choice);

        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "card");
        setup.setAttribute ("audioInputDeviceName", "card");
        manager.initialise (2, 2, &setup, false);
        manager.addAudioCallback (&recorder);
    }

    ~RoutedManager() { manager.removeAudioCallback (&recorder); }

    /** The inputs the callback sees for one block in which the device's inputs hold `inputs`. */
    std::vector<float> run (std::vector<const float*> inputs)
    {
        float left[4] {}, right[4] {};
        dynamic_cast<FakeDevice&> (*card.devices.front()).runCallback (std::move (inputs), { left, right }, 4);
        return recorder.seen;
    }

    FakeServer card;
    std::shared_ptr<std::atomic<InputChoice>> choice =
        std::make_shared<std::atomic<InputChoice>> (InputChoices::initial);
    juce::AudioDeviceManager manager;
    InputRecorder recorder;
};
} // namespace

TEST (InputRouting, MonoChoicesFeedTheirInputToBothSides)
{
    const float first[1] { firstInput }, second[1] { secondInput };
    const struct
    {
        InputChoice choice;
        std::vector<const float*> device;
        std::vector<const float*> chain;
    } cases[] = {
        { InputChoice::first, { first, second }, { first, first } },
        { InputChoice::second, { first, second }, { second, second } },
        { InputChoice::stereo, { first, second }, { first, second } },
        // One input: the framework's player copies it to both sides by itself.
        { InputChoice::second, { first }, { first } },
        { InputChoice::first, {}, {} },
    };

    for (const auto& c : cases)
    {
        std::vector<const float*> routed (c.device.size(), nullptr);
        InputChoices::route (c.choice, c.device.data(), static_cast<int> (c.device.size()), routed.data());
        EXPECT_EQ (routed, c.chain) << InputChoices::menuText (c.choice);
    }
}

TEST (InputRouting, ChoiceIsStoredAsTextAndAnythingElseReadsAsTheFirstInput)
{
    for (auto choice : { InputChoice::first, InputChoice::second, InputChoice::stereo })
        EXPECT_EQ (InputChoices::fromSetting (InputChoices::toSetting (choice)), choice);

    EXPECT_EQ (InputChoices::toSetting (InputChoice::stereo), "stereo");
    for (const auto* text : { "", "3", "Stereo", "1 + 2" })
        EXPECT_EQ (InputChoices::fromSetting (text), InputChoice::first) << text;
}

// The choice works on a device the manager opened, follows a change while the device runs, and the
// manager sees the routed device as the device of its type, as the settings dialog needs it.
TEST (InputRouting, RoutedDeviceHandsTheChosenInputToTheDeviceManagersCallbacks)
{
    RoutedManager routed;
    auto* device = routed.manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (device->isOpen());
    EXPECT_EQ (device->getTypeName(), "ALSA");
    EXPECT_EQ (routed.manager.getCurrentDeviceTypeObject()->getIndexOfDevice (device, false), 0);
    EXPECT_EQ (routed.recorder.startedWith, device);

    const float first[4] { firstInput }, second[4] { secondInput };
    EXPECT_EQ (routed.run ({ first, second }), (std::vector<float> { firstInput, firstInput }));

    routed.choice->store (InputChoice::second);
    EXPECT_EQ (routed.run ({ first, second }), (std::vector<float> { secondInput, secondInput }));

    routed.choice->store (InputChoice::stereo);
    EXPECT_EQ (routed.run ({ first, second }), (std::vector<float> { firstInput, secondInput }));
}
