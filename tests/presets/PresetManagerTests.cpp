/*
 * Drives a PresetManager through the fixture's processor and checks listing, loading, stepping,
 * saving and deleting by the parameter values, the entry list and the files on disk. Built-in
 * presets hold the indices 0 to 13 and user files follow from 14, so a test with a single user
 * file loads it as numFactory. writeUserFile leaves the list up to date, while a file put in place
 * or removed through juce::File needs a rescan to show in it. PresetManagerProbe reaches the
 * manager's stored name, snapshot and forced mark. Real files are created and deleted, so the
 * tests need a home of their own.
 */
#include "presets/FactoryPresets.h"
#include "presets/PresetTestTools.h"
#include "presets/UserTrash.h"
#include "processor/ParameterIds.h"

#include <cstdlib>
#include <functional>

namespace
{
// Doubles as the index of the first user preset in the list. It is written out rather than taken
// from the table, so adding a built-in preset has to be confirmed here.
constexpr int numFactory = 14;

/** Every file and folder below `root`, as relative paths. */
juce::StringArray listTree (const juce::File& root)
{
    juce::StringArray paths;
    for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        paths.add (f.getRelativePathFrom (root));
    // The file system gives entries in no fixed order, so they are sorted to compare with a
    // literal list. The sort minds case, and a folder comes before what is inside it:
    // "Taken.ambrel", then "Taken.ambrel/inside".
    paths.sort (false);
    return paths;
}

/** Records the host-visible parameter events in order: 'b' gesture begin, 'v' value, 'e' end. */
struct EventLog : juce::AudioProcessorListener
{
    // The new value is dropped, since the order of the events and the parameter they belong to are
    // all that is compared.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        events.push_back ({ 'v', index });
    }
    // The listener interface demands this override. Changes that concern the processor as a whole
    // are left out of the log.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', index });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', index });
    }

    // Pairs of event letter and the processor's parameter index. Nothing guards the vector, so the
    // listener may be attached just while the test's own thread changes parameters.
    std::vector<std::pair<char, int>> events;
};
} // namespace

using PresetManagerTest = PresetTest;

TEST_F (PresetManagerTest, NewInstanceShowsGoldStandardUnmodifiedAndOnlyPresetParametersCount)
{
    EXPECT_EQ (manager().getEntries().size(), static_cast<size_t> (numFactory));
    EXPECT_EQ (manager().getNumFactory(), numFactory);
    EXPECT_EQ (manager().getCurrentIndex(), 0);
    EXPECT_EQ (manager().displayName(), "Gold Standard");
    EXPECT_FALSE (manager().isModified());

    const auto params = manager().params();
    ASSERT_EQ (params.size(), 36u);
    // i counts the preset parameters and p the processor's. At bypass p moves one further, so the
    // two lists have to agree in order with bypass alone left out: were bypass at 2, params[2]
    // would be compared with the processor's parameter 3.
    for (size_t i = 0, p = 0; i < params.size(); ++i, ++p)
    {
        if (processor->getParameters()[static_cast<int> (p)] == &parameter (ParamId::bypass))
            ++p;
        EXPECT_EQ (params[i], processor->getParameters()[static_cast<int> (p)]) << "processor order";
    }

    // Start/stop is not part of a preset.
    parameter (ParamId::bypass).setValueNotifyingHost (1.0f);
    EXPECT_FALSE (manager().isModified());

    // The tolerance is 0.0001 of a parameter's travel.
    auto& fuzz = parameter (ParamId::fuzz);
    const auto start = fuzz.getValue();
    // Values here are normalised, 0 to 1. A change of exactly 0.0001 would hang on float rounding,
    // so 0.00009 and 0.0002 test the two sides of the limit. Going back to the start clears the
    // mark, which shows that it is worked out from the values and not latched by a change.
    fuzz.setValueNotifyingHost (start + 0.00009f);
    EXPECT_FALSE (manager().isModified());
    fuzz.setValueNotifyingHost (start + 0.0002f);
    EXPECT_TRUE (manager().isModified());
    fuzz.setValueNotifyingHost (start);
    EXPECT_FALSE (manager().isModified());

    // The probe hands out a reference into the manager. The forced mark is enough on its own: the
    // parameters still equal the snapshot at this point.
    PresetManagerProbe::forceModified (manager()) = true;
    EXPECT_TRUE (manager().isModified());
    PresetManagerProbe::forceModified (manager()) = false;
    // This leaves 35 stored values for 36 parameters. The ones that can be compared still match,
    // so the answer has to come from the difference in length.
    PresetManagerProbe::snapshot (manager()).pop_back();
    EXPECT_TRUE (manager().isModified()) << "a short snapshot cannot vouch for every parameter";
}

TEST_F (PresetManagerTest, UserFilesFollowTheFactoryPresetsInCaseInsensitiveOrder)
{
    // Creating the processor and its manager must not create the folder, and a missing folder is
    // no error.
    EXPECT_FALSE (PresetManager::userFolder().exists()) << "a missing folder lists only the factory presets";

    writeUserFile ("bass", presetText ({}));
    writeUserFile ("Amp", presetText ({}));
    writeUserFile ("Worn 45", presetText ({}));
    PresetManager::userFolder().getChildFile ("notes.txt").replaceWithText ("not a preset");
    // A folder with the preset extension must not be listed, just as a text file beside the
    // presets must not.
    PresetManager::userFolder().getChildFile ("folder.ambrel").createDirectory();
    manager().rescan();

    const auto& entries = manager().getEntries();
    // 14 built-in presets and 3 files make 17; the text file and the folder add nothing.
    ASSERT_EQ (entries.size(), static_cast<size_t> (numFactory + 3));
    for (int i = 0; i < numFactory; ++i)
    {
        EXPECT_TRUE (entries[static_cast<size_t> (i)].factory);
        EXPECT_EQ (entries[static_cast<size_t> (i)].factoryIndex, i);
        EXPECT_EQ (entries[static_cast<size_t> (i)].file, juce::File());
    }

    // Sorting by character code would put "Worn 45" ahead of "bass", as capitals come first there.
    // Ignoring case gives Amp, bass and Worn 45 at the indices 14, 15 and 16.
    const char* userOrder[] = { "Amp", "bass", "Worn 45" };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& entry = entries[numFactory + i];
        EXPECT_EQ (entry.name, userOrder[i]);
        EXPECT_FALSE (entry.factory);
        EXPECT_EQ (entry.factoryIndex, -1);
        EXPECT_EQ (entry.file, PresetManager::userFolder().getChildFile (juce::String (userOrder[i]) + ".ambrel"));
    }

    // A user file may share a factory preset's name; kind and exact case tell them apart.
    EXPECT_EQ (manager().indexOf ("Worn 45", true), 10);
    // The built-in preset of this name sits at 10 and the user's at 16. A lookup that went by name
    // alone would give 10 for both.
    EXPECT_EQ (manager().indexOf ("Worn 45", false), numFactory + 2);
    EXPECT_EQ (manager().indexOf ("worn 45", true), -1);
    EXPECT_EQ (manager().indexOf ("Amp", true), -1);
}

TEST_F (PresetManagerTest, RescanFindsTheCurrentPresetAgainOrDropsIt)
{
    writeUserFile ("bass", presetText ({}));
    manager().load (numFactory);
    ASSERT_EQ (manager().displayName(), "bass");

    // A new file sorting earlier moves the current entry down the list.
    writeUserFile ("Amp", presetText ({}));
    // Amp takes index 14 and pushes bass to 15. The current preset is found again by what it is,
    // as keeping the old index would now point at Amp.
    EXPECT_EQ (manager().getCurrentIndex(), numFactory + 1);
    EXPECT_EQ (manager().displayName(), "bass");

    // Removed outside the program: no current entry, the stored name and mark untouched.
    PresetManager::userFolder().getChildFile ("bass.ambrel").deleteFile();
    manager().rescan();
    EXPECT_EQ (manager().getCurrentIndex(), -1);
    // The stored name still reads "Untitled" although "bass" was on display, so the displayed name
    // came from the list entry. The stored one takes over once there is no entry.
    EXPECT_EQ (PresetManagerProbe::currentName (manager()), "Untitled");
    EXPECT_FALSE (PresetManagerProbe::forceModified (manager()));
    EXPECT_EQ (manager().displayName(), "Untitled");

    // Without a current entry, a rescan keeps it that way even if a matching entry exists.
    manager().rescan();
    EXPECT_EQ (manager().getCurrentIndex(), -1);
}

TEST_F (PresetManagerTest, SteppingWrapsBothWaysAndStartsFromTheEndsWithoutACurrentPreset)
{
    writeUserFile ("u1", presetText ({ { ParamId::wear, 0.5 } }));
    writeUserFile ("u2", presetText ({ { ParamId::wear, 0.25 } }));
    // The two user files sit at 14 and 15, which gives a ring of 16 entries for the steps below.
    const int last = numFactory + 1;

    // The wear value expected after loading an entry: the user files carry one each, and a
    // built-in preset that does not list wear falls back to the default of 0.
    const auto wearOf = [&] (int index)
    {
        if (index >= numFactory)
            return index == last ? 0.25f : 0.5f;
        for (const auto& [id, value] : getFactoryPresets()[static_cast<size_t> (index)].values)
            if (std::string_view (id) == ParamId::wear)
                return value;
        return 0.0f;
    };

    // Steps count modulo 16. From 2 by -19 is -17, which wraps to 15; from 5 by 1000 is 1005, and
    // 1005 - 62 * 16 leaves 13. Without a current preset a step forward starts at 0 and a step
    // back at 15, and a step of 0 also lands on 0.
    const struct
    {
        int from, delta, expected;
    } cases[] = {
        { 0, 1, 1 },     { last, 1, 0 },   { 0, -1, last }, { numFactory - 1, 1, numFactory },
        { -1, 1, 0 },    { -1, -1, last }, { 3, 0, 3 },     { 2, -19, 15 },
        { 5, 1000, 13 }, { -1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "from " << c.from << " by " << c.delta);
        // Moves the current index without loading. Wear is then set to 0.9 and the mark forced, so
        // a step that changed the index alone would fail below. Even the step of 0 from 3 has to
        // load its preset again.
        manager().markCurrent (c.from);
        parameter (ParamId::wear).setValueNotifyingHost (0.9f);
        PresetManagerProbe::forceModified (manager()) = true;

        manager().step (c.delta);

        EXPECT_EQ (manager().getCurrentIndex(), c.expected);
        EXPECT_FALSE (manager().isModified());
        EXPECT_FLOAT_EQ (plain (ParamId::wear), wearOf (c.expected)) << "the target was loaded";
    }
}

TEST_F (PresetManagerTest, UserFileIsAMapOverTheDefaults)
{
    // Without this, a load that skipped the unlisted parameters could pass, as a fresh processor
    // already has them at their defaults.
    scrambleAllParameters();
    const auto bypass = parameter (ParamId::bypass).getValue();

    writeUserFile ("Only Fuzz", presetText ({ { ParamId::fuzz, 0.3 } }));
    manager().load (numFactory);

    EXPECT_FLOAT_EQ (plain (ParamId::fuzz), 0.3f);
    for (auto* p : manager().params())
    {
        if (p->getParameterID() != ParamId::fuzz)
        {
            EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getParameterID();
        }
    }
    // These two are checked against plain numbers as well, since the loop above would follow along
    // if a default were changed by mistake.
    EXPECT_EQ (plain (ParamId::ttRpm), 0.0f);
    EXPECT_EQ (plain (ParamId::ttPitch), 0.0f);
    EXPECT_EQ (parameter (ParamId::bypass).getValue(), bypass);

    EXPECT_EQ (manager().getCurrentIndex(), numFactory);
    EXPECT_FALSE (PresetManagerProbe::currentIsFactory (manager()));
    EXPECT_FALSE (manager().isModified());
}

TEST_F (PresetManagerTest, ParamChildrenAreReadLikeAMap)
{
    // One file gathers the oddities, so it also shows that a bad child affects its own parameter
    // at most and does not stop the children after it. The root's name is in lower case and is
    // accepted like the tags.
    writeUserFile ("Quirks", "<ambrelpreset dualFilter=\"1\">"
                             "<param id=\"fuzz\" value=\"0.2\"/>" // tags in any case
                             "<PARAM id=\"fuzzBlend\"/>"          // no value reads as 0
                             "<PARAM id=\"wear\" value=\"0.1\"/>"
                             "<PARAM id=\"wear\" value=\"0.4\"/>"      // the later duplicate wins
                             "<PARAM value=\"0.9\"/>"                  // no id: ignored
                             "<PARAM id=\"bypass\" value=\"1\"/>"      // not a preset parameter
                             "<PARAM id=\"noSuchThing\" value=\"1\"/>" // no parameter at all
                             "<PARAM id=\"verbMix\" value=\"lots\"/>"  // not a number reads as 0
                             "<PARAM id=\"echoMix\" value=\"nan\"/>"   // never NaN
                             "<PARAM id=\"volume\" value=\"1e30\"/>"   // clamped by the range
                             "<OTHER id=\"tremOn\" value=\"1\"/>"      // other tags are ignored
                             "</ambrelpreset>");
    manager().load (numFactory);

    EXPECT_FLOAT_EQ (plain (ParamId::fuzz), 0.2f);
    EXPECT_EQ (plain (ParamId::fuzzBlend), 0.0f);
    EXPECT_FLOAT_EQ (plain (ParamId::wear), 0.4f);
    EXPECT_EQ (plain (ParamId::bypass), 0.0f);
    EXPECT_EQ (plain (ParamId::verbMix), 0.0f);
    // NaN equals nothing, itself included, so this comparison would fail if one had reached the
    // parameter.
    EXPECT_EQ (plain (ParamId::echoMix), 0.0f);
    // 12 is the top of the volume range, where 1e30 ends up.
    EXPECT_EQ (plain (ParamId::volume), 12.0f);
    EXPECT_EQ (plain (ParamId::tremOn), 0.0f);
    EXPECT_EQ (manager().getCurrentIndex(), numFactory);
}

TEST_F (PresetManagerTest, FilesWithoutTheTwoFilterMarkAreUpgraded)
{
    // Without the mark, a file comes from the time of a single filter with a mode, so the filter
    // that was not in use is opened fully. In mode 1 the low-pass goes from 3000 to 20000 and the
    // high-pass keeps 200; in mode 0 the high-pass drops from 200 to 20 and the low-pass keeps
    // 3000. With the mark, both values stay as listed.
    const struct
    {
        const char* dualFilter; // nullptr: no mark
        double filterMode;      // < 0: not listed
        float lowPass, highPass;
    } cases[] = {
        { nullptr, 1.0, 20000.0f, 200.0f }, // legacy high-pass mode: the low-pass opens
        { nullptr, 0.0, 3000.0f, 20.0f },   // legacy low-pass mode: the high-pass opens
        { nullptr, 0.6, 20000.0f, 200.0f }, // rounds to 1
        { nullptr, 2.0, 3000.0f, 20.0f },   // any other mode opens the high-pass
        { nullptr, -1.0, 3000.0f, 20.0f },  // no mode listed
        { "1", 1.0, 3000.0f, 200.0f },      // two-filter files are taken as they are,
        { "0", 1.0, 3000.0f, 200.0f },      // whatever the mark's value
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "dualFilter " << (c.dualFilter != nullptr ? c.dualFilter : "absent")
                                         << " filterMode " << c.filterMode);
        // Both filters are given in each case, so the one that opens has a listed value to
        // override and the other shows that its value was kept.
        std::map<juce::String, double> values { { ParamId::lowPass, 3000.0 }, { ParamId::highPass, 200.0 } };
        if (c.filterMode >= 0.0)
            values[ParamId::filterMode] = c.filterMode;
        // The same name is used each time, so the file is overwritten and stays the single user
        // preset, at index numFactory.
        writeUserFile ("Legacy", presetText (values, c.dualFilter));
        manager().load (numFactory);

        EXPECT_FLOAT_EQ (plain (ParamId::lowPass), c.lowPass);
        EXPECT_FLOAT_EQ (plain (ParamId::highPass), c.highPass);
    }

    // A file as an older build wrote it.
    const auto fixture = juce::File (AMBREL_TEST_FIXTURES).getChildFile ("legacy-high-pass.ambrel");
    ASSERT_TRUE (fixture.copyFileTo (PresetManager::userFolder().getChildFile ("Old Radio.ambrel")));
    // The fixture was copied in past writeUserFile, so the list does not have it yet and indexOf
    // would return -1.
    manager().rescan();
    manager().load (manager().indexOf ("Old Radio", false));
    EXPECT_EQ (manager().displayName(), "Old Radio");
    EXPECT_FLOAT_EQ (plain (ParamId::lowPass), 20000.0f);
    // The file's own high-pass value is kept while its low-pass is opened, the same outcome as for
    // mode 1 in the table above.
    EXPECT_FLOAT_EQ (plain (ParamId::highPass), 250.0f);
    EXPECT_FLOAT_EQ (plain (ParamId::wear), 0.5f);
}

TEST_F (PresetManagerTest, UnreadableOrForeignFilesMakeLoadANoOp)
{
    // The byte count leaves out the terminating zero, so the data holds the text and nothing more.
    const auto bytes = [] (const juce::String& text)
    { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    const auto complete = presetText ({ { ParamId::fuzz, 0.1 }, { ParamId::wear, 0.9 } });
    // The closing tag has 15 characters, so cutting 20 takes it off together with the end of what
    // comes before it. The root element is never closed, though the start of the file reads like a
    // good preset.
    const auto truncated = complete.substring (0, complete.length() - 20);

    // Each turn adds the first byte of i, which on a little-endian machine is its low byte: 0 to
    // 255, twice over.
    juce::MemoryBlock garbage;
    for (int i = 0; i < 512; ++i)
        garbage.append (&i, 1);

    // Well-formed, but larger than any preset could be.
    juce::String huge =
        presetText ({ { ParamId::fuzz, 0.1 } })
            .replace ("</AmbrelPreset>", "<!--" + juce::String::repeatedString ("x", 1 << 21) + "--></AmbrelPreset>");

    // Each entry has to be refused as a whole. Several of them contain a readable fuzz value, so a
    // loader that applied what it had found before noticing the trouble would be caught.
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
    } cases[] = {
        { "empty", {} },
        { "not XML", bytes ("fuzz = 0.1") },
        { "truncated", bytes (truncated) },
        { "foreign root", bytes ("<OtherPreset dualFilter=\"1\"><PARAM id=\"fuzz\" value=\"0.1\"/></OtherPreset>") },
        { "binary", garbage },
        { "oversized", bytes (huge) },
        // The framework's parser would never return from these two.
        { "processing instruction inside", bytes ("<?xml version=\"1.0\"?><AmbrelPreset><?x?>\"</AmbrelPreset>") },
        { "nested too deep", bytes ("<AmbrelPreset>" + juce::String::repeatedString ("<a>", 200000)) },
        // Found by fuzzing: the framework's decoding read a byte past a lone byte order mark.
        { "only a byte order mark", juce::MemoryBlock ("\xef\xbb\xbf", 3) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        manager().load (3);
        // The edit makes the state differ from preset 3 as stored, so neither a reload of it nor a
        // reset to defaults can pass for leaving things alone.
        setPlain (ParamId::fuzz, 0.55f);
        const auto before = allValues();
        // This has to be a copy. A reference would follow the manager's own snapshot and compare
        // it with itself.
        const auto snapshot = PresetManagerProbe::snapshot (manager());

        writeUserFile ("Broken", c.data);
        manager().load (numFactory);

        EXPECT_EQ (allValues(), before);
        EXPECT_EQ (manager().getCurrentIndex(), 3);
        EXPECT_EQ (PresetManagerProbe::snapshot (manager()), snapshot);
        // The edit to fuzz is still unsaved, so a refused load must not clear the mark.
        EXPECT_TRUE (manager().isModified());
    }

    // Listed, then removed before loading.
    writeUserFile ("Gone", presetText ({ { ParamId::fuzz, 0.1 } }));
    // The index is looked up while the file exists. No rescan follows the deletion, so the entry
    // remains in the list and load meets a path with nothing there.
    const auto gone = manager().indexOf ("Gone", false);
    PresetManager::userFolder().getChildFile ("Gone.ambrel").deleteFile();
    manager().load (gone);
    EXPECT_FLOAT_EQ (plain (ParamId::fuzz), 0.55f);
    EXPECT_EQ (manager().getCurrentIndex(), 3);

    // The nearest indices on either side of the list: -1, which also stands for no current preset,
    // and the size, one past the last entry.
    for (const int outside : { -1, static_cast<int> (manager().getEntries().size()) })
    {
        manager().load (outside);
        EXPECT_FLOAT_EQ (plain (ParamId::fuzz), 0.55f);
        EXPECT_EQ (manager().getCurrentIndex(), 3);
    }
}

TEST_F (PresetManagerTest, PresetFilesCannotPullInOtherFiles)
{
    // A document type naming another file, whose entity would supply the value.
    const auto dtd = PresetManager::userFolder().getSiblingFile ("values.dtd");
    // No user file has been written yet, so the folder that is to hold this file may not exist.
    dtd.getParentDirectory().createDirectory();
    dtd.replaceWithText ("<!ENTITY v \"0.123\">");

    writeUserFile ("Sneaky",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE AmbrelPreset SYSTEM \"" + dtd.getFullPathName()
                       + "\">\n<AmbrelPreset dualFilter=\"1\"><PARAM id=\"fuzz\" value=\"&v;\"/></AmbrelPreset>");
    manager().load (numFactory);

    // Either outcome is accepted, a refused file or one loaded without the entity's value. What
    // must not happen is that 0.123 arrives from the other file.
    EXPECT_NE (plain (ParamId::fuzz), 0.123f);
}

TEST_F (PresetManagerTest, LoadingIsOneGesturePerPresetParameter)
{
    // Bypass is switched on before the listener is attached, so this change is not logged, while a
    // load that put it back to its default would be.
    setPlain (ParamId::bypass, 1.0f);
    EventLog log;
    // The processor keeps just a pointer to the log, which lives on the stack, so it has to be
    // removed again before the test ends.
    processor->addListener (&log);
    manager().load (8);
    processor->removeListener (&log);

    const auto params = manager().params();
    // Walks the log once, in step with the parameter list. Each parameter has to use up one begin,
    // its values and one end before the next one starts, so interleaved gestures fail.
    size_t e = 0;
    for (auto* p : params)
    {
        const auto index = p->getParameterIndex();
        ASSERT_LT (e, log.events.size());
        EXPECT_EQ (log.events[e++], std::make_pair ('b', index)) << p->getParameterID();
        // The number of value events is left open, as a parameter that is already at its target
        // may send none.
        while (e < log.events.size() && log.events[e].first == 'v')
            EXPECT_EQ (log.events[e++].second, index) << p->getParameterID();
        ASSERT_LT (e, log.events.size());
        EXPECT_EQ (log.events[e++], std::make_pair ('e', index)) << p->getParameterID();
    }
    EXPECT_EQ (e, log.events.size()) << "nothing else, bypass included, was touched";
}

TEST_F (PresetManagerTest, SaveWritesTheFileFormatByteForByte)
{
    // Each case brings the manager into a known state, saves under the typed name and compares
    // with a stored file. Deliberate changes to the format or to the presets used here need new
    // fixtures.
    const struct
    {
        const char *typed, *fixture;
        std::function<void()> setUp;
    } cases[] = {
        { "Fixture Tone", "fixture-tone.ambrel",
          [this]
          {
              manager().load (manager().indexOf ("Psych '67", true));
              setPlain (ParamId::ttPitch, 2.5f);
              setPlain (ParamId::tremStereo, 0.25f);
              setPlain (ParamId::bypass, 1.0f);
          } },
        // Long enough for the root's attributes to wrap onto a second line.
        { "  A Rather Long Name For A Preset To Wrap  ", "long-name.ambrel", [this] { manager().load (0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fixture);
        c.setUp();
        ASSERT_TRUE (manager().saveUserPreset (c.typed).wasOk());

        const auto written = PresetManager::userFolder().getChildFile (juce::String (c.typed).trim() + ".ambrel");
        // Raw bytes are compared and not parsed XML, so line ends, attribute order, number
        // formatting and indentation count too.
        juce::MemoryBlock actual, expected;
        ASSERT_TRUE (written.loadFileAsData (actual));
        ASSERT_TRUE (juce::File (AMBREL_TEST_FIXTURES).getChildFile (c.fixture).loadFileAsData (expected));
        EXPECT_EQ (actual, expected) << actual.toString();
    }
}

TEST_F (PresetManagerTest, SaveMakesTheFileCurrentAndReplacesAFileOfThatName)
{
    // An existing file that sorts behind the new one, so saving has to find the saved preset's
    // place in the list and not take the last entry.
    writeUserFile ("Zed", presetText ({}));
    manager().load (2);
    setPlain (ParamId::wear, 0.3f);
    // Saving has to clear the forced mark as well as take a new snapshot; either one left over
    // would keep isModified true.
    PresetManagerProbe::forceModified (manager()) = true;

    ASSERT_TRUE (manager().saveUserPreset ("  My Tone \t").wasOk());

    EXPECT_TRUE (PresetManager::userFolder().getChildFile ("My Tone.ambrel").existsAsFile());
    EXPECT_EQ (manager().getEntries().size(), static_cast<size_t> (numFactory + 2));
    EXPECT_EQ (manager().getCurrentIndex(), manager().indexOf ("My Tone", false));
    EXPECT_EQ (manager().displayName(), "My Tone");
    EXPECT_FALSE (PresetManagerProbe::currentIsFactory (manager()));
    EXPECT_FALSE (manager().isModified());

    // Same name again (the editor asks first when it is not the current preset): replaced in
    // place, still one file, and it holds the new sound.
    setPlain (ParamId::wear, 0.7f);
    ASSERT_TRUE (manager().saveUserPreset ("My Tone").wasOk());
    EXPECT_EQ (manager().getEntries().size(), static_cast<size_t> (numFactory + 2));
    EXPECT_FALSE (manager().isModified());

    // Going through the defaults first makes sure that 0.7 is read from the file and is not merely
    // still set from before the save.
    manager().load (0);
    manager().load (manager().indexOf ("My Tone", false));
    EXPECT_FLOAT_EQ (plain (ParamId::wear), 0.7f);
    EXPECT_FLOAT_EQ (plain (ParamId::tone), 0.25f) << "the rest of Riff '65 came along";
    EXPECT_EQ (listTree (PresetManager::userFolder()), juce::StringArray ({ "My Tone.ambrel", "Zed.ambrel" }));
}

TEST_F (PresetManagerTest, SaveTargetTellsWhatASaveWouldReplace)
{
    using Target = PresetManager::SaveTarget;
    // The name is what "My Lead: 78/slow" becomes once the colon and the slash are dropped, so
    // that typed text collides with this file.
    writeUserFile ("My Lead 78slow", presetText ({ { ParamId::wear, 0.24 } }));
    writeUserFile ("Other", presetText ({}));

    // A factory preset is current: every existing user preset would be replaced.
    const struct
    {
        const char* typed;
        const char* name;
        Target target;
    } fromFactory[] = {
        { "", "", Target::noName },
        { " \t ", "", Target::noName },
        { "///", "", Target::noName },
        { "Fresh", "Fresh", Target::newPreset },
        { "My Lead: 78/slow", "My Lead 78slow", Target::otherPreset },
        { "  Other ", "Other", Target::otherPreset },
        { "Gold Standard", "Gold Standard", Target::newPreset }, // factory names are no files
    };
    for (const auto& c : fromFactory)
    {
        SCOPED_TRACE (c.typed);
        // The cleaned name is checked beside the target because the target depends on it: "///"
        // loses all its characters and so counts as no name, the same as blank text.
        EXPECT_EQ (PresetManager::presetNameFor (c.typed), c.name);
        EXPECT_EQ (manager().saveTargetFor (c.typed), c.target);
    }

    // With a user preset current, its own name is "save my changes", any other still replaces.
    manager().load (manager().indexOf ("My Lead 78slow", false));
    EXPECT_EQ (manager().saveTargetFor ("My Lead 78slow"), Target::currentPreset);
    // The comparison is made after cleaning, so the colon does not turn the current preset into a
    // different one.
    EXPECT_EQ (manager().saveTargetFor ("My Lead: 78slow"), Target::currentPreset);
    EXPECT_EQ (manager().saveTargetFor ("Other"), Target::otherPreset);

    // A file saved by another instance since the last scan counts too.
    PresetManager::userFolder().getChildFile ("Late.ambrel").replaceWithText (presetText ({}));
    // No rescan has happened, so the list does not know this file. The answer has to come from the
    // disk.
    EXPECT_EQ (manager().saveTargetFor ("Late"), Target::otherPreset);

    // Once the current preset is deleted its name is free of any file, hence new.
    ASSERT_TRUE (manager().deleteCurrentUserPreset().wasOk());
    EXPECT_EQ (manager().saveTargetFor ("My Lead 78slow"), Target::newPreset);
}

TEST_F (PresetManagerTest, FailedSavesSayWhyAndChangeNothing)
{
    const auto folder = PresetManager::userFolder();
    writeUserFile ("Keep", presetText ({ { ParamId::fuzz, 0.1 } }));
    // A folder, not empty, where the file would go.
    folder.getChildFile ("Taken.ambrel").getChildFile ("inside").create();

    const auto noName = juce::String ("A preset needs a name: type one, then save again.");
    // The cases fail at three different points: no name is left after cleaning, the target cannot
    // be written, or the folder cannot be made. The messages quote the cleaned name, so "Fine:
    // Name" is reported as "Fine Name".
    const struct
    {
        const char* typed;
        bool blockFolder;
        juce::String message;
    } cases[] = {
        { "", false, noName },
        { "   ", false, noName },
        { " \t\n ", false, noName },
        { "///", false, noName },
        { "?*:|", false, noName },
        { "Taken", false,
          "\"Taken\" was not saved: it could not be written to the preset folder " + folder.getFullPathName()
              + ". The disk may be full, or the folder read-only." },
        { "Fine: Name", true,
          "\"Fine Name\" was not saved: the preset folder " + folder.getFullPathName() + " could not be created." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << '"' << c.typed << '"');
        const auto blocker = folder.getParentDirectory().getChildFile ("Blocked");
        if (c.blockFolder)
        {
            // The preset folder's place is taken by a plain file, so it cannot be created.
            folder.moveFileTo (blocker);
            // The same File object now stands for a plain file, and the real folder waits under
            // the name "Blocked" with its contents intact.
            folder.replaceWithText ("in the way");
        }

        // A built-in preset needs no file, so this works even while the folder is out of the way.
        // The change to wear then gives an unsaved edit that the failed save has to keep.
        manager().load (5);
        setPlain (ParamId::wear, 0.6f);
        const auto entries = manager().getEntries().size();

        const auto result = manager().saveUserPreset (c.typed);

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.message);
        EXPECT_EQ (manager().getCurrentIndex(), 5);
        EXPECT_TRUE (manager().isModified());
        // With the folder blocked, a rescan would find no files and lose "Keep", so the count also
        // shows that a failed save leaves the list alone.
        EXPECT_EQ (manager().getEntries().size(), entries);

        if (c.blockFolder)
        {
            // The save must not clear away a file that stands where its folder should be.
            EXPECT_TRUE (folder.existsAsFile());
            folder.deleteFile();
            // The folder returns to its place before the listing below, which expects the same
            // contents after each case, blocked or not.
            blocker.moveFileTo (folder);
        }
        EXPECT_EQ (listTree (folder), juce::StringArray ({ "Keep.ambrel", "Taken.ambrel", "Taken.ambrel/inside" }))
            << "no partial or temporary file left behind";
    }
}

TEST_F (PresetManagerTest, TypedNamesNeverWriteOutsideThePresetFolder)
{
    // Three levels up from Audio/Presets/Ambrel is the configuration folder itself.
    const auto configRoot = PresetManager::userFolder().getParentDirectory().getParentDirectory().getParentDirectory();
    // It has to exist before the first listing. Just the three folders below it are taken out of
    // the second one, so a configuration folder made by the saves would show up as a difference.
    ASSERT_TRUE (configRoot.createDirectory().wasOk());
    const auto outsideBefore = listTree (configRoot.getParentDirectory());

    // Separators are removed rather than refused. "../escape" becomes "..escape", and six "../"
    // leave twelve dots before "tmpescape", which is an ordinary file name without a slash. Line
    // breaks and control characters stay, and 300 letters are cut to 128.
    const struct
    {
        juce::String typed, fileName;
    } cases[] = {
        { "../escape", "..escape" },
        { "../../../../../../tmp/escape", "............tmpescape" },
        { "a/b\\c", "abc" },
        { "..", ".." },
        { ".", "." },
        { "/etc/passwd", "etcpasswd" },
        { "x\ny\x01z", "x\ny\x01z" },
        { juce::String::repeatedString ("n", 300), juce::String::repeatedString ("n", 128) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.quoted().toStdString());
        const auto result = manager().saveUserPreset (c.typed);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        const auto file = PresetManager::userFolder().getChildFile (c.fileName + ".ambrel");
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getParentDirectory(), PresetManager::userFolder());
        EXPECT_EQ (manager().displayName(), c.fileName);
        EXPECT_TRUE (manager().currentIsUserPreset());
        // Each file is removed once checked, so anything left in the listings after the loop was
        // written somewhere else.
        file.deleteFile();
    }

    EXPECT_EQ (listTree (PresetManager::userFolder()), juce::StringArray());
    EXPECT_EQ (listTree (configRoot), juce::StringArray ({ "Audio", "Audio/Presets", "Audio/Presets/Ambrel" }));
    auto outsideAfter = listTree (configRoot.getParentDirectory());
    // The preset folder and its parents are the one change that saving may leave, so they are
    // taken out before the comparison.
    outsideAfter.removeString (".config/Audio");
    outsideAfter.removeString (".config/Audio/Presets");
    outsideAfter.removeString (".config/Audio/Presets/Ambrel");
    EXPECT_EQ (outsideAfter, outsideBefore);
}

TEST_F (PresetManagerTest, DeletingTheCurrentUserPresetLeavesItsNameMarkedAsModified)
{
    const auto file = writeUserFile ("Doomed", presetText ({ { ParamId::wear, 0.4 } }));
    writeUserFile ("Other", presetText ({}));
    manager().load (manager().indexOf ("Doomed", false));
    const auto values = allValues();

    ASSERT_TRUE (manager().deleteCurrentUserPreset().wasOk());

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (manager().getCurrentIndex(), -1);
    // Unlike a file that vanished by itself, which leaves "Untitled", a deletion passes the
    // preset's name on to the stored name.
    EXPECT_EQ (PresetManagerProbe::currentName (manager()), "Doomed");
    EXPECT_EQ (manager().displayName(), "Doomed");
    // No value has changed, so comparing with the snapshot alone would say unmodified.
    EXPECT_TRUE (manager().isModified());
    EXPECT_EQ (manager().getEntries().size(), static_cast<size_t> (numFactory + 1));
    EXPECT_EQ (allValues(), values) << "the sound stays as it was";

    // Nothing to delete now, nor while a factory preset is current.
    EXPECT_TRUE (manager().deleteCurrentUserPreset().failed());
    manager().load (1);
    EXPECT_TRUE (manager().deleteCurrentUserPreset().failed());
    EXPECT_EQ (manager().getCurrentIndex(), 1);
    EXPECT_FALSE (manager().isModified());
    EXPECT_TRUE (PresetManager::userFolder().getChildFile ("Other.ambrel").existsAsFile());
}

TEST_F (PresetManagerTest, DeletingMovesTheFileToTheTrashOrKeepsIt)
{
    // A profile without any trash folder: it is made, and the entry lets a file manager restore.
    const auto trash = UserTrash::homeTrash();
    // This removes the whole folder around the Trash and not just the Trash, so deleting has to
    // create the parents too.
    trash.getParentDirectory().deleteRecursively();

    const auto file = writeUserFile ("Trash Me", presetText ({ { ParamId::wear, 0.4 } }));
    manager().load (numFactory);
    ASSERT_TRUE (manager().deleteCurrentUserPreset().wasOk());

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (trash.getChildFile ("files/Trash Me.ambrel").loadFileAsString(),
               presetText ({ { ParamId::wear, 0.4 } }));
    // The line breaks on both sides make this match a whole line. The path is percent-encoded, so
    // "Trash Me.ambrel" has to appear as "Trash%20Me.ambrel".
    EXPECT_TRUE (trash.getChildFile ("info/Trash Me.ambrel.trashinfo")
                     .loadFileAsString()
                     .contains ("\nPath=" + file.getFullPathName().replace (" ", "%20") + "\n"));
    EXPECT_EQ (manager().getCurrentIndex(), -1);

    // Where the trash cannot be made the preset stays, current and listed, and the user is told.
    trash.deleteRecursively();
    // A plain file in the Trash's place keeps the folder from being created, so the move cannot
    // even begin.
    trash.replaceWithText ("not a folder");
    const auto kept = writeUserFile ("Keep Me", presetText ({}));
    manager().load (manager().indexOf ("Keep Me", false));

    const auto result = manager().deleteCurrentUserPreset();

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(),
               "\"Keep Me\" was kept in the preset folder: it could not be moved to the Trash. The Trash folder "
                   + trash.getFullPathName() + " could not be created.");
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_TRUE (manager().currentIsUserPreset());
    EXPECT_EQ (manager().displayName(), "Keep Me");
    // The forced mark belongs to a deletion that worked. After a failed one the file still holds
    // this sound.
    EXPECT_FALSE (manager().isModified());

    // Takes the plain file away again, since a later deletion in the same home could not create
    // its Trash.
    trash.getParentDirectory().deleteRecursively();
}

// Needs no fixture: userFolder is static and reads the environment on each call, so changing the
// variable is enough.
TEST (PresetFolder, FollowsXdgConfigHomeWhenItIsAnAbsolutePath)
{
    // Copied into a String at once, because the pointer from getenv may no longer be valid after
    // setenv.
    const juce::String saved = std::getenv ("XDG_CONFIG_HOME");
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    setenv ("XDG_CONFIG_HOME", "/srv/elsewhere", 1);
    // The path is just worked out; nothing has to exist there and nothing is created.
    EXPECT_EQ (PresetManager::userFolder().getFullPathName(), "/srv/elsewhere/Audio/Presets/Ambrel");

    // A relative path and an empty value both count as not set and give the folder under the home.
    for (const char* ignored : { "relative/config", "" })
    {
        setenv ("XDG_CONFIG_HOME", ignored, 1);
        EXPECT_EQ (PresetManager::userFolder(), home.getChildFile (".config/Audio/Presets/Ambrel")) << ignored;
    }

    unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (PresetManager::userFolder(), home.getChildFile (".config/Audio/Presets/Ambrel"));

    // The variable belongs to the whole process, so later tests would look in another folder if it
    // were not put back.
    setenv ("XDG_CONFIG_HOME", saved.toRawUTF8(), 1);
}

TEST_F (PresetManagerTest, HostProgramsAreTheFactoryPresets)
{
    const auto& presets = getFactoryPresets();
    ASSERT_EQ (processor->getNumPrograms(), numFactory);
    for (int i = 0; i < numFactory; ++i)
        EXPECT_EQ (processor->getProgramName (i), presets[static_cast<size_t> (i)].name);
    EXPECT_EQ (processor->getProgramName (-1), "");
    EXPECT_EQ (processor->getProgramName (numFactory), "");
    EXPECT_EQ (processor->getCurrentProgram(), 0);

    processor->setCurrentProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (manager().displayName(), "Surf Spring");
    // The index and the name could change without any sound being loaded; this value shows that
    // the preset's parameters arrived.
    EXPECT_FLOAT_EQ (plain (ParamId::verbDecay), 0.7f);

    // An edit that any load of program 3 would wipe out, so a request outside the range cannot
    // pass by being turned into a reload.
    setPlain (ParamId::wear, 0.5f);
    for (const int outside : { -1, numFactory, 1000 })
    {
        processor->setCurrentProgram (outside);
        EXPECT_EQ (processor->getCurrentProgram(), 3);
        EXPECT_FLOAT_EQ (plain (ParamId::wear), 0.5f);
    }

    processor->changeProgramName (3, "Renamed");
    // Renaming is accepted without an error and has no effect, as the built-in names are fixed.
    EXPECT_EQ (processor->getProgramName (3), "Surf Spring");

    // User presets are not host programs.
    writeUserFile ("Mine", presetText ({}));
    manager().load (numFactory);
    // A host expects a program between 0 and 13, so index 14 of the user preset cannot be passed
    // on. Program 0 stands in for it, and likewise when no preset is current.
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    manager().markCurrent (-1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}
