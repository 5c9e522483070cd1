#include "AudioFileOutput.h"

#include "Quoted.h"
#include "RenderOptions.h"

namespace
{
/** libFLAC's own default level: most of the size gain of the slowest level at a fraction of its time. */
constexpr int flacCompressionLevel = 5;

std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& target)
{
    switch (fileTypeOf (target.getFullPathName()))
    {
        case RenderOptions::FileType::aiff:
            return std::make_unique<juce::AiffAudioFormat>();
        case RenderOptions::FileType::flac:
            return std::make_unique<juce::FlacAudioFormat>();
        case RenderOptions::FileType::wav:
            break;
    }
    return std::make_unique<juce::WavAudioFormat>();
}
} // namespace

AudioFileOutput::~AudioFileOutput()
{
    discard();
}

juce::String AudioFileOutput::open (const juce::File& targetFile, double rate, int channels, int bits)
{
    discard();
    target = targetFile;
    format = formatFor (target);
    numChannels = channels;

    if (target.isDirectory())
        return "cannot write " + quoted (target) + ": it is a folder";

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return "cannot write " + quoted (target) + ": the folder " + quoted (folder) + " does not exist";

    temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary->getFile());
    if (! stream->openedOk())
    {
        const auto reason = stream->getStatus().getErrorMessage();
        stream.reset();
        discard();
        return "cannot write " + quoted (target) + ": " + (reason.isNotEmpty() ? reason : "the folder is not writable");
    }

    writer.reset (format->createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels), bits, {},
                                           flacCompressionLevel));
    if (writer == nullptr)
    {
        stream.reset();
        discard();
        const auto name = format->getFormatName(); // "WAV file", "AIFF file", "FLAC file"
        return "cannot write " + quoted (target) + ": " + (name.startsWith ("A") ? "an " : "a ") + name
               + " cannot hold " + juce::String (channels) + " channels of " + juce::String (bits) + "-bit audio at "
               + juce::String (rate) + " Hz";
    }

    stream.release(); // now owned by the writer
    return {};
}

bool AudioFileOutput::write (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, start, numSamples);
}

juce::String AudioFileOutput::commit (juce::int64 expectedSamples)
{
    if (writer == nullptr || temporary == nullptr)
        return "cannot write " + quoted (target) + ": the file was not opened";

    writer.reset(); // completes the header and closes the file

    // A full disk shows up only as a short file: read back what was written before replacing
    // anything.
    const std::unique_ptr<juce::AudioFormatReader> check (
        format->createReaderFor (temporary->getFile().createInputStream().release(), true));
    if (check == nullptr || check->lengthInSamples != expectedSamples
        || static_cast<int> (check->numChannels) != numChannels)
    {
        discard();
        return "writing " + quoted (target) + " failed: the file came out incomplete (is the disk full?)";
    }

    if (! temporary->overwriteTargetFileWithTemporary())
    {
        discard();
        return "cannot replace " + quoted (target) + " with the rendered file";
    }

    temporary.reset();
    return {};
}

void AudioFileOutput::discard()
{
    writer.reset();
    if (temporary != nullptr)
        temporary->deleteTemporaryFile();
    temporary.reset();
}
