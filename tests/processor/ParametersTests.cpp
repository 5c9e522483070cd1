/*
 * Pins down what hosts, saved states and users see of the parameters: IDs and their order, names,
 * ranges, defaults, and the text shown and typed for a value. The fixture builds a whole
 * processor, so the parameters are tested as the plugin really registers them. Its helpers take
 * and return plain values and convert to and from the 0 … 1 form that the JUCE parameter calls
 * use. The migration of the old filter mode works on a bare map of values and needs no processor.
 */
#include "processor/ParameterIds.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// GoogleTest makes a new fixture object for each test, so each one starts with a fresh processor
// at its default values.
struct Fixture : ::testing::Test
{
    SorvaneAudioProcessor processor;

    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The text a host would show for a plain value. getText expects the 0 … 1 form, hence the
    // conversion; 64 is the longest text allowed.
    juce::String text (const juce::String& id, float plainValue)
    {
        auto& p = parameter (id);
        return p.getText (p.convertTo0to1 (plainValue), 64);
    }

    // The other direction: typed text becomes a 0 … 1 value and then a plain one, so what comes
    // out has passed through the range as a host's edit would.
    float fromText (const juce::String& id, const juce::String& typed)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValueForText (typed));
    }
};
} // namespace

TEST_F (Fixture, LayoutHasThirtySevenParametersInHostOrder)
{
    // Literal texts on purpose: these are the IDs hosts and saved states know, which never change.
    const juce::StringArray expected {
        "fuzzOn",     "fuzz",       "fuzzType",     "fuzzBlend",  "tremOn",      "tremRate",  "tremDepth", "tremShape",
        "echoOn",     "echoTime",   "echoRepeats",  "echoMix",    "verbOn",      "verbDecay", "verbMix",   "verbType",
        "filterMode", "lowPass",    "highPass",     "tone",       "wear",        "volume",    "bypass",    "tremSync",
        "tremDiv",    "echoSync",   "echoDiv",      "echoStereo", "ttRpm",       "ttPitch",   "fuzzTone",  "tremStereo",
        "verbTone",   "fuzzOctave", "tremHarmonic", "echoHold",   "verbPreDelay"
    };

    const auto& params = processor.getParameters();
    // The sizes must match before the loop, as both lists and ParamId::all are read by the same
    // index.
    ASSERT_EQ (params.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        // The host's list holds base class pointers, which do not offer the ID; the cast reaches
        // it.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected[i]);
        // JUCE uses the hint to order parameters for Audio Unit hosts, so a changed one could move
        // parameters there.
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_EQ (juce::String (ParamId::all[static_cast<size_t> (i)]), expected[i])
            << "the constants follow the layout";
    }
}

TEST_F (Fixture, DefaultsNamesAndRanges)
{
    struct Case
    {
        const char* id;
        const char* name;
        // In plain units, not 0 … 1. For switches and choices the maximum is the last index, so
        // the 13 note lengths run from 0 to 12.
        float defaultValue, min, max;
        const char* label;
    };
    const Case cases[] = {
        { ParamId::fuzzOn, "Fuzz On", 1, 0, 1, "" },
        { ParamId::fuzz, "Fuzz", 0.8f, 0, 1, "%" },
        { ParamId::fuzzType, "Fuzz Type", 0, 0, 1, "" },
        { ParamId::fuzzBlend, "Fuzz Blend", 1, 0, 1, "%" },
        { ParamId::tremOn, "Tremolo On", 0, 0, 1, "" },
        { ParamId::tremRate, "Tremolo Rate", 4.5f, 0.5f, 12, "Hz" },
        { ParamId::tremDepth, "Tremolo Depth", 0.6f, 0, 1, "%" },
        { ParamId::tremShape, "Tremolo Shape", 0, 0, 1, "" },
        { ParamId::echoOn, "Echo On", 0, 0, 1, "" },
        { ParamId::echoTime, "Echo Time", 320, 40, 1000, "ms" },
        { ParamId::echoRepeats, "Echo Repeats", 0.35f, 0, 1, "%" },
        { ParamId::echoMix, "Echo Mix", 0.35f, 0, 1, "%" },
        { ParamId::verbOn, "Reverb On", 1, 0, 1, "" },
        { ParamId::verbDecay, "Reverb Decay", 0.45f, 0, 1, "%" },
        { ParamId::verbMix, "Reverb Mix", 0.22f, 0, 1, "%" },
        { ParamId::verbType, "Reverb Type", 0, 0, 1, "" },
        { ParamId::filterMode, "Filter Mode (legacy)", 0, 0, 1, "" },
        { ParamId::lowPass, "Low Pass", 20000, 400, 20000, "Hz" },
        { ParamId::highPass, "High Pass", 20, 20, 1500, "Hz" },
        { ParamId::tone, "Tone", 0, -1, 1, "" },
        { ParamId::wear, "Wear", 0, 0, 1, "%" },
        { ParamId::volume, "Volume", 0, -24, 12, "dB" },
        { ParamId::bypass, "Bypass", 0, 0, 1, "" },
        { ParamId::tremSync, "Tremolo Sync", 0, 0, 1, "" },
        { ParamId::tremDiv, "Tremolo Note", 5, 0, 12, "" },
        { ParamId::echoSync, "Echo Sync", 0, 0, 1, "" },
        { ParamId::echoDiv, "Echo Note", 7, 0, 12, "" },
        { ParamId::echoStereo, "Echo Stereo", 0, 0, 2, "" },
        { ParamId::ttRpm, "Record Speed", 0, 0, 2, "" },
        { ParamId::ttPitch, "Pitch", 0, -8, 8, "%" },
        { ParamId::fuzzTone, "Fuzz Tone", 0.5f, 0, 1, "" },
        { ParamId::tremStereo, "Tremolo Stereo", 0, 0, 1, "%" },
        { ParamId::verbTone, "Reverb Tone", 0.5f, 0, 1, "" },
        { ParamId::fuzzOctave, "Fuzz Octave", 0, 0, 1, "" },
        { ParamId::tremHarmonic, "Tremolo Harmonic", 0, 0, 1, "" },
        { ParamId::echoHold, "Echo Hold", 0, 0, 1, "" },
        { ParamId::verbPreDelay, "Reverb Pre-Delay", 0, 0, 1, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = parameter (c.id);
        EXPECT_EQ (p.getName (64), c.name);
        EXPECT_EQ (p.getLabel(), c.label);
        // The raw value is already plain, whereas getDefaultValue() below is 0 … 1 and has to be
        // converted. The first is what a new processor starts with, the second what a reset by the
        // host returns to.
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (c.id)->load(), c.defaultValue);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), c.defaultValue);
        EXPECT_FLOAT_EQ (p.getNormalisableRange().start, c.min);
        EXPECT_FLOAT_EQ (p.getNormalisableRange().end, c.max);
    }
}

TEST_F (Fixture, SkewedRangesCentreOnTheirStatedValues)
{
    // The value at the middle of the control. For three of them it is the geometric mean of the
    // ends, so equal travel means equal ratios: sqrt (0.5 * 12) is about 2.45 Hz, and the two
    // filters centre near 2828 and 173 Hz. Echo time is set to 250 ms instead, where its geometric
    // mean would be 200.
    const std::pair<const char*, float> centres[] = { { ParamId::tremRate, std::sqrt (6.0f) },
                                                      { ParamId::echoTime, 250.0f },
                                                      { ParamId::lowPass, std::sqrt (400.0f * 20000.0f) },
                                                      { ParamId::highPass, std::sqrt (20.0f * 1500.0f) } };
    for (const auto& [id, centre] : centres)
    {
        const auto& range = parameter (id).getNormalisableRange();
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), centre, centre * 0.002f) << id;
    }
    EXPECT_FLOAT_EQ (parameter (ParamId::echoTime).getNormalisableRange().interval, 1.0f);
    // Finer than the display, which shows one decimal: 0.04 is a valid setting that reads "0.0%".
    EXPECT_FLOAT_EQ (parameter (ParamId::ttPitch).getNormalisableRange().interval, 0.01f);
}

TEST_F (Fixture, ChoiceItemsAndNoteTable)
{
    auto* tremDiv = dynamic_cast<juce::AudioParameterChoice*> (&parameter (ParamId::tremDiv));
    ASSERT_NE (tremDiv, nullptr);
    // A choice parameter's value is the index into this list, so moving an item would change the
    // note that a stored index means.
    const juce::StringArray notes { "1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8", "1/4T",
                                    "1/8D", "1/4",   "1/2T", "1/4D", "1/2",   "1/1" };
    EXPECT_EQ (tremDiv->choices, notes);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (&parameter (ParamId::ttRpm))->choices,
               juce::StringArray ({ "33 1/3 RPM", "45 RPM", "78 RPM" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (&parameter (ParamId::echoStereo))->choices,
               juce::StringArray ({ "Classic", "Wide", "Ping-Pong" }));

    // In quarter notes, from short to long. A triplet is 2/3 of its note, so 1/8T is 0.5 * 2/3 =
    // 1/3, and a dotted note is 1.5 times, so 1/8D is 0.75. That order puts 1/8T (0.333) before
    // 1/16D (0.375).
    const double lengths[] = { 0.125, 1.0 / 6, 0.25, 1.0 / 3, 0.375, 0.5, 2.0 / 3, 0.75, 1, 4.0 / 3, 1.5, 2, 4 };
    for (int i = 0; i < NoteDiv::count; ++i)
    {
        // The table and the choice list are matched by index: a text out of step would show one
        // note and play another.
        EXPECT_EQ (juce::String (NoteDiv::table()[static_cast<size_t> (i)].text), notes[i]);
        EXPECT_DOUBLE_EQ (NoteDiv::table()[static_cast<size_t> (i)].quarterNotes, lengths[i]);
    }
}

TEST_F (Fixture, ValueToText)
{
    // Halves round to the even number: 12.5 shows as 12% and 13.5 as 14%. Fuzz tone is centred on
    // 0.5, so 0.3 is (0.3 - 0.5) * 2 = -0.4, "Dark 40%", while tone runs from -1 to 1 and needs no
    // such step. Frequencies change to kHz at 1000, with two decimals below 10 kHz and one from
    // there on. A pitch that rounds to zero loses its sign, so -0.04 never reads "-0.0%".
    const std::tuple<const char*, float, const char*> cases[] = {
        { ParamId::echoRepeats, 0.35f, "35%" },     { ParamId::fuzz, 0.125f, "12%" },
        { ParamId::fuzz, 0.135f, "14%" },           { ParamId::fuzzTone, 0.5f, "Flat" },
        { ParamId::fuzzTone, 0.3f, "Dark 40%" },    { ParamId::fuzzTone, 0.8f, "Bright 60%" },
        { ParamId::tone, -0.25f, "Dark 25%" },      { ParamId::tone, 0.0f, "Flat" },
        { ParamId::tone, 1.0f, "Bright 100%" },     { ParamId::tremRate, 4.5f, "4.5 Hz" },
        { ParamId::echoTime, 320.0f, "320 ms" },    { ParamId::lowPass, 999.0f, "999 Hz" },
        { ParamId::lowPass, 1000.0f, "1.00 kHz" },  { ParamId::lowPass, 2828.0f, "2.83 kHz" },
        { ParamId::lowPass, 10000.0f, "10.0 kHz" }, { ParamId::lowPass, 20000.0f, "20.0 kHz" },
        { ParamId::highPass, 173.0f, "173 Hz" },    { ParamId::volume, -6.0f, "-6.0 dB" },
        { ParamId::ttPitch, 0.04f, "0.0%" },        { ParamId::ttPitch, -0.04f, "0.0%" },
        { ParamId::ttPitch, 2.5f, "+2.5%" },        { ParamId::ttPitch, -0.8f, "-0.8%" },
        { ParamId::ttPitch, -8.0f, "-8.0%" },
    };
    for (const auto& [id, value, expected] : cases)
        EXPECT_EQ (text (id, value), juce::String (expected)) << id << " at " << value;
}

TEST_F (Fixture, TextToValue)
{
    // Units are optional and "k" multiplies by 1000. Results outside the range end at its limits,
    // so a low pass of "300" becomes 400. The words set the side: "dark 20" and "-20" both give
    // 0.5 - 0.1 = 0.4, and "flat" wins over any number after it. A minus sign on a frequency is
    // dropped, and text without a number reads as 0.
    const std::tuple<const char*, const char*, float> cases[] = {
        { ParamId::lowPass, "2.5k", 2500.0f },     { ParamId::lowPass, "12 kHz", 12000.0f },
        { ParamId::lowPass, "300", 400.0f },       { ParamId::lowPass, "50000", 20000.0f },
        { ParamId::highPass, "-300", 300.0f },     { ParamId::fuzzTone, "dark 20", 0.4f },
        { ParamId::fuzzTone, "-20", 0.4f },        { ParamId::fuzzTone, "Bright 30%", 0.65f },
        { ParamId::fuzzTone, "30", 0.65f },        { ParamId::fuzzTone, "flat 80", 0.5f },
        { ParamId::fuzzTone, "bright 150", 1.0f }, { ParamId::tone, "dark 30", -0.3f },
        { ParamId::tone, "-30", -0.3f },           { ParamId::tone, "FLAT", 0.0f },
        { ParamId::tone, "Bright 250", 1.0f },     { ParamId::echoMix, "-5", 0.0f },
        { ParamId::echoMix, "150", 1.0f },         { ParamId::echoMix, "abc", 0.0f },
        { ParamId::echoMix, "42%", 0.42f },        { ParamId::ttPitch, "-12", -8.0f },
        { ParamId::ttPitch, "+2.5%", 2.5f },       { ParamId::volume, "-6.0 dB", -6.0f },
        { ParamId::echoTime, "250 ms", 250.0f },   { ParamId::tremRate, "3.2 Hz", 3.2f },
    };
    // The tolerance grows with the value; the fixed part keeps it above zero where the expected
    // value is 0.
    for (const auto& [id, typed, expected] : cases)
        EXPECT_NEAR (fromText (id, typed), expected, std::abs (expected) * 1e-4f + 1e-5f) << id << " <- " << typed;
}

TEST (FilterRangeTest, MigrateLegacyMode)
{
    // Only one filter was active in the old mode, so the other is opened fully. Mode 1 puts the
    // low pass at 20000, even over a stored 900. Mode 0 puts the high pass at 20, and so do 0.4,
    // 2.0 and a map with no mode at all.
    const std::tuple<std::map<juce::String, float>, const char*, float> cases[] = {
        { { { ParamId::filterMode, 1.0f } }, ParamId::lowPass, 20000.0f },
        { { { ParamId::filterMode, 0.0f } }, ParamId::highPass, 20.0f },
        { { { ParamId::filterMode, 0.4f } }, ParamId::highPass, 20.0f },
        { { { ParamId::filterMode, 2.0f } }, ParamId::highPass, 20.0f },
        { {}, ParamId::highPass, 20.0f },
        { { { ParamId::filterMode, 1.0f }, { ParamId::lowPass, 900.0f } }, ParamId::lowPass, 20000.0f },
    };
    // Taken by value, because the migration changes the map and the table is const.
    for (auto [values, key, expected] : cases)
    {
        const auto hadFilterMode = values.count (ParamId::filterMode) == 1;
        // At most one entry may appear, the filter being opened. A larger map would mean that the
        // filter in use was touched as well.
        const auto sizeBefore = values.size() + (values.count (key) == 0 ? 1u : 0u);
        FilterRange::migrateLegacyMode (values);
        EXPECT_FLOAT_EQ (values.at (key), expected);
        EXPECT_EQ (values.size(), sizeBefore);
        // The old mode entry is neither removed nor invented, so a map without it still lacks it
        // afterwards.
        EXPECT_EQ (values.count (ParamId::filterMode) == 1, hadFilterMode);
    }
}
