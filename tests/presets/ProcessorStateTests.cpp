#include "presets/PresetTestTools.h"
#include "processor/ParameterIds.h"

#include <cstring>
#include <functional>
#include <string_view>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356;

juce::MemoryBlock stateOf (SorvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOf (SorvaneAudioProcessor& processor)
{
    const auto block = stateOf (processor);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock wrap (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

void restore (SorvaneAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** The raw header fields of a state block. */
juce::uint32 headerWord (const juce::MemoryBlock& block, int index)
{
    juce::uint32 word = 0;
    std::memcpy (&word, static_cast<const char*> (block.getData()) + 4 * index, 4);
    return juce::ByteOrder::swapIfBigEndian (word);
}

void setHeaderWord (juce::MemoryBlock& block, int index, juce::uint32 word)
{
    word = juce::ByteOrder::swapIfBigEndian (word);
    std::memcpy (static_cast<char*> (block.getData()) + 4 * index, &word, 4);
}

juce::XmlElement* paramChild (juce::XmlElement& root, const juce::String& id)
{
    return root.getChildByAttribute ("id", id);
}
} // namespace

/** Two processors over the same preset folder: `processor` saves, `other` restores. */
class ProcessorState : public PresetTest
{
protected:
    void SetUp() override
    {
        PresetTest::SetUp();
        other = std::make_unique<SorvaneAudioProcessor>();
    }

    void TearDown() override
    {
        other.reset();
        PresetTest::TearDown();
    }

    static std::map<juce::String, float> valuesOf (SorvaneAudioProcessor& p)
    {
        std::map<juce::String, float> values;
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values[ranged->getParameterID()] = ranged->getValue();
        return values;
    }

    void setOther (const juce::String& id, float plainValue)
    {
        auto* p = other->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    float otherPlain (const juce::String& id) { return other->apvts.getRawParameterValue (id)->load(); }

    std::unique_ptr<SorvaneAudioProcessor> other;
};

TEST_F (ProcessorState, BlockIsTheWrappedParameterTreeWithThePresetIdentity)
{
    juce::MemoryBlock block;
    block.setSize (50000);
    block.fillWith (0x5a);
    processor->getStateInformation (block);

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (headerWord (block, 0), stateMagic);
    EXPECT_EQ (headerWord (block, 1), block.getSize() - 9) << "replaces what the block held";
    EXPECT_EQ (block[block.getSize() - 1], 0);

    const juce::String text (static_cast<const char*> (block.getData()) + 8);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SORVANE dualFilter=\"1\" "
                                  "presetName=\"Gold Standard\" presetUser=\"0\" presetModified=\"0\">"))
        << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 37);
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        auto* child = paramChild (*xml, ranged->getParameterID());
        ASSERT_NE (child, nullptr) << ranged->getParameterID();
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_FLOAT_EQ (static_cast<float> (child->getDoubleAttribute ("value")), plain (ranged->getParameterID()));
    }

    EXPECT_FALSE (processor->apvts.state.hasProperty ("presetName")) << "the attributes go on a copy";
}

TEST_F (ProcessorState, RoundTripRestoresValuesPresetAndModifiedMark)
{
    writeUserFile ("Worn 45", presetText ({ { ParamId::wear, 0.35 } }));
    writeUserFile ("Doomed", presetText ({ { ParamId::tone, -0.5 } }));

    const struct
    {
        const char* what;
        std::function<void()> setUp;
        int index;
        bool factory;
        juce::String name;
        bool modified;
    } cases[] = {
        { "factory, edited",
          [this]
          {
              manager().load (5);
              setPlain (ParamId::echoTime, 777.0f);
          },
          5, true, "Crimson Tremolo", true },
        { "factory, as loaded",
          [this]
          {
              manager().load (9);
              setPlain (ParamId::bypass, 1.0f);
          },
          9, true, "Runaway Tape", false },
        { "user file sharing a factory name", [this] { manager().load (manager().indexOf ("Worn 45", false)); }, 15,
          false, "Worn 45", false },
        { "deleted user preset",
          [this]
          {
              manager().load (manager().indexOf ("Doomed", false));
              manager().markCurrent (-1);
              PresetManagerProbe::currentName (manager()) = "Doomed";
              PresetManagerProbe::forceModified (manager()) = true;
          },
          -1, true, "Doomed", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.setUp();
        ASSERT_EQ (manager().isModified(), c.modified);
        ASSERT_EQ (manager().getCurrentIndex(), c.index);

        other->presetManager.load (2);
        setOther (ParamId::bypass, 0.0f);
        restore (*other, stateOf (*processor));

        auto& restored = other->presetManager;
        EXPECT_EQ (valuesOf (*other), valuesOf (*processor));
        EXPECT_EQ (restored.getCurrentIndex(), c.index);
        EXPECT_EQ (PresetManagerProbe::currentIsFactory (restored), c.factory)
            << "a state names a user preset only while one is current";
        EXPECT_EQ (restored.displayName(), c.name);
        EXPECT_EQ (restored.isModified(), c.modified);
        EXPECT_EQ (PresetManagerProbe::snapshot (restored).size(), 36u);
    }
}

TEST_F (ProcessorState, BadBlocksChangeNothing)
{
    manager().load (7);
    setPlain (ParamId::wear, 0.8f);
    setPlain (ParamId::bypass, 1.0f);
    // Listed only by the next rescan: a restore that went ahead would pick it up.
    PresetManager::userFolder().createDirectory();
    PresetManager::userFolder().getChildFile ("Late.ambrel").replaceWithText (presetText ({}));

    const auto good = stateOf (*other);
    const auto withText = [] (const char* text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (static_cast<int> (stateMagic));
        out.writeInt (static_cast<int> (std::strlen (text)));
        out.write (text, std::strlen (text));
        out.writeByte (0);
        return block;
    };

    auto wrongMagic = good;
    setHeaderWord (wrongMagic, 0, 0x21324357);
    auto zeroLength = good;
    setHeaderWord (zeroLength, 1, 0);
    auto negativeLength = good;
    setHeaderWord (negativeLength, 1, 0xfffffff0);
    juce::MemoryBlock headerOnly (good.getData(), 8);
    juce::MemoryBlock shortBlock (good.getData(), 4);

    const struct
    {
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "four bytes", shortBlock },
        { "header only", headerOnly },
        { "wrong magic", wrongMagic },
        { "zero length", zeroLength },
        { "negative length", negativeLength },
        { "not XML", withText ("SORVANE presetName=x") },
        { "unclosed", withText ("<SORVANE presetName=\"x\"><PARAM id=\"wear\" value=\"0.1\"/>") },
        { "foreign root", withText ("<OTHER><PARAM id=\"wear\" value=\"0.1\"/></OTHER>") },
        { "longer root", withText ("<SORVANEX><PARAM id=\"wear\" value=\"0.1\"/></SORVANEX>") },
        { "processing instruction inside", withText ("<SORVANE><?x?>\"<PARAM id=\"wear\" value=\"0.1\"/></SORVANE>") },
        { "nested too deep", withText (("<SORVANE>" + juce::String::repeatedString ("<a>", 200000)).toRawUTF8()) },
    };

    const auto values = allValues();
    const auto snapshot = PresetManagerProbe::snapshot (manager());
    const auto entries = manager().getEntries().size();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        restore (*processor, c.block);

        EXPECT_EQ (allValues(), values);
        EXPECT_EQ (PresetManagerProbe::snapshot (manager()), snapshot);
        EXPECT_EQ (manager().getEntries().size(), entries);
        EXPECT_EQ (manager().getCurrentIndex(), 7);
        EXPECT_EQ (PresetManagerProbe::currentName (manager()), "Untitled");
        EXPECT_TRUE (PresetManagerProbe::currentIsFactory (manager()));
        EXPECT_FALSE (PresetManagerProbe::forceModified (manager()));
    }

    processor->setStateInformation (nullptr, 1000);
    EXPECT_EQ (allValues(), values);
}

TEST_F (ProcessorState, OverLongLengthAndLowerCaseRootAreRead)
{
    manager().load (8);
    auto block = stateOf (*processor);
    setHeaderWord (block, 1, 0x7ffffff0);
    restore (*other, block);
    EXPECT_EQ (valuesOf (*other), valuesOf (*processor));
    EXPECT_EQ (other->presetManager.getCurrentIndex(), 8);

    auto xml = xmlOf (*processor);
    xml->setTagName ("sorvane");
    paramChild (*xml, ParamId::wear)->setAttribute ("value", 0.65);
    restore (*other, wrap (*xml));
    EXPECT_FLOAT_EQ (otherPlain (ParamId::wear), 0.65f);
    EXPECT_EQ (xmlOf (*other)->getTagName(), "SORVANE") << "the tree keeps its own type";
}

TEST_F (ProcessorState, ParametersTheStateDoesNotListKeepTheirValue)
{
    auto xml = xmlOf (*processor); // defaults: wear 0, fuzz 0.8, tone 0
    xml->removeChildElement (paramChild (*xml, ParamId::wear), true);
    paramChild (*xml, ParamId::fuzz)->setAttribute ("value", "nan");
    paramChild (*xml, ParamId::tone)->removeAttribute ("value");
    paramChild (*xml, ParamId::echoMix)->setAttribute ("value", "1e3833333333"); // overflows the framework's reader
    paramChild (*xml, ParamId::volume)->setAttribute ("value", -6.0);

    setOther (ParamId::wear, 0.6f);
    setOther (ParamId::fuzz, 0.3f);
    setOther (ParamId::tone, 0.5f);
    setOther (ParamId::echoMix, 0.7f);
    restore (*other, wrap (*xml));

    EXPECT_FLOAT_EQ (otherPlain (ParamId::wear), 0.6f);
    EXPECT_FLOAT_EQ (otherPlain (ParamId::fuzz), 0.3f) << "a value that is not a number is not taken";
    EXPECT_EQ (otherPlain (ParamId::tone), 0.0f) << "a listed parameter without a value takes its default";
    EXPECT_FLOAT_EQ (otherPlain (ParamId::echoMix), 0.7f) << "nor is a value that cannot be read safely";
    EXPECT_FLOAT_EQ (otherPlain (ParamId::volume), -6.0f);
    EXPECT_FALSE (other->presetManager.isModified()) << "the restored values are the new reference";
}

TEST_F (ProcessorState, StatesWithoutTheTwoFilterMarkOpenTheUnusedFilter)
{
    const struct
    {
        const char* dualFilter; // nullptr: no mark
        int filterMode;         // < 0: not listed
        float previousMode;
        float lowPass, highPass;
    } cases[] = {
        { nullptr, 1, 0.0f, 20000.0f, 200.0f },  { nullptr, 0, 1.0f, 3000.0f, 20.0f },
        { nullptr, -1, 1.0f, 20000.0f, 200.0f }, { nullptr, -1, 0.0f, 3000.0f, 20.0f },
        { "1", 1, 0.0f, 3000.0f, 200.0f },       { "0", 1, 0.0f, 3000.0f, 200.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "dualFilter " << (c.dualFilter != nullptr ? c.dualFilter : "absent")
                                         << " filterMode " << c.filterMode << " before " << c.previousMode);
        auto xml = xmlOf (*processor);
        xml->removeAttribute ("dualFilter");
        if (c.dualFilter != nullptr)
            xml->setAttribute ("dualFilter", c.dualFilter);
        paramChild (*xml, ParamId::lowPass)->setAttribute ("value", 3000.0);
        paramChild (*xml, ParamId::highPass)->setAttribute ("value", 200.0);
        if (c.filterMode >= 0)
            paramChild (*xml, ParamId::filterMode)->setAttribute ("value", c.filterMode);
        else
            xml->removeChildElement (paramChild (*xml, ParamId::filterMode), true);

        setOther (ParamId::filterMode, c.previousMode);
        restore (*other, wrap (*xml));

        EXPECT_FLOAT_EQ (otherPlain (ParamId::lowPass), c.lowPass);
        EXPECT_FLOAT_EQ (otherPlain (ParamId::highPass), c.highPass);
    }
}

TEST_F (ProcessorState, PresetIdentityIsFoundAgainWithoutLoading)
{
    writeUserFile ("Worn 45", presetText ({}));

    const struct
    {
        const char *name, *user, *modified; // nullptr: attribute absent
        int index;
        juce::String displayName;
        bool isModified;
    } cases[] = {
        { "Worn 45", nullptr, nullptr, 10, "Worn 45", false },
        { "Worn 45", "1", nullptr, 14, "Worn 45", false },
        { "Surf Spring", "0", "1", 3, "Surf Spring", true },
        { "surf spring", "0", "0", -1, "surf spring", true },
        { "Doomed", "1", "0", -1, "Doomed", true },
        { nullptr, nullptr, nullptr, -1, "Untitled", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.name != nullptr ? c.name : "no name"));
        auto xml = xmlOf (*processor);
        for (const auto& [attribute, value] :
             { std::pair { "presetName", c.name }, { "presetUser", c.user }, { "presetModified", c.modified } })
        {
            xml->removeAttribute (attribute);
            if (value != nullptr)
                xml->setAttribute (attribute, value);
        }
        paramChild (*xml, ParamId::wear)->setAttribute ("value", 0.1);

        other->presetManager.load (1);
        restore (*other, wrap (*xml));

        auto& restored = other->presetManager;
        EXPECT_EQ (restored.getCurrentIndex(), c.index);
        EXPECT_EQ (restored.displayName(), c.displayName);
        EXPECT_EQ (restored.isModified(), c.isModified);
        EXPECT_FLOAT_EQ (otherPlain (ParamId::wear), 0.1f) << "the values come from the state, not the preset";
    }
}

TEST_F (ProcessorState, RestoringPutsEveryHostValueBackOnWhatWasSaved)
{
    // A validator's state-restoration check: every parameter at a random normalised value, as a
    // host may send one (0.7 to a switch), then the saved state is restored and every value must be
    // back. A program or a preset file restores its own values the same way; neither touches the
    // start/stop key.
    constexpr int program = 13; // switches on and off, choices away from their first items
    processor->setCurrentProgram (program);
    setPlain (ParamId::bypass, 1.0f);
    const auto saved = stateOf (*processor);
    const auto expected = allValues();
    ASSERT_TRUE (manager().saveUserPreset ("Mine").wasOk());

    const std::pair<const char*, std::function<void()>> restores[] = {
        { "state", [&] { restore (*processor, saved); } },
        { "program", [&] { processor->setCurrentProgram (program); } },
        { "preset file", [&] { manager().load (manager().indexOf ("Mine", false)); } },
    };
    for (const auto& [name, restoreSaved] : restores)
        for (const juce::int64 seed : { 1, 2, 3, 4, 5 })
        {
            juce::Random random (seed);
            for (auto* p : processor->getParameters())
                p->setValueNotifyingHost (random.nextFloat());

            restoreSaved();

            for (const auto& [id, value] : allValues())
            {
                if (id == ParamId::bypass && std::string_view (name) != "state")
                    continue;
                EXPECT_EQ (value, expected.at (id)) << name << ", seed " << seed << ": " << id;
            }
        }
}
