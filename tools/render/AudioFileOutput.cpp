#include "AudioFileOutput.h"

#include "Quoted.h"
#include "RenderOptions.h"

#include <cstring>

namespace
{
/** libFLAC's own default level: most of the size gain of the slowest level at a fraction of its time. */
constexpr int flacCompressionLevel = 5;

std::unique_ptr<juce::AudioFormat> formatFor (RenderOptions::FileType type)
{
    switch (type)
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

/** The framework's WAV writer gives floating-point samples a bare 16-byte format chunk, which
    readers such as sox warn about: every format other than integer PCM carries the size of its
    extension (here none), and its files hold a "fact" chunk with the number of frames. The writer
    puts a 52-byte padding chunk in front of the format chunk (room for the header of a file too
    long for plain RIFF), so both fit in place: the padding shrinks by what they add and no audio
    moves. A layout other than the one checked here (a file long enough for the wider header, whose
    format chunk already is the extensible one) is left as it is. Returns false on a write error. */
bool completeFloatFormatChunk (const juce::File& file)
{
    constexpr int junkAt = 12, formatAt = 72, dataAt = 96, headerBytes = 104;
    constexpr int floatFormatTag = 3;

    juce::MemoryBlock header;
    if (juce::FileInputStream in (file); ! in.openedOk() || in.readIntoMemoryBlock (header, headerBytes) != headerBytes)
        return true;

    const auto* bytes = static_cast<const char*> (header.getData());
    const auto word = [bytes] (int at) { return juce::ByteOrder::littleEndianInt (bytes + at); };
    const auto half = [bytes] (int at) { return juce::ByteOrder::littleEndianShort (bytes + at); };
    const auto is = [bytes] (int at, const char* id) { return std::memcmp (bytes + at, id, 4) == 0; };

    if (! (is (0, "RIFF") && is (8, "WAVE") && is (junkAt, "JUNK") && word (junkAt + 4) == formatAt - junkAt - 8
           && is (formatAt, "fmt ") && word (formatAt + 4) == 16 && half (formatAt + 8) == floatFormatTag
           && is (dataAt, "data")))
        return true;

    const auto blockAlign = half (formatAt + 20);
    const auto frames = blockAlign > 0 ? word (dataAt + 4) / blockAlign : 0u;

    juce::MemoryOutputStream patch;
    constexpr int formatBytes = 18, factBytes = 4;
    constexpr int junkBytes = dataAt - junkAt - 8 - (8 + formatBytes) - (8 + factBytes);
    patch.write ("JUNK", 4);
    patch.writeInt (junkBytes);
    patch.writeRepeatedByte (0, junkBytes);
    patch.write ("fmt ", 4);
    patch.writeInt (formatBytes);
    patch.write (bytes + formatAt + 8, 16);
    patch.writeShort (0); // cbSize: no extension
    patch.write ("fact", 4);
    patch.writeInt (factBytes);
    patch.writeInt (static_cast<int> (frames));
    jassert (static_cast<int> (patch.getDataSize()) == dataAt - junkAt);

    juce::FileOutputStream out (file); // opens without truncating
    if (! out.openedOk() || ! out.setPosition (junkAt) || ! out.write (patch.getData(), patch.getDataSize()))
        return false;
    out.flush();
    return out.getStatus().wasOk();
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
    numChannels = channels;

    const auto type = fileTypeOf (target.getFullPathName());
    if (! type.has_value())
        return "cannot write " + quoted (target) + ": its extension names no type this program writes; use "
               + writableExtensions();
    format = formatFor (*type);
    floatWav = *type == RenderOptions::FileType::wav && bits == 32;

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

    if (floatWav && ! completeFloatFormatChunk (temporary->getFile()))
    {
        discard();
        return "writing " + quoted (target) + " failed: its header could not be completed";
    }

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
