// The built plugins as a DAW meets them: one table of checks, run on the VST3 and on the LV2 bundle.

#include "hosts/HostedPlugin.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <utility>

using namespace SignalTools;

namespace
{
/** The parameters hosts store in their projects, by ID and name, in the order hosts address them. */
const std::array<std::pair<const char*, const char*>, 37> ambrelParameters { {
    { "fuzzOn", "Fuzz On" },
    { "fuzz", "Fuzz" },
    { "fuzzType", "Fuzz Type" },
    { "fuzzBlend", "Fuzz Blend" },
    { "tremOn", "Tremolo On" },
    { "tremRate", "Tremolo Rate" },
    { "tremDepth", "Tremolo Depth" },
    { "tremShape", "Tremolo Shape" },
    { "echoOn", "Echo On" },
    { "echoTime", "Echo Time" },
    { "echoRepeats", "Echo Repeats" },
    { "echoMix", "Echo Mix" },
    { "verbOn", "Reverb On" },
    { "verbDecay", "Reverb Decay" },
    { "verbMix", "Reverb Mix" },
    { "verbType", "Reverb Type" },
    { "filterMode", "Filter Mode (legacy)" },
    { "lowPass", "Low Pass" },
    { "highPass", "High Pass" },
    { "tone", "Tone" },
    { "wear", "Wear" },
    { "volume", "Volume" },
    { "bypass", "Bypass" },
    { "tremSync", "Tremolo Sync" },
    { "tremDiv", "Tremolo Note" },
    { "echoSync", "Echo Sync" },
    { "echoDiv", "Echo Note" },
    { "echoStereo", "Echo Stereo" },
    { "ttRpm", "Record Speed" },
    { "ttPitch", "Pitch" },
    { "fuzzTone", "Fuzz Tone" },
    { "tremStereo", "Tremolo Stereo" },
    { "verbTone", "Reverb Tone" },
    { "fuzzOctave", "Fuzz Octave" },
    { "tremHarmonic", "Tremolo Harmonic" },
    { "echoHold", "Echo Hold" },
    { "verbPreDelay", "Reverb Pre-Delay" },
} };

const juce::StringArray programNames { "Gold Standard",  "Think For Yourself", "Riff '65",      "Surf Spring",
                                       "Slapback '62",   "Crimson Tremolo",    "Bayou Shimmer", "Studio Plate",
                                       "Psych '67",      "Runaway Tape",       "Worn 45",       "AM Radio",
                                       "Dotted Eighths", "Ping-Pong Paisley" };

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int hostBypassFade = 960; // 20 ms

/** The LV2 host names a parameter by its URI, which ends in the plugin's parameter ID. */
juce::AudioProcessorParameter* lv2ParameterWithId (juce::AudioPluginInstance& instance, const char* id)
{
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
            hosted != nullptr && hosted->getParameterID().fromLastOccurrenceOf (":", false, false) == id)
            return parameter;
    return nullptr;
}

int indexOf (const char* id)
{
    for (size_t i = 0; i < ambrelParameters.size(); ++i)
        if (juce::String (ambrelParameters[i].first) == id)
            return static_cast<int> (i);
    ADD_FAILURE() << "no parameter " << id;
    return 0;
}
} // namespace

class Hosted : public ::testing::TestWithParam<PluginFormat>
{
protected:
    void SetUp() override
    {
        plugin = load();
        ASSERT_NE (plugin, nullptr);
        params = ambrelParametersOf (*plugin);
        ASSERT_EQ (params.size(), ambrelParameters.size());
    }

    std::unique_ptr<juce::AudioPluginInstance> load() const
    {
        return HostedPlugin::load (GetParam(), sampleRate, blockSize);
    }

    /** The plugin's own parameters in the plugin's order, or fewer when some are missing. The VST3
        host lists them by index, followed by the wrapper's bypass and program parameters; the LV2
        host lists parameters by URI, so there they are found by ID. */
    std::vector<juce::AudioProcessorParameter*> ambrelParametersOf (juce::AudioPluginInstance& instance) const
    {
        std::vector<juce::AudioProcessorParameter*> found;
        const auto& all = instance.getParameters();
        for (size_t i = 0; i < ambrelParameters.size(); ++i)
        {
            auto* parameter = GetParam() == PluginFormat::vst3
                                  ? all[static_cast<int> (i)]
                                  : lv2ParameterWithId (instance, ambrelParameters[i].first);
            if (parameter != nullptr)
                found.push_back (parameter);
        }
        return found;
    }

    juce::AudioProcessorParameter& param (const char* id) const { return *params[static_cast<size_t> (indexOf (id))]; }

    /** Sets a parameter to a normalised value and lets the host hand it to the plugin with the next block. */
    static void set (juce::AudioProcessorParameter& parameter, float value)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (value);
        parameter.endChangeGesture();
    }

    /** Feeds `input` in host blocks; those that start in [bypassStart, bypassEnd) go through the
        host's bypass, which the host also shows on its bypass parameter. */
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input,
                                            int bypassStart = 0, int bypassEnd = 0)
    {
        auto output = input;
        forEachBlock (output, blockSize,
                      [&] (juce::AudioBuffer<float>& block, int start)
                      {
                          juce::MidiBuffer midi;
                          const bool bypassed = start >= bypassStart && start < bypassEnd;
                          instance.getBypassParameter()->setValue (bypassed ? 1.0f : 0.0f);
                          if (bypassed)
                              instance.processBlockBypassed (block, midi);
                          else
                              instance.processBlock (block, midi);
                      });
        return output;
    }

    /** Lets host and plugin trade what changed, as a running DAW does: one block of silence (the
        LV2 host and plugin exchange values only while running) and a turn of the message loop
        (where the VST3 plugin reports its values). */
    static void settle (juce::AudioPluginInstance& instance)
    {
        render (instance, noise (blockSize, 2, 0.0f));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** Starts the instance again from a cleared chain with its ramps at rest, as a host does
        after stopping audio; the LV2 host builds a new instance from the state. */
    static void restart (juce::AudioPluginInstance& instance)
    {
        instance.releaseResources();
        instance.prepareToPlay (sampleRate, blockSize);
    }

    /** The factory preset a host program names: the VST3 programs by the plugin's names, the LV2
        presets by labels that carry the factory position first ("01 Gold Standard"). */
    static juce::String factoryNameOf (juce::AudioPluginInstance& instance, int program)
    {
        const auto name = instance.getProgramName (program);
        if (GetParam() == PluginFormat::vst3)
            return name;

        const auto position = name.upToFirstOccurrenceOf (" ", false, false);
        const auto factoryName = name.fromFirstOccurrenceOf (" ", false, false);
        EXPECT_EQ (position, juce::String (programNames.indexOf (factoryName) + 1).paddedLeft ('0', 2)) << name;
        return factoryName;
    }

    /** Host programs are listed by name: the VST3 list in the plugin's order, the LV2 host's in
        the order of the LV2 library's own list. */
    static int programNamed (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (int i = 0; i < instance.getNumPrograms(); ++i)
            if (factoryNameOf (instance, i) == name)
                return i;
        ADD_FAILURE() << "no program " << name;
        return 0;
    }

    static std::vector<float> valuesOf (const std::vector<juce::AudioProcessorParameter*>& parameters)
    {
        std::vector<float> values;
        for (auto* parameter : parameters)
            values.push_back (parameter->getValue());
        return values;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::vector<juce::AudioProcessorParameter*> params;
};

TEST_P (Hosted, ShowsTheThirtySevenParametersByName)
{
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_EQ (params[i]->getName (100), ambrelParameters[i].second) << ambrelParameters[i].first;

    // Beyond them only what the format adds: the host's bypass, and for VST3 the program list.
    const auto extra = GetParam() == PluginFormat::vst3 ? 2 : 1;
    EXPECT_EQ (plugin->getParameters().size(), static_cast<int> (params.size()) + extra);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (std::count (params.begin(), params.end(), plugin->getBypassParameter()), 0)
        << "the start/stop key is not the host's bypass";
}

TEST_P (Hosted, ReportedLatencyIsTheDelayOfTheSound)
{
    // With the fuzz and the reverb off, the chain is the oversampler's round trip, whose linear-phase
    // filters put a click's peak exactly at the latency.
    set (param ("fuzzOn"), 0.0f);
    set (param ("verbOn"), 0.0f);
    const auto output = render (*plugin, impulse (4096, 2, 1000));

    const auto latency = plugin->getLatencySamples();
    EXPECT_GT (latency, 0);
    EXPECT_EQ (peakIndex (output, 0) - 1000, latency);
}

TEST_P (Hosted, HostBypassIsTheInputDelayedByTheLatency)
{
    const auto input = noise (40 * blockSize);
    const auto switchAt = 10 * blockSize;
    const auto output = render (*plugin, input, switchAt, input.getNumSamples());

    const auto latency = plugin->getLatencySamples();
    for (int c = 0; c < 2; ++c)
        for (int s = switchAt + hostBypassFade; s < input.getNumSamples(); ++s)
            ASSERT_EQ (output.getSample (c, s), input.getSample (c, s - latency)) << "sample " << s;
}

TEST_P (Hosted, HostBypassSwitchesBothWaysWithoutAStep)
{
    // The chain is the input 12 dB down, in time with the dry line.
    set (param ("fuzzOn"), 0.0f);
    set (param ("verbOn"), 0.0f);
    set (param ("volume"), 1.0f / 3.0f); // −12 dB on −24 … +12 dB
    const auto input = sine (100.0, sampleRate, 96000, 2, 0.8f);
    const auto bypassStart = 40 * blockSize, bypassEnd = 120 * blockSize;
    const auto output = render (*plugin, input, bypassStart, bypassEnd);

    const auto natural = largestStep (input, 0);
    for (const auto switchAt : { bypassStart, bypassEnd })
        EXPECT_LT (largestStep (output, 0, switchAt - 100, 2400), 1.1f * natural) << "switch at " << switchAt;
}

TEST_P (Hosted, StateRestoredInAFreshInstanceGivesTheSameSound)
{
    // Echo, reverb and a worn record at 45 rpm; no germanium fuzz, whose hiss is seeded at random.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> { { "fuzzOn", 0.0f },
                                                                                          { "echoOn", 1.0f },
                                                                                          { "echoRepeats", 0.6f },
                                                                                          { "verbMix", 0.5f },
                                                                                          { "verbType", 1.0f },
                                                                                          { "wear", 0.3f },
                                                                                          { "ttRpm", 0.5f },
                                                                                          { "tone", 0.7f } })
        set (param (id), value);
    settle (*plugin);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    auto restored = load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    settle (*restored);

    const auto savedXml = HostedPlugin::pluginState (*plugin);
    const auto restoredXml = HostedPlugin::pluginState (*restored);
    ASSERT_TRUE (savedXml != nullptr && restoredXml != nullptr);
    EXPECT_TRUE (restoredXml->isEquivalentTo (savedXml.get(), false));

    // Both start from a cleared chain, so every sample must agree.
    const auto input = noise (48000);
    restart (*plugin);
    restart (*restored);
    const auto original = render (*plugin, input);
    const auto again = render (*restored, input);
    EXPECT_GT (rms (original, 0), 0.05);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < input.getNumSamples(); ++s)
            ASSERT_EQ (again.getSample (c, s), original.getSample (c, s)) << "channel " << c << ", sample " << s;
}

TEST_P (Hosted, ProgramsAreTheFactoryPresetsByIndex)
{
    ASSERT_EQ (plugin->getNumPrograms(), programNames.size());
    if (GetParam() == PluginFormat::vst3)
    {
        for (int i = 0; i < programNames.size(); ++i)
            EXPECT_EQ (plugin->getProgramName (i), programNames[i]);
    }

    // The plugin's own state names the preset it loaded.
    juce::StringArray loaded;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
    {
        plugin->setCurrentProgram (i);
        settle (*plugin);
        EXPECT_EQ (plugin->getCurrentProgram(), i);
        const auto state = HostedPlugin::pluginState (*plugin);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getStringAttribute ("presetName"), factoryNameOf (*plugin, i));
        EXPECT_FALSE (state->getBoolAttribute ("presetModified")) << plugin->getProgramName (i);
        loaded.add (state->getStringAttribute ("presetName"));
    }

    loaded.sort (false);
    auto expected = programNames;
    expected.sort (false);
    EXPECT_EQ (loaded, expected);
}

TEST_P (Hosted, RestoringPutsEveryValueBack)
{
    // A validator's state-restoration check: every parameter at a random normalised value, then
    // the saved state is restored, and every value must come back within 0.1. A VST3 host may send
    // 0.7 to a switch; an LV2 host sends a switch or a choice one of its steps (the framework's LV2
    // wrapper puts any other value on the nearest step as it arrives, without telling the host).
    plugin->setCurrentProgram (programNamed (*plugin, "Ping-Pong Paisley"));
    settle (*plugin);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto restoreSaved = [&]
    {
        plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        settle (*plugin);
    };

    // The framework's VST3 host takes values the plugin changed by itself (the program) only from
    // a restore, so the reference is read after one.
    restoreSaved();
    const auto saved = valuesOf (params);

    for (const juce::int64 seed : { 1, 2, 3, 4 })
    {
        juce::Random random (seed);
        for (auto* parameter : params)
        {
            auto value = random.nextFloat();
            if (GetParam() == PluginFormat::lv2 && parameter->isDiscrete())
            {
                const auto gaps = static_cast<float> (parameter->getNumSteps() - 1);
                value = std::round (value * gaps) / gaps;
            }
            set (*parameter, value);
        }
        settle (*plugin);

        restoreSaved();

        for (size_t i = 0; i < params.size(); ++i)
            EXPECT_NEAR (params[i]->getValue(), saved[i], 0.1f) << "seed " << seed << ": " << ambrelParameters[i].first;
    }
}

TEST_P (Hosted, StoppingProcessingEndsTheTails)
{
    set (param ("fuzzOn"), 0.0f);
    set (param ("echoOn"), 1.0f);
    set (param ("echoRepeats"), 0.9f);
    set (param ("verbDecay"), 1.0f);
    set (param ("verbMix"), 0.8f);
    render (*plugin, noise (24000));

    if (! HostedPlugin::stopAndRestartProcessing (*plugin))
        GTEST_SKIP() << "the framework's LV2 wrapper gives a host no way to reset the plugin";

    const auto after = render (*plugin, noise (48000, 2, 0.0f));
    EXPECT_EQ (peak (after, 0), 0.0f);
    EXPECT_EQ (peak (after, 1), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Formats, Hosted, ::testing::Values (PluginFormat::vst3, PluginFormat::lv2),
                          [] (const auto& test) { return std::string (HostedPlugin::name (test.param)); });

TEST (HostedLv2, ScalePointsCarryThePlainValueOfTheirLabel)
{
    // A host that offers the labels of a switch or a choice sends the value the description gives
    // each label. It must select the item of that name: the plugin's own text for each step (read
    // through the VST3 bundle, which asks the plugin) is the label the LV2 description puts there.
    const auto lv2 = HostedPlugin::load (PluginFormat::lv2, sampleRate, blockSize);
    const auto vst3 = HostedPlugin::load (PluginFormat::vst3, sampleRate, blockSize);
    ASSERT_TRUE (lv2 != nullptr && vst3 != nullptr);

    int checked = 0;
    for (auto* reference : vst3->getParameters())
    {
        const auto index = reference->getParameterIndex();
        if (index >= static_cast<int> (ambrelParameters.size()) || ! reference->isDiscrete())
            continue;

        auto* described = lv2ParameterWithId (*lv2, ambrelParameters[static_cast<size_t> (index)].first);
        ASSERT_NE (described, nullptr) << ambrelParameters[static_cast<size_t> (index)].first;

        const auto steps = reference->getNumSteps();
        for (int step = 0; step < steps; ++step)
        {
            const auto value = static_cast<float> (step) / static_cast<float> (steps - 1);
            const auto text = reference->getText (value, 100);
            EXPECT_NEAR (described->getValueForText (text), value, 1e-6f) << reference->getName (100) << ": " << text;
            EXPECT_EQ (described->getText (value, 100), text) << reference->getName (100);
            ++checked;
        }
    }
    EXPECT_EQ (checked, 11 * 2 + 4 * 2 + 2 * 3 + 2 * 13) << "every step of the 11 switches and 8 choices";
}
