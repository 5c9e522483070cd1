/*
 * Expands the inputs of a batch into a checked list of source and output pairs before any
 * rendering starts. plan() first gathers the sources in the order given, opening folders one level
 * deep, and then derives an output path for each and looks for clashes. Problems come back in the
 * Plan, as an error with an exit code or as warnings that leave the plan usable.
 */
#include "BatchInputs.h"

#include "Quoted.h"
#include "RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>

namespace BatchInputs
{
namespace
{
/** The audio files directly inside a folder, by name; hidden files (such as the temporary files of
    a render under way) are left out. */
juce::Array<juce::File> audioFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (! entry.isHidden() && isAudioFileName (entry.getFile()))
            files.add (entry.getFile());

    // Directory order is not defined, so sort for a repeatable plan; natural comparison puts
    // "take2" before "take10".
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareNatural (b.getFileName()) < 0; });
    return files;
}
} // namespace

bool isAudioFileName (const juce::File& file)
{
    // The extensions of the formats the renderer's reader registers, which picks a format by them.
    static const auto extensions = []
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // "*.wav;*.aiff" becomes "wav;aiff", a list that hasFileExtension() accepts.
        return formats.getWildcardForAllFormats().removeCharacters ("*.");
    }();
    return file.hasFileExtension (extensions);
}

Plan plan (const juce::StringArray& inputs, const juce::File& outputFolder, RenderOptions::FileType type)
{
    Plan result;
    if (outputFolder.existsAsFile())
    {
        result.error = "cannot write into " + quoted (outputFolder) + ": it is a file";
        result.code = ExitCode::failure;
        return result;
    }

    juce::Array<juce::File> sources;
    for (const auto& input : inputs)
    {
        // An absolute input path stays as it is; only relative ones are resolved against the
        // working directory.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (input);
        if (! file.isDirectory())
        {
            sources.add (file);
            continue;
        }

        const auto found = audioFilesIn (file);
        if (found.isEmpty())
            result.warnings.add (quoted (file) + " holds no WAV, AIFF, FLAC or Ogg Vorbis files");
        sources.addArray (found);
    }

    if (sources.isEmpty())
    {
        result.error = "no audio files to render";
        result.code = ExitCode::failure;
        return result;
    }

    std::map<juce::String, juce::File> inputOfOutput;
    for (const auto& source : sources)
    {
        const auto output = outputFolder.getChildFile (source.getFileNameWithoutExtension() + extensionOf (type));
        // emplace() keeps the first source of an output path. With WAV output, "a/kick.wav" and
        // "b/kick.flac" both map to "kick.wav", so the second insertion fails and names both. A
        // file listed twice clashes with itself in the same way.
        const auto [existing, added] = inputOfOutput.emplace (output.getFullPathName(), source);
        if (! added)
        {
            result.error = quoted (existing->second) + " and " + quoted (source) + " would both be written to "
                           + quoted (output) + "; render them into different folders";
            result.code = ExitCode::usage;
            // Drop the pairs collected so far, so that a failed plan holds no partial work.
            result.files.clear();
            return result;
        }
        result.files.push_back ({ source, output });
    }

    return result;
}
} // namespace BatchInputs
