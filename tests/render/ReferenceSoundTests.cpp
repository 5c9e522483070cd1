#include "ReferenceCases.h"
#include "support/NullTest.h"

#include <gtest/gtest.h>

// The null test of the whole plugin: each reference case rendered by this build against the render
// stored in tests/references/sound/. The tolerance is far below anything audible, so a refactor or
// another framework version passes, while a changed gain, delay or preset value does not.
// scripts/update-references.sh renews the references when a change means to alter the sound.

namespace
{
class ReferenceSound : public ::testing::TestWithParam<size_t>
{
};

std::string testName (const ::testing::TestParamInfo<size_t>& renderCase)
{
    return ReferenceCases::cases()[renderCase.param]
        .path()
        .upToLastOccurrenceOf (".", false, false)
        .replaceCharacters ("/-", "__")
        .toStdString();
}
} // namespace

TEST_P (ReferenceSound, MatchesItsReference)
{
    const auto& renderCase = ReferenceCases::cases()[GetParam()];
    const auto referenceFile =
        juce::File (AMBREL_REFERENCE_DIR).getChildFile ("sound").getChildFile (renderCase.path());

    juce::AudioBuffer<float> reference, rendered;
    ASSERT_TRUE (ReferenceCases::readAudio (referenceFile, reference))
        << "no reference " << referenceFile.getFullPathName() << " (scripts/update-references.sh writes it)";
    ASSERT_EQ (ReferenceCases::render (renderCase, rendered), "");

    const auto residual = NullTest::measure (reference, ReferenceCases::atReferencePrecision (rendered));
    if (residual.withinTolerance())
        return;

    // What this build rendered, and what it added, to listen to.
    const auto stem = juce::File (AMBREL_REFERENCE_FAILURE_DIR)
                          .getChildFile ("sound")
                          .getChildFile (renderCase.path())
                          .withFileExtension ({});
    const auto renderFile = stem.withFileExtension ("wav");
    const auto residualFile = stem.getSiblingFile (stem.getFileName() + "-residual.wav");
    EXPECT_EQ (ReferenceCases::writeFloatWav (renderFile, rendered, renderCase.sampleRate), "");
    if (residual.sameShape)
    {
        EXPECT_EQ (ReferenceCases::writeFloatWav (residualFile, NullTest::difference (reference, rendered),
                                                  renderCase.sampleRate),
                   "");
    }

    ADD_FAILURE() << renderCase.path()
                  << " no longer sounds like its reference: " << NullTest::describe (residual, renderCase.sampleRate)
                  << " (tolerance: peak " << NullTest::peakToleranceDb << " dBFS, RMS " << NullTest::rmsToleranceDb
                  << " dBFS)"
                  << "\n  this build's render: " << renderFile.getFullPathName()
                  << (residual.sameShape ? "\n  the residual: " + residualFile.getFullPathName() : juce::String())
                  << "\n  a change meant to alter the sound renews the references: scripts/update-references.sh";
}

INSTANTIATE_TEST_SUITE_P (Cases, ReferenceSound, ::testing::Range<size_t> (0, ReferenceCases::cases().size()),
                          testName);
