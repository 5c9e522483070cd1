// ambrel-reference-renders: renders the reference cases (every factory preset at 48 kHz, settings
// far from the defaults at 44.1 and 96 kHz, with a fixed hiss seed) and compares them with stored
// references, case by case, or stores them as the new references. The repository keeps its set in
// tests/references/sound/, which the sound test checks on every test run; scripts/update-references.sh
// runs this tool to renew it.
//
//   ambrel-reference-renders compare [--exact] FOLDER [CASE...]  renders and compares with FOLDER's
//   ambrel-reference-renders write [--exact] FOLDER [CASE...]    renders and stores them as references
//
// The references hold 20 bits (FLAC); renders are compared at that precision. --exact keeps and
// compares every bit instead (32-bit float WAV): the way to measure how far two builds or two
// versions of the code lie apart. CASE names a case by its path below FOLDER
// ("48000Hz/01-gold-standard") or part of it; without one every case runs, and `write` also removes
// references of cases that no longer exist.

#include "ReferenceCases.h"
#include "support/NullTest.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
bool isChosen (const ReferenceCases::Case& renderCase, const juce::StringArray& chosen)
{
    if (chosen.isEmpty())
        return true;
    for (const auto& name : chosen)
        if (renderCase.path().contains (name))
            return true;
    return false;
}

juce::File referenceFile (const juce::File& folder, const ReferenceCases::Case& renderCase, bool exact)
{
    const auto file = folder.getChildFile (renderCase.path());
    return exact ? file.withFileExtension ("wav") : file;
}

/** Reference files in FOLDER that no case renders any more. */
juce::Array<juce::File> staleReferences (const juce::File& folder, bool exact)
{
    juce::Array<juce::File> stale;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, exact ? "*.wav" : "*.flac"))
    {
        bool used = false;
        for (const auto& renderCase : ReferenceCases::cases())
            used = used || referenceFile (folder, renderCase, exact) == file;
        if (! used)
            stale.add (file);
    }
    return stale;
}

int run (bool write, bool exact, const juce::File& folder, const juce::StringArray& chosen)
{
    int beyond = 0, failed = 0, changed = 0;

    for (const auto& renderCase : ReferenceCases::cases())
    {
        if (! isChosen (renderCase, chosen))
            continue;

        const auto label = renderCase.path().upToLastOccurrenceOf (".", false, false);
        const auto file = referenceFile (folder, renderCase, exact);
        juce::AudioBuffer<float> rendered;
        if (auto error = ReferenceCases::render (renderCase, rendered); error.isNotEmpty())
        {
            std::cerr << label << ": " << error << "\n";
            ++failed;
            continue;
        }
        if (! exact)
        {
            // A reference holds nothing beyond full scale.
            if (const auto peak = rendered.getMagnitude (0, rendered.getNumSamples()); peak >= 1.0f)
                std::cerr << label << ": peaks at " << juce::Decibels::gainToDecibels (peak)
                          << " dBFS, beyond what a reference holds\n";
            rendered = ReferenceCases::atReferencePrecision (rendered);
        }

        juce::AudioBuffer<float> reference;
        if (! ReferenceCases::readAudio (file, reference))
        {
            std::cout << label << ": new (no reference yet)" << std::endl;
            ++changed;
        }
        else
        {
            const auto residual = NullTest::measure (reference, rendered);
            const auto beyondTolerance = ! residual.withinTolerance();
            std::cout << label << ": " << NullTest::describe (residual, renderCase.sampleRate)
                      << (beyondTolerance ? "  BEYOND THE TOLERANCE" : "") << std::endl;
            beyond += beyondTolerance ? 1 : 0;
            changed += residual.identical() ? 0 : 1;
        }

        if (write)
            if (auto error = exact ? ReferenceCases::writeFloatWav (file, rendered, renderCase.sampleRate)
                                   : ReferenceCases::writeReference (file, rendered, renderCase.sampleRate);
                error.isNotEmpty())
            {
                std::cerr << label << ": " << error << "\n";
                ++failed;
            }
    }

    if (chosen.isEmpty())
        for (const auto& file : staleReferences (folder, exact))
        {
            std::cout << file.getRelativePathFrom (folder) << ": no longer a case" << (write ? ", removed" : "")
                      << std::endl;
            ++changed;
            if (write)
                file.deleteFile();
        }

    std::cout << changed << " case(s) differ from the references, " << beyond << " beyond the tolerance (peak "
              << NullTest::peakToleranceDb << " dBFS, RMS " << NullTest::rmsToleranceDb << " dBFS)"
              << (write ? "; references written" : "") << std::endl;
    if (failed > 0)
        return 1;
    return write || beyond == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    const auto mode = arguments[0];
    arguments.remove (0);
    const auto exact = arguments[0] == "--exact";
    if (exact)
        arguments.remove (0);

    if ((mode != "write" && mode != "compare") || arguments.isEmpty())
    {
        std::cerr << "Usage: ambrel-reference-renders compare|write [--exact] FOLDER [CASE...]\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);
    arguments.remove (0);
    return run (mode == "write", exact, folder, arguments);
}
