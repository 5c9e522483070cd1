/*
 * Puts a wrapper around device types and their devices so that the inputs reach the audio callback
 * as the current choice routes them. install swaps the manager's types for wrapped ones, each
 * wrapped type wraps the devices it creates, and each wrapped device stands between the inner
 * device and the real callback. All of them share one atomic choice, so a change reaches a device
 * that is already running, from its next block on. The functions at the top turn a choice into
 * menu text, into a stored setting and back, and into channel pointers.
 */
#include "standalone/InputRouting.h"

namespace InputChoices
{
namespace
{
// One choice with the text shown in the menu and the text kept in the settings. The two are
// separate, so the menu wording can change without making stored settings unreadable.
struct Texts
{
    InputChoice choice;
    const char* menu;
    const char* setting;
};

// textsOf uses the choice's numeric value as the row index, so the rows must stay in the order of
// the InputChoice values, and a new choice needs its row here.
constexpr Texts texts[] = {
    { InputChoice::first, "1", "1" },
    { InputChoice::second, "2", "2" },
    { InputChoice::stereo, "1 + 2 (stereo)", "stereo" },
};

const Texts& textsOf (InputChoice choice)
{
    return texts[static_cast<size_t> (choice)];
}
} // namespace

juce::String menuText (InputChoice choice)
{
    return textsOf (choice).menu;
}

juce::String toSetting (InputChoice choice)
{
    return textsOf (choice).setting;
}

// Matches the stored text exactly; an empty or unknown text gives the initial choice.
InputChoice fromSetting (const juce::String& text)
{
    for (const auto& entry : texts)
        if (text == entry.setting)
            return entry.choice;
    return initial;
}

// Only pointers are rearranged, no samples are copied. With two inputs and the second chosen, both
// routed channels point at inputs[1]; with stereo each keeps its own. A single input passes
// straight through whatever the choice, so inputs[1] is never read when it does not exist.
// `routed` needs room for numInputs pointers.
void route (InputChoice choice, const float* const* inputs, int numInputs, const float** routed) noexcept
{
    const auto mono = numInputs >= 2 && choice != InputChoice::stereo;
    for (int channel = 0; channel < numInputs; ++channel)
        routed[channel] = mono ? inputs[choice == InputChoice::second ? 1 : 0] : inputs[channel];
}
} // namespace InputChoices

namespace
{
/** A device of another type whose callback receives the inputs as the choice routes them. Every
    other call goes to the inner device unchanged. */
class RoutedDevice : public juce::AudioIODevice, private juce::AudioIODeviceCallback
{
public:
    // The base class is initialised first, so both names are read from the device before it is
    // moved into `inner`.
    RoutedDevice (std::unique_ptr<juce::AudioIODevice> innerDevice,
                  std::shared_ptr<std::atomic<InputChoice>> choiceToUse)
        : AudioIODevice (innerDevice->getName(), innerDevice->getTypeName()),
          inner (std::move (innerDevice)),
          choice (std::move (choiceToUse))
    {
    }

    // The inner device is destroyed while this object is still whole, because closing it may still
    // call audioDeviceStopped here.
    ~RoutedDevice() override { inner.reset(); }

    juce::AudioIODevice& getInner() noexcept { return *inner; }

    juce::StringArray getOutputChannelNames() override { return inner->getOutputChannelNames(); }
    juce::StringArray getInputChannelNames() override { return inner->getInputChannelNames(); }
    juce::Array<double> getAvailableSampleRates() override { return inner->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return inner->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return inner->getDefaultBufferSize(); }
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double sampleRate,
                       int bufferSize) override
    {
        return inner->open (inputs, outputs, sampleRate, bufferSize);
    }
    void close() override { inner->close(); }
    bool isOpen() override { return inner->isOpen(); }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        // The inner device calls back only between its own start and stop, and never while the
        // target changes: it is set while the device is stopped.
        if (callback == nullptr)
            return;
        inner->stop();
        target = callback;
        // The target has to be in place by now: starting the inner device calls
        // audioDeviceAboutToStart, which forwards to it.
        inner->start (this);
    }

    // The target is kept, so that the inner device's notice of stopping still reaches it.
    void stop() override { inner->stop(); }
    bool isPlaying() override { return inner->isPlaying(); }
    juce::String getLastError() override { return inner->getLastError(); }
    int getCurrentBufferSizeSamples() override { return inner->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override { return inner->getCurrentSampleRate(); }
    int getCurrentBitDepth() override { return inner->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return inner->getActiveOutputChannels(); }
    juce::BigInteger getActiveInputChannels() const override { return inner->getActiveInputChannels(); }
    int getOutputLatencyInSamples() override { return inner->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override { return inner->getInputLatencyInSamples(); }
    bool hasControlPanel() const override { return inner->hasControlPanel(); }
    bool showControlPanel() override { return inner->showControlPanel(); }
    bool setAudioPreprocessingEnabled (bool enabled) override { return inner->setAudioPreprocessingEnabled (enabled); }
    int getXRunCount() const noexcept override { return inner->getXRunCount(); }

private:
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        // The pointer array below has a fixed size, which avoids allocating on the audio thread. A
        // device with more inputs than it holds is passed on unrouted.
        if (numInputs > RoutedDeviceType::maxRoutedInputs)
        {
            target->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
            return;
        }

        const float* routed[RoutedDeviceType::maxRoutedInputs] {};
        // The choice is read once per block, so a block is never routed two ways. Relaxed order is
        // enough because no other data is published along with the value.
        InputChoices::route (choice->load (std::memory_order_relaxed), inputs, numInputs, routed);
        target->audioDeviceIOCallbackWithContext (routed, numInputs, outputs, numOutputs, numSamples, context);
    }

    // The target learns about this device, not the inner one: the device manager compares them.
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { target->audioDeviceAboutToStart (this); }
    void audioDeviceStopped() override { target->audioDeviceStopped(); }
    void audioDeviceError (const juce::String& message) override { target->audioDeviceError (message); }

    std::unique_ptr<juce::AudioIODevice> inner;
    std::shared_ptr<std::atomic<InputChoice>> choice;
    // Not owned, and null until the first start. The callbacks use it unchecked because the inner
    // device is handed this object only in start, after the target is set.
    juce::AudioIODeviceCallback* target = nullptr;
};
} // namespace

//==============================================================================
RoutedDeviceType::RoutedDeviceType (std::unique_ptr<juce::AudioIODeviceType> innerType,
                                    std::shared_ptr<std::atomic<InputChoice>> choiceToUse)
    : AudioIODeviceType (innerType->getTypeName()), inner (std::move (innerType)), choice (std::move (choiceToUse))
{
    // The inner type announces changes to its device list to its listeners, and this wrapper has
    // to hear them. The destructor takes it off again while `inner` still exists.
    inner->addListener (this);
}

RoutedDeviceType::~RoutedDeviceType()
{
    inner->removeListener (this);
}

int RoutedDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // The inner type recognises only its own devices.
    auto* routed = dynamic_cast<RoutedDevice*> (device);
    // A device that is not wrapped, null included, goes to the inner type as it is.
    return inner->getIndexOfDevice (routed != nullptr ? &routed->getInner() : device, asInput);
}

// The caller owns the result, and the wrapper in turn owns the inner device. When the inner type
// cannot create a device the result is null, not an empty wrapper.
juce::AudioIODevice* RoutedDeviceType::createDevice (const juce::String& outputDeviceName,
                                                     const juce::String& inputDeviceName)
{
    std::unique_ptr<juce::AudioIODevice> device (inner->createDevice (outputDeviceName, inputDeviceName));
    return device != nullptr ? new RoutedDevice (std::move (device), choice) : nullptr;
}

// Takes over the given types, which have to be moved in, and leaves the manager with wrapped
// versions of them alone. An empty list leaves it with no types added here.
void RoutedDeviceType::install (juce::AudioDeviceManager& manager, juce::OwnedArray<juce::AudioIODeviceType> types,
                                const std::shared_ptr<std::atomic<InputChoice>>& choice)
{
    // The open device came from one of the types removed below, so it is closed before its type
    // goes.
    manager.closeAudioDevice();

    // A copy of the list: removing the last type must not make the manager create its defaults.
    juce::Array<juce::AudioIODeviceType*> previous;
    for (auto* type : manager.getAvailableDeviceTypes())
        previous.add (type);
    for (auto* type : previous)
        manager.removeAudioDeviceType (type);

    // Taking from the front keeps the types in their given order. removeAndReturn gives up the
    // array's ownership, so the unique_ptr becomes the only owner.
    while (! types.isEmpty())
    {
        auto routed = std::make_unique<RoutedDeviceType> (
            std::unique_ptr<juce::AudioIODeviceType> (types.removeAndReturn (0)), choice);
        // JUCE expects a type to have been scanned before it is asked for its device names, so
        // this is done before the manager gets it.
        routed->scanForDevices();
        manager.addAudioDeviceType (std::move (routed));
    }
}
