/*
 * Checks the table that getFactoryPresets returns, first as plain data and then by its effect on a
 * processor. The data test holds names and pair counts against the two arrays below and asks each
 * named parameter whether it can carry the value given. The loading tests put a preset through the
 * fixture's manager and read the parameters back, as numbers or, for choices, as item text. A
 * parameter that a preset does not list has to land on its default, so what was loaded before must
 * not matter.
 */
#include "presets/FactoryPresets.h"
#include "presets/PresetTestTools.h"
#include "processor/ParameterIds.h"

#include <set>

namespace
{
// The order counts as much as the spelling: a preset's position is the index that load takes, so
// one added in the middle moves those behind it.
const char* const expectedNames[] = { "Gold Standard",  "Think For Yourself", "Riff '65",      "Surf Spring",
                                      "Slapback '62",   "Crimson Tremolo",    "Bayou Shimmer", "Studio Plate",
                                      "Psych '67",      "Runaway Tape",       "Worn 45",       "AM Radio",
                                      "Dotted Eighths", "Ping-Pong Paisley" };
// Runs parallel to expectedNames, so a new preset needs an entry in both. The 0 for Gold Standard
// means that it lists no value and loads as all defaults.
const size_t expectedPairCounts[] = { 0, 7, 7, 6, 7, 8, 7, 9, 16, 8, 7, 9, 10, 18 };
} // namespace

using FactoryPresets = PresetTest;

TEST_F (FactoryPresets, NamesCountsAndValuesAreLegalForTheirParameters)
{
    const auto& presets = getFactoryPresets();
    ASSERT_EQ (presets.size(), std::size (expectedNames));

    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].name);
        EXPECT_STREQ (presets[i].name, expectedNames[i]);
        EXPECT_EQ (presets[i].values.size(), expectedPairCounts[i]);

        std::set<std::string> ids;
        for (const auto& [id, value] : presets[i].values)
        {
            EXPECT_TRUE (ids.insert (id).second) << "duplicate " << id;
            EXPECT_STRNE (id, ParamId::bypass);
            auto* p = processor->apvts.getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            // Inside the range and on its step grid: the value survives a round trip unchanged.
            EXPECT_NEAR (p->convertFrom0to1 (p->convertTo0to1 (value)), value, 1e-4f * std::max (1.0f, value)) << id;
        }
    }
}

TEST_F (FactoryPresets, LoadingSetsNamedValuesAndEveryOtherParameterToItsDefault)
{
    const auto& presets = getFactoryPresets();
    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE (presets[i].name);
        // Starting from other values shows up a parameter that load failed to reset.
        scrambleAllParameters();
        const auto bypassBefore = parameter (ParamId::bypass).getValue();

        manager().load (static_cast<int> (i));

        std::map<juce::String, float> named;
        for (const auto& [id, value] : presets[i].values)
            named[id] = value;

        for (auto* p : manager().params())
        {
            const auto& id = p->getParameterID();
            // The margin grows with the value: a stored 3000 may come back 0.3 off, a stored 0.25
            // just 0.0001. Parameters the preset leaves out are compared exactly.
            if (const auto found = named.find (id); found != named.end())
                EXPECT_NEAR (plain (id), found->second, 1e-4f * std::max (1.0f, std::abs (found->second))) << id;
            else
                EXPECT_EQ (p->getValue(), p->getDefaultValue()) << id;
        }
        EXPECT_EQ (parameter (ParamId::bypass).getValue(), bypassBefore);
        EXPECT_EQ (manager().getCurrentIndex(), static_cast<int> (i));
        EXPECT_TRUE (PresetManagerProbe::currentIsFactory (manager()));
        EXPECT_FALSE (manager().isModified());
    }
}

TEST_F (FactoryPresets, ChoiceIndicesMeanTheIntendedItems)
{
    // A preset stores a choice as a number, so an item put into the middle of a choice list could
    // change the sound while the number stays legal. Comparing the item's text catches that.
    const struct
    {
        const char* preset;
        const char* id;
        const char* item;
    } cases[] = {
        { "Dotted Eighths", ParamId::echoDiv, "1/8D" },
        { "Dotted Eighths", ParamId::echoStereo, "Wide" },
        { "Ping-Pong Paisley", ParamId::tremDiv, "1/16" },
        { "Ping-Pong Paisley", ParamId::echoDiv, "1/4" },
        { "Ping-Pong Paisley", ParamId::echoStereo, "Ping-Pong" },
        { "Crimson Tremolo", ParamId::tremShape, "Square" },
        { "Psych '67", ParamId::fuzzType, "Silicon" },
        { "Studio Plate", ParamId::verbType, "Plate" },
        { "Worn 45", ParamId::filterMode, "High Pass" },
        { "Gold Standard", ParamId::ttRpm, "33 1/3 RPM" },
    };

    for (const auto& c : cases)
    {
        manager().load (manager().indexOf (c.preset, true));
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (c.id));
        ASSERT_NE (choice, nullptr) << c.id;
        EXPECT_EQ (choice->getCurrentChoiceName(), c.item) << c.preset << " " << c.id;
    }
}
