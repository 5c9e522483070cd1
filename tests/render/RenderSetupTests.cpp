/*
 * Checks the renderer's parts inside the test process, from the command line to the finished
 * files. Argument lists go through parseArguments, settings and presets are applied to a
 * SorvaneAudioProcessor by ProcessorSetup, and plain() reads back what the processor then holds.
 * Failures come back as error and warning texts in the results, so the tests compare fragments of
 * those messages. The last tests measure the demo phrase and render it through the factory presets
 * with runCommand. The user preset folder is state on disk outside a test's RenderFolder, so the
 * test that fills it also empties it before and after.
 */
#include "DemoPhrase.h"
#include "ProcessorSetup.h"
#include "Quoted.h"
#include "RenderTestTools.h"
#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

namespace
{
// Reads the value in the parameter's own unit, such as 2500 for a frequency, not as a 0 to 1
// position. The id must exist: getRawParameterValue returns null for an unknown one.
float plain (SorvaneAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}
} // namespace

//==============================================================================
TEST (RenderArguments, ReadsEveryOptionInBothSpellings)
{
    // Options stand before, between and after the two file names, so position must not matter.
    // "--set=tremDiv=1/8" has two equals signs: the first ends the option's name, the second
    // belongs to the ID=VALUE pair.
    const auto parsed =
        parseArguments ({ "in.flac", "--preset", "Surf Spring", "--set", "lowPass=2.5k", "out.wav", "--set=tremDiv=1/8",
                          "--tempo=92.5", "--block", "64", "--tail", "3", "--bits", "16", "--quiet", "--stereo" });
    ASSERT_TRUE (parsed.ok()) << parsed.error;
    const auto& options = parsed.options;
    EXPECT_EQ (options.mode, RenderOptions::Mode::render);
    EXPECT_EQ (options.input, "in.flac");
    EXPECT_EQ (options.output, "out.wav");
    EXPECT_EQ (options.presetName, "Surf Spring");
    // The size is asserted before the elements are read. The settings keep the order of the
    // command line.
    ASSERT_EQ (options.settings.size(), 2u);
    EXPECT_EQ (options.settings[0].first, ParamId::lowPass);
    EXPECT_EQ (options.settings[0].second, "2.5k");
    EXPECT_EQ (options.settings[1].first, ParamId::tremDiv);
    EXPECT_EQ (options.settings[1].second, "1/8");
    EXPECT_EQ (options.tempo, 92.5);
    EXPECT_EQ (options.blockSize, 64);
    EXPECT_EQ (options.tailSeconds, 3.0);
    EXPECT_EQ (options.format, RenderOptions::SampleFormat::int16);
    EXPECT_TRUE (options.quiet);
    EXPECT_TRUE (options.stereo);

    EXPECT_EQ (parseArguments ({ "--version" }).options.mode, RenderOptions::Mode::version);
    EXPECT_EQ (parseArguments ({ "-h" }).options.mode, RenderOptions::Mode::help);

    // --output-dir changes what plain arguments mean: here "takes" is a second input, where
    // without the option it would be the output.
    const auto batch = parseArguments ({ "a.wav", "takes", "--output-dir", "out", "--format=flac", "--jobs", "3" });
    ASSERT_TRUE (batch.ok()) << batch.error;
    EXPECT_EQ (batch.options.mode, RenderOptions::Mode::batch);
    EXPECT_EQ (batch.options.batchInputs, (juce::StringArray { "a.wav", "takes" }));
    EXPECT_EQ (batch.options.outputFolder, "out");
    EXPECT_EQ (batch.options.batchFileType, RenderOptions::FileType::flac);
    EXPECT_EQ (batch.options.jobs, 3);

    // An absent --tail leaves the optional empty, which differs from a tail of 0 seconds.
    const auto defaults = parseArguments ({ "a.wav", "b.wav" }).options;
    EXPECT_EQ (defaults.tempo, 120.0);
    EXPECT_FALSE (defaults.tailSeconds.has_value());
    EXPECT_EQ (defaults.format, RenderOptions::SampleFormat::int24);
    EXPECT_FALSE (defaults.stereo);

    // The output's extension names its type; a name without one is a WAV file, as it always was.
    for (const auto* output : { "b.WAV", "b.bwf", "b.aif", "b.Aiff", "b.flac", "b" })
        EXPECT_TRUE (parseArguments ({ "a.wav", output }).ok()) << output;
}

TEST (RenderArguments, RefusesWhatItCannotRead)
{
    // A command line and a fragment its error has to contain. The same arguments may come twice to
    // check two parts of one message, as with the three WAV names.
    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // Several rows sit at an edge: "nan" is no usable tempo although number parsers often accept
    // it, 10 lies below the range of 20 to 400, "fuzz=" has an ID but no value, and "b.wav.ogg" is
    // judged by its last extension. The option --bits 32f is refused both for a .flac output name
    // and for --format aiff, so the check covers single renders and batches.
    for (const auto& [arguments, message] :
         { Case { { "a.wav" }, "expected INPUT and OUTPUT" },
           Case { { "a.wav", "b.wav", "c.wav" }, "too many arguments: \"c.wav\"" },
           Case { { "a.wav", "b.wav", "--tempo", "fast" }, "--tempo needs" },
           Case { { "a.wav", "b.wav", "--tempo", "10" }, "from 20 to 400" },
           Case { { "a.wav", "b.wav", "--tempo", "nan" }, "--tempo needs" },
           Case { { "a.wav", "b.wav", "--block", "0" }, "--block needs" },
           Case { { "a.wav", "b.wav", "--block", "12.5" }, "--block needs" },
           Case { { "a.wav", "b.wav", "--tail", "-1" }, "--tail needs" },
           Case { { "a.wav", "b.wav", "--bits", "32" }, "--bits needs 16, 24 or 32f" },
           Case { { "a.wav", "b.wav", "--set", ParamId::fuzz }, "--set needs ID=VALUE" },
           Case { { "a.wav", "b.wav", "--set", "fuzz=" }, "--set needs ID=VALUE" },
           Case { { "a.wav", "b.wav", "--preset" }, "--preset needs a value" },
           Case { { "a.wav", "b.wav", "--preset", "A", "--preset-file", "b.ambrel" }, "cannot be combined" },
           Case { { "a.wav", "b.wav", "--tempo", "90", "--tempo", "100" }, "--tempo is given more than once" },
           Case { { "a.wav", "b.wav", "--loud" }, "unknown option --loud" },
           Case { { "--list-params", "a.wav" }, "--list-params takes no other arguments" },
           Case { { "--list-presets", "--list-params" }, "cannot be combined" },
           Case { { "--demo", "dir", "--preset", "A" }, "--preset and --preset-file do not apply" },
           Case { { "a.wav", "b.wav", "c.wav" }, "(to render several files, give --output-dir DIR)" },
           Case { { "--output-dir", "out" }, "expected INPUT files or folders" },
           Case { { "a.wav", "--output-dir", "" }, "--output-dir needs a folder" },
           Case { { "a.wav", "b.wav", "--format", "flac" }, "--format applies to --output-dir" },
           Case { { "a.wav", "--output-dir", "o", "--format", "mp3" }, "--format needs wav, aiff or flac" },
           Case { { "a.wav", "b.wav", "--jobs", "2" }, "--jobs applies to --output-dir and --demo" },
           Case { { "a.wav", "--output-dir", "o", "--jobs", "0" }, "--jobs needs a whole number from 1 to 256" },
           Case { { "a.wav", "b.flac", "--bits", "32f" }, "--bits 32f needs WAV output" },
           Case { { "a.wav", "--output-dir", "o", "--format", "aiff", "--bits", "32f" }, "--bits 32f needs WAV" },
           Case { { "--demo", "d", "--output-dir", "o" }, "--output-dir does not apply" },
           Case { { "a.wav", "b.mp3" },
                  "cannot write \"b.mp3\": its extension names no type this program writes; use .wav or .bwf "
                  "(WAV), .aif or .aiff (AIFF), or .flac (FLAC)" },
           Case { { "a.wav", "b.wav.ogg" }, "cannot write \"b.wav.ogg\"" },
           Case { { "a.wav", "b.wav", "--stereo=yes" }, "--stereo takes no value" },
           Case { { "a.wav", "b.wav", "--stereo", "--stereo" }, "--stereo is given more than once" },
           Case { { "--version", "a.wav" }, "--version takes no other arguments" },
           Case { { "--help", "--set", "fuzz=1" }, "--help takes no other arguments" },
           Case { { "--version", "--help" }, "cannot be combined" } })
    {
        // Names the failing row in the test's output, since the rows share the same assertions.
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto parsed = parseArguments (arguments);
        // A command line that parses without complaint fails here too, as an empty error contains
        // none of the fragments.
        EXPECT_TRUE (parsed.error.contains (message)) << parsed.error;
    }
}

/** The option lines of a manual page's OPTIONS section (the line after each ".TP") as a reader sees
    them: the alternating-font macros join their arguments, quotes and font changes go. */
juce::StringArray manualPageOptions (const juce::String& page)
{
    juce::StringArray options;
    const auto lines = juce::StringArray::fromLines (page);
    bool inOptions = false;
    // Stops one line early because the loop looks at the line after each ".TP".
    for (int i = 0; i + 1 < lines.size(); ++i)
    {
        // Each section heading sets the flag anew, so the next ".SH" line ends the options. The
        // heading has to read exactly ".SH OPTIONS".
        if (lines[i].startsWith (".SH "))
            inOptions = lines[i] == ".SH OPTIONS";
        if (! inOptions || lines[i] != ".TP")
            continue;

        // Both start afresh for each option, so an unbalanced quote cannot spill over into the
        // next one.
        juce::String shown;
        bool inQuotes = false;
        // Skips the macro's name up to the first space. After that, a space within quotes is kept
        // and one between arguments is dropped, as the macros join them: .BI "\-\-tempo " BPM
        // becomes \-\-tempo BPM, and the line below turns that into --tempo BPM.
        for (auto character : lines[i + 1].fromFirstOccurrenceOf (" ", false, false))
        {
            if (character == '"')
                inQuotes = ! inQuotes;
            else if (character != ' ' || inQuotes)
                shown << juce::String::charToString (character);
        }
        // What is left of the markup: an escaped hyphen becomes a plain one, and the font changes
        // vanish.
        options.add (shown.replace ("\\-", "-").replace ("\\fI", "").replace ("\\fR", "").replace ("\\fB", ""));
    }
    return options;
}

// The manual page lists the options of the table, in its order, each with the argument it takes.
TEST (RenderArguments, TheManualPageListsTheOptionsOfTheTable)
{
    // The label is the option's name, then a space and its argument; a null argument means the
    // option takes none, and the label is the name alone.
    juce::StringArray table;
    for (const auto& option : optionTable())
        table.add (juce::String (option.name)
                   + (option.argument != nullptr ? " " + juce::String (option.argument) : ""));

    // loadFileAsString gives an empty string for a missing file, so the assertion below catches a
    // wrong path before the comparison.
    const auto page = juce::File (AMBREL_RENDER_MANUAL_PAGE).loadFileAsString();
    ASSERT_TRUE (page.isNotEmpty());
    // Comparing the arrays checks the order as well as the entries.
    EXPECT_EQ (manualPageOptions (page), table);

    // The usage text is made from the same table: each option at the start of a line.
    for (const auto& label : table)
        EXPECT_TRUE (usageText().contains ("\n  " + label + " ")) << label;
}

//==============================================================================
// Plain numbers are the parameter's own unit; anything else goes through its text conversion.
TEST (RenderSetup, SettingsAcceptPlainNumbersAndTextForms)
{
    // The expected value is in the unit plain() returns; for a choice that is the item's index, so
    // 2 stands for 78 RPM.
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    // The text forms do not share one scale. Tone runs either side of 0, so "dark 40" is -0.4,
    // while fuzzTone has its middle at 0.5 and "bright 20%" adds a fifth of the upper half: 0.5 +
    // 0.2 * 0.5 = 0.6. For tremDiv, "1/4" is an item's text and gives index 8, but "1" is no item
    // and starts several, so it is read as index 1.
    for (const auto& [id, text, expected] :
         { Case { ParamId::lowPass, "2.5k", 2500.0f }, Case { ParamId::lowPass, "12 kHz", 12000.0f },
           Case { ParamId::lowPass, "2500", 2500.0f }, Case { ParamId::ttRpm, "1", 1.0f },
           Case { ParamId::ttRpm, "78 RPM", 2.0f }, Case { ParamId::tremDiv, "1/8", 5.0f },
           Case { ParamId::echoDiv, "1/8d", 7.0f }, Case { ParamId::fuzzOn, "off", 0.0f },
           Case { ParamId::verbPreDelay, "On", 1.0f }, Case { ParamId::echoOn, "1", 1.0f },
           Case { ParamId::fuzz, "0.25", 0.25f }, Case { ParamId::fuzz, "40%", 0.4f },
           Case { ParamId::tone, "dark 40", -0.4f }, Case { ParamId::tone, "-0.3", -0.3f },
           Case { ParamId::fuzzTone, "Flat", 0.5f }, Case { ParamId::fuzzTone, "bright 20%", 0.6f },
           Case { ParamId::volume, "-6 dB", -6.0f }, Case { ParamId::echoTime, "250", 250.0f },
           Case { ParamId::ttPitch, "+2.5%", 2.5f }, Case { ParamId::bypass, "yes", 1.0f },
           // A choice: an item's text, then the start of one item, then an index.
           Case { ParamId::ttRpm, "45", 1.0f }, Case { ParamId::ttRpm, "78", 2.0f },
           Case { ParamId::ttRpm, "33", 0.0f }, Case { ParamId::ttRpm, " 45 rpm", 1.0f },
           Case { ParamId::echoStereo, "ping", 2.0f }, Case { ParamId::verbType, "P", 1.0f },
           Case { ParamId::tremDiv, "1/4", 8.0f }, Case { ParamId::tremDiv, "1/16t", 1.0f },
           Case { ParamId::tremDiv, "1", 1.0f }, Case { ParamId::tremDiv, "12", 12.0f } })
    {
        SCOPED_TRACE (juce::String (id) + "=" + text);
        // A new processor for each row, so a value set by one row cannot make another pass.
        SorvaneAudioProcessor processor;
        const auto outcome = ProcessorSetup::applySetting (processor, id, text);
        EXPECT_TRUE (outcome.ok()) << outcome.error;
        EXPECT_TRUE (outcome.warning.isEmpty()) << outcome.warning;
        // Text conversion and the parameter's range may round, hence the small tolerance.
        EXPECT_NEAR (plain (processor, id), expected, 1.0e-4f);
    }
}

TEST (RenderSetup, SettingsRefuseUnreadableValuesAndWarnWhenClamping)
{
    // Shared by the rows, because each of them is to be refused.
    SorvaneAudioProcessor processor;
    struct Case
    {
        const char* id;
        const char* text;
        const char* message;
    };
    // Ids are case-sensitive, so "Fuzz" is unknown. Switches and choices are refused when out of
    // range, not clamped: 2 for a switch, or index 3 where the last is 2. An index must also be
    // whole, which rules out 0.5.
    for (const auto& [id, text, message] :
         { Case { "Fuzz", "1", "unknown parameter \"Fuzz\"" },
           Case { ParamId::fuzz, "abc", "cannot read \"abc\" for fuzz (0 .. 1 %)" },
           Case { ParamId::fuzzOn, "maybe", "a switch takes 0 or 1" },
           Case { ParamId::fuzzOn, "2", "a switch takes 0 or 1" },
           Case { ParamId::ttRpm, "3", "use an index or an item: 0 33 1/3 RPM, 1 45 RPM, 2 78 RPM" },
           Case { ParamId::ttRpm, "0.5", "cannot read \"0.5\" for ttRpm" },
           Case { ParamId::tremDiv, "1/7", "cannot read \"1/7\"" },
           // A start that ends inside a number: "45 RPM" does not start with 4, nor "1/32" with 1/3.
           Case { ParamId::ttRpm, "4", "use an index or an item" },
           Case { ParamId::tremDiv, "1/3", "use an index or an item" },
           Case { ParamId::tremDiv, "1/", "it starts several items (1/32, 1/16T, 1/16, " } })
    {
        SCOPED_TRACE (juce::String (id) + "=" + text);
        const auto outcome = ProcessorSetup::applySetting (processor, id, text);
        EXPECT_TRUE (outcome.error.contains (message)) << outcome.error;
    }

    // Without a percent sign, 80 is a plain number in the range 0 to 1, so it is clamped to 1 with
    // a warning. "80%" would be 0.8, as "40%" is 0.4 in the test above.
    const auto clamped = ProcessorSetup::applySetting (processor, ParamId::fuzz, "80");
    EXPECT_TRUE (clamped.ok());
    EXPECT_TRUE (clamped.warning.contains ("is outside 0 .. 1; using 1")) << clamped.warning;
    EXPECT_EQ (plain (processor, ParamId::fuzz), 1.0f);
}

//==============================================================================
class PresetFileTest : public ::testing::Test
{
protected:
    // Writes the text as it is, well-formed or not, so a test can also hand over damaged files.
    juce::File writePreset (const juce::String& name, const juce::String& xml) const
    {
        const auto file = folder.file (name);
        file.replaceWithText (xml);
        return file;
    }

    // GoogleTest builds the fixture anew for each test, so neither files nor parameter values
    // carry over.
    RenderFolder folder;
    SorvaneAudioProcessor processor;
};

// A preset file is a whole sound: what it names comes from the file, the rest from the defaults;
// the start/stop key is never part of it.
TEST_F (PresetFileTest, NamedValuesFromTheFileEverythingElseDefault)
{
    // Moves four parameters off their defaults first. Otherwise a reset that did nothing could not
    // be told from one that worked.
    for (const auto* setting : { "wear=0.6", "echoOn=1", "ttRpm=2", "bypass=1" })
        ProcessorSetup::applySetting (processor, juce::String (setting).upToFirstOccurrenceOf ("=", false, false),
                                      juce::String (setting).fromFirstOccurrenceOf ("=", false, false));

    // Besides plain entries, the file holds a lower-case tag, a repeated id, an id no parameter
    // has, and a bypass value that contradicts the one set above. None of them may make the load
    // fail. It also carries dualFilter, which the legacy files in the next test lack.
    const auto file = writePreset ("Mine.ambrel", R"(<?xml version="1.0" encoding="UTF-8"?>
<AmbrelPreset name="Mine" version="1.0.0" dualFilter="1">
  <PARAM id="fuzz" value="0.3"/>
  <param id="lowPass" value="5000.0"/>
  <PARAM id="fuzz" value="0.35"/>
  <PARAM id="bypass" value="0"/>
  <PARAM id="noSuchThing" value="4"/>
</AmbrelPreset>)");

    const auto outcome = ProcessorSetup::applyPresetFile (processor, file);
    ASSERT_TRUE (outcome.ok()) << outcome.error;
    EXPECT_NEAR (plain (processor, ParamId::fuzz), 0.35f, 1.0e-6f); // a later duplicate wins
    EXPECT_EQ (plain (processor, ParamId::lowPass), 5000.0f);
    // The file does not mention wear, echoOn or ttRpm, so they fall back from 0.6, 1 and 2 to
    // their defaults of 0.
    EXPECT_EQ (plain (processor, ParamId::wear), 0.0f);
    EXPECT_EQ (plain (processor, ParamId::echoOn), 0.0f);
    EXPECT_EQ (plain (processor, ParamId::ttRpm), 0.0f);
    // Still 1 from the setting above, although the file says 0.
    EXPECT_EQ (plain (processor, ParamId::bypass), 1.0f);
}

// Files from before the two separate filters: legacy "High Pass" opens the low-pass, whatever the
// file says about it; anything else opens the high-pass.
TEST_F (PresetFileTest, LegacyFilesOpenTheUnusedFilter)
{
    // With filterMode 1 the file's own lowPass of 3000 is overruled by 20000, the top of its
    // range, while highPass keeps its 300.
    const auto highPassMode = writePreset ("old-hp.ambrel", R"(<AmbrelPreset name="old">
  <PARAM id="filterMode" value="1"/><PARAM id="lowPass" value="3000"/><PARAM id="highPass" value="300"/>
</AmbrelPreset>)");
    ASSERT_TRUE (ProcessorSetup::applyPresetFile (processor, highPassMode).ok());
    EXPECT_EQ (plain (processor, ParamId::lowPass), 20000.0f);
    EXPECT_EQ (plain (processor, ParamId::highPass), 300.0f);

    // No filterMode here, so the roles swap: lowPass keeps 3000 and highPass goes to 20. The
    // lower-case root tag has to be accepted as well.
    const auto lowPassMode = writePreset ("old-lp.ambrel", R"(<ambrelpreset>
  <PARAM id="lowPass" value="3000"/><PARAM id="highPass" value="300"/>
</ambrelpreset>)");
    ASSERT_TRUE (ProcessorSetup::applyPresetFile (processor, lowPassMode).ok());
    EXPECT_EQ (plain (processor, ParamId::lowPass), 3000.0f);
    EXPECT_EQ (plain (processor, ParamId::highPass), 20.0f);
}

TEST_F (PresetFileTest, UnreadableFilesChangeNothing)
{
    // Serves as a marker: the foreign file carries wear = 0, so applying any part of it, or
    // resetting to defaults before the file has been checked, would show at the end.
    ProcessorSetup::applySetting (processor, ParamId::wear, "0.6");
    // Three ways to be unreadable: XML cut off within an attribute, sound XML with the wrong root
    // element, and a processing instruction inside the root, which gets a message of its own.
    const auto broken = writePreset ("broken.ambrel", "<AmbrelPreset><PARAM id=\"wear\" value=");
    const auto foreign = writePreset ("foreign.ambrel", "<SORVANE><PARAM id=\"wear\" value=\"0\"/></SORVANE>");
    const auto hostile = writePreset ("hostile.ambrel", "<AmbrelPreset><?x?>\"</AmbrelPreset>");

    EXPECT_TRUE (ProcessorSetup::applyPresetFile (processor, broken).error.startsWith ("cannot read preset file"));
    EXPECT_TRUE (ProcessorSetup::applyPresetFile (processor, hostile).error.contains ("processing instruction"));
    EXPECT_TRUE (ProcessorSetup::applyPresetFile (processor, foreign).error.contains ("its root element is <SORVANE>"));
    EXPECT_TRUE (
        ProcessorSetup::applyPresetFile (processor, folder.file ("none.ambrel")).error.contains ("no such file"));
    EXPECT_NEAR (plain (processor, ParamId::wear), 0.6f, 1.0e-6f);
}

// The factory preset is found by its exact name and loaded through the preset manager.
TEST (RenderSetup, FactoryPresetsByExactName)
{
    SorvaneAudioProcessor processor;
    const auto names = ProcessorSetup::factoryPresetNames (processor);
    // Asserted, because the next line reads the first name.
    ASSERT_EQ (names.size(), static_cast<int> (getFactoryPresets().size()));
    EXPECT_EQ (names[0], "Gold Standard");

    for (const auto& name : names)
        EXPECT_TRUE (ProcessorSetup::applyFactoryPreset (processor, name).ok()) << name;
    // The trailing space is not trimmed away, so this is another name and finds nothing.
    EXPECT_FALSE (ProcessorSetup::applyFactoryPreset (processor, "Gold Standard ").ok());
}

// --preset also finds the user's own presets by name, in the folder the plugin lists them from; a
// factory preset of the same name wins, with a warning that names the file passed over.
TEST (RenderSetup, UserPresetsByNameAfterTheFactoryOnes)
{
    // Emptied first, so that the counts below see just the three files written here, even if an
    // earlier run stopped before its clean-up at the end.
    const auto presetFolder = PresetManager::userFolder();
    presetFolder.deleteRecursively();
    presetFolder.createDirectory();
    // The file's name is what gets listed: "Broken" holds no readable name, yet it is expected in
    // the list below.
    const auto write = [&presetFolder] (const juce::String& name, const juce::String& xml)
    { presetFolder.getChildFile (name + ".ambrel").replaceWithText (xml); };
    write ("My Lead 78slow", R"(<AmbrelPreset name="My Lead 78slow"><PARAM id="wear" value="0.24"/></AmbrelPreset>)");
    write ("Gold Standard", R"(<AmbrelPreset name="Gold Standard"><PARAM id="wear" value="0.9"/></AmbrelPreset>)");
    write ("Broken", "<AmbrelPreset><PARAM");

    SorvaneAudioProcessor processor;
    const auto factoryCount = static_cast<int> (getFactoryPresets().size());
    const auto names = ProcessorSetup::presetNames (processor);
    // Three files add only two names, as "Gold Standard" is already there as a factory preset and
    // is not listed twice. The user's names follow the factory ones in alphabetical order.
    EXPECT_EQ (names.size(), factoryCount + 2) << names.joinIntoString (", ");
    EXPECT_EQ (names.indexOf ("Gold Standard"), 0);
    EXPECT_EQ (names.indexOf ("Broken"), factoryCount);
    EXPECT_EQ (names.indexOf ("My Lead 78slow"), factoryCount + 1);

    const auto mine = ProcessorSetup::applyPreset (processor, "My Lead 78slow");
    EXPECT_TRUE (mine.ok() && mine.warning.isEmpty()) << mine.error << mine.warning;
    EXPECT_NEAR (plain (processor, ParamId::wear), 0.24f, 1.0e-6f);

    // Applied after "My Lead 78slow" has set wear to 0.24. The 0 expected below therefore shows
    // that neither that value nor the 0.9 of the user's file survives.
    const auto clash = ProcessorSetup::applyPreset (processor, "Gold Standard");
    EXPECT_TRUE (clash.ok()) << clash.error;
    EXPECT_TRUE (
        clash.warning.contains ("--preset-file " + quoted (presetFolder.getChildFile ("Gold Standard.ambrel"))))
        << clash.warning;
    EXPECT_EQ (plain (processor, ParamId::wear), 0.0f); // Gold Standard keeps every default

    // fileError separates a preset that was found but could not be read from a name that matches
    // nothing. The lower-case spelling below belongs to the second kind, since names match by
    // case.
    const auto broken = ProcessorSetup::applyPreset (processor, "Broken");
    EXPECT_TRUE (broken.fileError && broken.error.startsWith ("cannot read preset file")) << broken.error;
    const auto unknown = ProcessorSetup::applyPreset (processor, "my lead 78slow");
    EXPECT_TRUE (! unknown.fileError && unknown.error.startsWith ("unknown preset")) << unknown.error;

    // The same through the command: the listing, and a preset file that cannot be read fails as a file.
    const auto listing = runCommand ({ "--list-presets" });
    EXPECT_TRUE (juce::String (listing.out).endsWith ("\nBroken\nMy Lead 78slow\n")) << listing.out;
    RenderFolder folder;
    // A valid input, which leaves the preset as the reason for the failure.
    folder.writeWav ("in.wav", SignalTools::sine (440.0, 48000.0, 480, 1), 48000.0);
    const auto run = runCommand ({ folder.path ("in.wav"), folder.path ("out.wav"), "--preset", "Broken" });
    EXPECT_EQ (run.code, ExitCode::failure);

    // Leaves no user presets behind for tests that expect the factory ones alone.
    presetFolder.deleteRecursively();
}

TEST (RenderSetup, ParameterListingShowsEveryParameter)
{
    SorvaneAudioProcessor processor;
    const auto lines = juce::StringArray::fromLines (ProcessorSetup::describeParameters (processor).trimEnd());
    ASSERT_EQ (lines.size(), Params::count + 1);
    EXPECT_TRUE (lines[0].startsWith ("ID"));

    for (int i = 0; i < Params::count; ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[i]);
        // The space after the id matters: without it, a row for fuzzOn would also pass as the row
        // for fuzz.
        EXPECT_TRUE (lines[i + 1].startsWith (parameter->getParameterID() + " ")) << lines[i + 1];
    }

    // Finds a row by its id and gives an empty string when there is none, which then fails the
    // checks below.
    const auto row = [&lines] (const juce::String& id)
    {
        for (const auto& line : lines)
            if (line.startsWith (id + " "))
                return line;
        return juce::String();
    };
    // The pattern fixes the order of the columns: id, name, range, value with its text form, unit.
    EXPECT_TRUE (row (ParamId::lowPass).matchesWildcard ("lowPass*Low Pass*400 .. 20000*20000 (20.0 kHz)*Hz", false))
        << row (ParamId::lowPass);
    // A choice shows its value as index and text, "5 (1/8)", and lists its items by index, of
    // which "12 1/1" is one.
    EXPECT_TRUE (row (ParamId::tremDiv).contains ("5 (1/8)") && row (ParamId::tremDiv).contains ("12 1/1"))
        << row (ParamId::tremDiv);
    EXPECT_TRUE (row (ParamId::fuzzOn).contains ("1 (On)")) << row (ParamId::fuzzOn);
}

//==============================================================================
// The demo's string is in tune: each note of the opening line has its fundamental where it should.
TEST (RenderDemo, PhraseIsInTuneAndAtItsLevel)
{
    const auto phrase = DemoPhrase::synthesise (48000.0);
    EXPECT_NEAR (SignalTools::peak (phrase, 0), 0.5f, 1.0e-6f);
    // Two syntheses must agree sample for sample, so the phrase may not depend on unseeded
    // randomness or on state kept between calls.
    EXPECT_TRUE (samplesEqual (phrase, DemoPhrase::synthesise (48000.0)));

    for (size_t i = 0; i < 4; ++i)
    {
        const auto& note = DemoPhrase::notes()[i];
        const auto expected = DemoPhrase::noteFrequency (note.midiNote);
        // A beat lasts 0.5 s, and another 0.02 s skips the note's onset. A note on beat 1 is
        // measured from (0.5 + 0.02) * 48000 = sample 24960.
        const auto start = static_cast<int> ((note.startBeats * 0.5 + 0.02) * 48000.0);
        // Looks at 9600 samples, 0.2 s, and only within 20 % of the expected pitch, so that a
        // louder overtone at twice the frequency cannot be taken for the fundamental.
        const auto measured =
            SignalTools::dominantFrequency (phrase, 0, 48000.0, expected * 0.8, expected * 1.2, start, 9600);
        // 0.2 % is about 3.5 cents; at 440 Hz that allows 0.88 Hz either way.
        EXPECT_NEAR (measured, expected, expected * 0.002) << "note " << note.midiNote;
    }
}

TEST (RenderDemo, RendersThePhraseThroughEveryFactoryPreset)
{
    RenderFolder folder;
    const auto run = runCommand ({ "--demo", folder.path ("demo") });
    ASSERT_EQ (run.code, 0) << run.err;

    // The dry phrase is written next to the renders and gives the length they are measured
    // against. It has to last more than 4 seconds.
    const auto phrase = RenderFolder::read (folder.file ("demo/00-demo-phrase.wav")).samples;
    EXPECT_GT (phrase.getNumSamples(), 4 * 48000);

    const auto& presets = getFactoryPresets();
    for (int i = 0; i < static_cast<int> (presets.size()); ++i)
    {
        // The file name is worked out from the preset's index and name, so reading it also checks
        // that the command numbers its files in the order of the factory list.
        const auto render =
            RenderFolder::read (folder.file ("demo/" + demoFileName (i, presets[static_cast<size_t> (i)].name)));
        EXPECT_EQ (render.sampleRate, 48000.0);
        EXPECT_EQ (render.samples.getNumChannels(), 2);
        // A render may be longer than the phrase, since effects can ring on, but must not cut it
        // short.
        EXPECT_GE (render.samples.getNumSamples(), phrase.getNumSamples());
        EXPECT_TRUE (juce::String (run.out).contains (juce::String (presets[static_cast<size_t> (i)].name) + " -> "));
    }
    // One file per preset plus the phrase. Folders are counted too, so a leftover of either kind
    // would fail the test.
    EXPECT_EQ (folder.file ("demo").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"),
               static_cast<int> (presets.size()) + 1);

    // The index counts from 0 and the file number from 1, since 00 belongs to the phrase: index 2
    // gives "03". Letters become lower case, a space becomes a hyphen, and the apostrophe is
    // dropped, while an existing hyphen stays.
    EXPECT_EQ (demoFileName (2, "Riff '65"), "03-riff-65.wav");
    EXPECT_EQ (demoFileName (12, "Ping-Pong Paisley"), "13-ping-pong-paisley.wav");
}
