#include "hosts/HostedPlugin.h"

#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
/** The format manager lives between the test main's framework start and shutdown: a global test
    environment is set up and torn down inside the test run. */
class Formats : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Link the bundle before the LV2 format loads every plugin it finds under ~/.lv2.
        const auto lv2Folder = juce::File ("~/.lv2");
        lv2Folder.createDirectory();
        const auto link = lv2Folder.getChildFile ("Ambrel.lv2");
        ASSERT_TRUE (juce::File (AMBREL_LV2_BUNDLE).createSymbolicLink (link, true)) << link.getFullPathName();

        manager = std::make_unique<juce::AudioPluginFormatManager>();
        manager->addFormat (new juce::VST3PluginFormat());
        manager->addFormat (new juce::LV2PluginFormat());
    }

    void TearDown() override { manager.reset(); }

    static inline std::unique_ptr<juce::AudioPluginFormatManager> manager;
};

[[maybe_unused]] auto* const formats = ::testing::AddGlobalTestEnvironment (new Formats);

juce::AudioPluginFormat* formatNamed (const juce::String& name)
{
    for (auto* format : Formats::manager->getFormats())
        if (format->getName() == name)
            return format;
    return nullptr;
}

/** What the host looks for: the VST3 bundle folder, or the LV2 plugin's URI. */
juce::String identifier (PluginFormat format)
{
    if (format == PluginFormat::lv2)
        return AMBREL_LV2_URI;

    // The binary sits in <bundle>/Contents/<architecture>/.
    return juce::File (AMBREL_VST3_BINARY)
        .getParentDirectory()
        .getParentDirectory()
        .getParentDirectory()
        .getFullPathName();
}
} // namespace

namespace HostedPlugin
{
const char* name (PluginFormat format)
{
    return format == PluginFormat::vst3 ? "VST3" : "LV2";
}

std::unique_ptr<juce::AudioPluginInstance> load (PluginFormat format, double sampleRate, int blockSize)
{
    auto* pluginFormat = formatNamed (name (format));
    if (pluginFormat == nullptr)
    {
        ADD_FAILURE() << "no " << name (format) << " format";
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, identifier (format));
    if (found.isEmpty())
    {
        ADD_FAILURE() << name (format) << ": nothing found at " << identifier (format);
        return {};
    }

    juce::String error;
    auto instance = Formats::manager->createPluginInstance (*found[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        ADD_FAILURE() << name (format) << ": " << error;
        return {};
    }

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    if (! instance->setBusesLayout (stereo))
        ADD_FAILURE() << name (format) << ": stereo in and out refused";

    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState, block;
    instance.getStateInformation (hostState);

    // The VST3 host wraps the component's state (the plugin's block first) in XML of its own; the
    // LV2 plugin stores its block as a string property of the state the host saves as Turtle.
    if (const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        block.fromBase64Encoding (wrapper->getChildElementAllSubText ("IComponent", {}));
    else
        block.fromBase64Encoding (hostState.toString()
                                      .fromFirstOccurrenceOf ("StateString> \"", false, false)
                                      .upToFirstOccurrenceOf ("\"", false, false));

    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

bool stopAndRestartProcessing (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            const Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor (client.getIComponentPtr());
            if (processor == nullptr)
                return;

            processor->setProcessing (false);
            processor->setProcessing (true);
            done = true;
        }

        bool done = false;
    };

    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.done;
}
} // namespace HostedPlugin
