#include "editor/DeckTestTools.h"
#include "editor/GuiTestTools.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <iostream>

// The whole editor, painted in a few states that together show every painted element, against the
// pictures stored in tests/references/editor/ (within the picture tolerance). One of them is the
// README's picture. scripts/update-references.sh renews them when a change means to alter the look:
// it runs these tests with AMBREL_RENEW_REFERENCES=1, which writes each picture as the reference.

namespace
{
struct EditorState
{
    const char* name;
    const char* preset;                                // a factory preset, loaded first
    std::vector<std::pair<const char*, float>> values; // plain values, set before the editor opens
    bool editedUserPreset = false;                     // save the values as a user preset, then move a knob
    float scale = 1.0f;
};

const std::vector<EditorState>& states()
{
    static const std::vector<std::pair<const char*, float>> everyModuleOn {
        { "tremOn", 1.0f },       { "echoOn", 1.0f },     { "fuzzOctave", 1.0f }, { "fuzzType", 1.0f },
        { "tremHarmonic", 1.0f }, { "tremShape", 1.0f },  { "tremSync", 1.0f },   { "echoSync", 1.0f },
        { "echoHold", 1.0f },     { "echoStereo", 2.0f }, { "verbType", 1.0f },   { "verbPreDelay", 1.0f },
        { "wear", 0.6f },
    };
    static const std::vector<EditorState> all {
        { "defaults", "Gold Standard", {} },
        { "every-module-on", "Gold Standard", everyModuleOn },
        { "deck-stopped", "Gold Standard", { { "bypass", 1.0f } } },
        { "78-rpm-pitch-moved", "Gold Standard", { { "ttRpm", 2.0f }, { "ttPitch", 5.5f } } },
        { "user-preset-edited", "Gold Standard", { { "echoOn", 1.0f }, { "tone", 0.3f } }, true },
        // The README's picture: sharp on a high-density screen, shown at the editor's own size.
        { "psych-67-at-scale-2", "Psych '67", {}, false, 2.0f },
        // Between the two: every scaled part drawn for 1.5 screen pixels to one, the turning
        // label and the knob caps included.
        { "every-module-on-at-scale-1.5", "Gold Standard", everyModuleOn, false, 1.5f },
    };
    return all;
}

juce::Image paint (const EditorState& state)
{
    PresetManager::userFolder().deleteRecursively();
    SorvaneAudioProcessor processor;
    const auto set = [&processor] (const char* id, float value)
    { DeckTest::setPlain (*processor.apvts.getParameter (id), value); };
    auto& presets = processor.presetManager;
    presets.load (presets.indexOf (state.preset, true));
    for (const auto& [id, value] : state.values)
        set (id, value);
    if (state.editedUserPreset)
    {
        EXPECT_TRUE (presets.saveUserPreset ("My Lead").wasOk());
        set ("fuzz", 0.55f);
    }

    SorvaneAudioProcessorEditor editor (processor);
    // The editor is opaque: kept without an alpha channel, the pictures take a quarter less room.
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, state.scale);
    PresetManager::userFolder().deleteRecursively();
    return picture.convertedToFormat (juce::Image::RGB);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

class ReferencePicture : public ::testing::TestWithParam<size_t>
{
};

std::string testName (const ::testing::TestParamInfo<size_t>& state)
{
    return juce::String (states()[state.param].name).replaceCharacters ("-.", "__").toStdString();
}
} // namespace

TEST_P (ReferencePicture, MatchesItsReference)
{
    const auto& state = states()[GetParam()];
    const auto fileName = juce::String (state.name) + ".png";
    const auto referenceFile = juce::File (AMBREL_REFERENCE_DIR).getChildFile ("editor").getChildFile (fileName);
    const auto actual = paint (state);
    ASSERT_TRUE (actual.isValid());

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    const auto difference = GuiTestTools::comparePictures (reference, actual);
    std::cout << "editor/" << fileName << ": "
              << (reference.isValid() ? difference.describe() : juce::String ("new (no reference yet)"))
              << (reference.isValid() && ! difference.withinTolerance() ? "  BEYOND THE TOLERANCE" : "") << std::endl;

    if (juce::SystemStats::getEnvironmentVariable ("AMBREL_RENEW_REFERENCES", {}) == "1")
    {
        EXPECT_TRUE (writePng (actual, referenceFile)) << referenceFile.getFullPathName();
        return;
    }

    ASSERT_TRUE (reference.isValid()) << "no reference " << referenceFile.getFullPathName()
                                      << " (scripts/update-references.sh writes it)";
    if (difference.withinTolerance())
        return;

    const auto failures = juce::File (AMBREL_REFERENCE_FAILURE_DIR).getChildFile ("editor");
    const auto actualFile = failures.getChildFile (juce::String (state.name) + "-actual.png");
    const auto diffFile = failures.getChildFile (juce::String (state.name) + "-diff.png");
    EXPECT_TRUE (writePng (actual, actualFile));
    if (difference.sameSize)
    {
        EXPECT_TRUE (writePng (GuiTestTools::differenceImage (reference, actual), diffFile));
    }

    ADD_FAILURE() << "the editor (" << state.name << ") no longer looks like its reference: " << difference.describe()
                  << " (tolerance: " << GuiTestTools::pictureLevelTolerance << " levels on at most "
                  << GuiTestTools::picturePixelTolerance << " pixels)"
                  << "\n  this build's picture: " << actualFile.getFullPathName()
                  << (difference.sameSize
                          ? "\n  the differing pixels (red beyond the tolerance): " + diffFile.getFullPathName()
                          : juce::String())
                  << "\n  a change meant to alter the look renews the references: scripts/update-references.sh";
}

INSTANTIATE_TEST_SUITE_P (States, ReferencePicture, ::testing::Range<size_t> (0, states().size()), testName);
