/*
 * Writes a WAV file under a temporary name and puts it in the target's place only once it is
 * complete. The calls go open(), then write() for each block, then commit() with the number of
 * samples expected. Until commit() succeeds an existing target keeps its content, and discard(),
 * which the destructor also calls, removes the temporary file.
 */
#include "WavFileOutput.h"

namespace
{
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}
} // namespace

WavFileOutput::~WavFileOutput()
{
    discard();
}

juce::String WavFileOutput::open (const juce::File& targetFile, double rate, int channels, int bits)
{
    // Drops what an earlier open() without a commit() left behind.
    discard();
    target = targetFile;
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
        // Closed before discard() deletes the file, as some systems refuse to delete an open one.
        stream.reset();
        discard();
        return "cannot write " + quoted (target) + ": " + (reason.isNotEmpty() ? reason : "the folder is not writable");
    }

    juce::WavAudioFormat wav;
    // The stream is only lent here: the writer takes ownership if it is created, but on failure
    // the stream still belongs to this function.
    writer.reset (wav.createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels), bits, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        discard();
        return "cannot write " + quoted (target) + ": a WAV file cannot hold " + juce::String (channels)
               + " channels of " + juce::String (bits) + "-bit audio at " + juce::String (rate) + " Hz";
    }

    stream.release(); // now owned by the writer
    return {};
}

bool WavFileOutput::write (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // False before open() and after commit(), when there is no writer.
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, start, numSamples);
}

juce::String WavFileOutput::commit (juce::int64 expectedSamples)
{
    if (writer == nullptr || temporary == nullptr)
        return "cannot write " + quoted (target) + ": the file was not opened";

    writer.reset(); // completes the header and closes the file

    // A full disk shows up only as a short file: read back what was written before replacing
    // anything.
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> check (
        wav.createReaderFor (temporary->getFile().createInputStream().release(), true));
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

void WavFileOutput::discard()
{
    // The writer keeps the file open, so it has to go before the file is deleted.
    writer.reset();
    if (temporary != nullptr)
        temporary->deleteTemporaryFile();
    temporary.reset();
}
