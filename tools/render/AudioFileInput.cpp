#include "AudioFileInput.h"

#include "Quoted.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace AudioFileInput
{
namespace
{
/** Where the chunks of a RIFF (WAV) or IFF (AIFF) file are, found by walking them as the
    framework's readers walk them. A file with a chunk that runs past its end is refused as damaged:
    the readers would read on past the end (the WAV reader, in such a list chunk, for ever), and
    only with every chunk inside the file does the file's size bound the length it may claim. */
struct ChunkWalk
{
    bool insideFile = true;            ///< every chunk ends inside the file
    std::vector<juce::int64> notAudio; ///< positions of the IDs of the chunks the audio does not need

    /** The most channels a WAV format chunk declares. The WAV reader lays out a speaker for each
        before anything can be checked, with speaker types past the end of their enumeration
        when there are hundreds. */
    unsigned int wavChannels = 0;
};

ChunkWalk walkChunks (juce::InputStream& stream)
{
    ChunkWalk walk;
    const auto size = stream.getTotalLength();
    char id[4] = {};
    stream.setPosition (0);
    stream.read (id, 4);

    const auto is = [&id] (const char* name) { return std::memcmp (id, name, 4) == 0; };
    const bool rf64 = is ("RF64");
    const bool riff = rf64 || is ("RIFF");
    if (! riff && ! is ("FORM"))
        return walk;

    constexpr juce::int64 headerBytes = 8;
    juce::int64 rf64DataLength = 0;

    for (juce::int64 position = 12; position + headerBytes <= size;)
    {
        stream.setPosition (position);
        stream.read (id, 4);
        const auto length = static_cast<juce::uint32> (riff ? stream.readInt() : stream.readIntBigEndian());
        const auto start = position + headerBytes;
        auto end = start + static_cast<juce::int64> (length);

        // RF64 keeps the real data length in its ds64 chunk; the data chunk's own says -1.
        if (rf64 && is ("ds64") && length >= 28)
        {
            stream.setPosition (start + 8);
            rf64DataLength = stream.readInt64();
        }
        if (rf64 && is ("data") && rf64DataLength > 0)
            end = start + rf64DataLength;

        if (riff && is ("fmt ") && length >= 4)
        {
            stream.setPosition (start + 2);
            walk.wavChannels = juce::jmax (walk.wavChannels, static_cast<unsigned int> (stream.readShort() & 0xffff));
        }

        if (end > size)
        {
            walk.insideFile = false;
            return walk;
        }

        const bool audio =
            riff ? (is ("fmt ") || is ("data") || is ("ds64")) : (is ("COMM") || is ("SSND") || is ("FVER"));
        if (! audio)
            walk.notAudio.push_back (position);

        // WAV pads a chunk of odd length; AIFF pads to the next even position in the file.
        position = riff ? end + (end - start) % 2 : end + end % 2;
    }

    return walk;
}

/** The bytes of a WAV or AIFF file with every chunk the audio does not need renamed "JUNK", which
    the framework's readers skip. Their parsers of markers, loops, cue lists and broadcast or loop
    library metadata trust the counts and lengths inside those chunks (one reads past the end of an
    Apple Loops category chunk, another reads 65535 markers out of a chunk of a few bytes), and the
    renderer uses none of it. */
class AudioChunksOnly final : public juce::InputStream
{
public:
    AudioChunksOnly (std::unique_ptr<juce::InputStream> file, std::vector<juce::int64> idsToHide)
        : source (std::move (file)), hidden (std::move (idsToHide))
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const auto start = source->getPosition();
        const auto count = source->read (destBuffer, maxBytesToRead);
        auto* bytes = static_cast<char*> (destBuffer);

        // The IDs that overlap the bytes read, from the first that ends after their start.
        for (auto id = std::upper_bound (hidden.begin(), hidden.end(), start - idBytes);
             id != hidden.end() && *id < start + count; ++id)
            for (int i = 0; i < idBytes; ++i)
                if (const auto at = *id + i - start; at >= 0 && at < count)
                    bytes[at] = junk[i];

        return count;
    }

private:
    static constexpr int idBytes = 4;
    static constexpr const char* junk = "JUNK";

    std::unique_ptr<juce::InputStream> source;
    std::vector<juce::int64> hidden; ///< ascending
};

/** A reader that goes on reporting what was checked and never asks its source for audio beyond the
    checked length. The framework's FLAC reader takes a new length, rate and channel count from any
    stream header it meets while decoding, so a damaged file could otherwise grow under the reader
    of its first report. */
class CheckedReader final : public juce::AudioFormatReader
{
public:
    explicit CheckedReader (std::unique_ptr<juce::AudioFormatReader> toCheck)
        : AudioFormatReader (nullptr, toCheck->getFormatName()), source (std::move (toCheck))
    {
        sampleRate = source->sampleRate;
        bitsPerSample = source->bitsPerSample;
        lengthInSamples = source->lengthInSamples;
        numChannels = source->numChannels;
        usesFloatingPointData = source->usesFloatingPointData;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);
        return numSamples <= 0
               || source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                       numSamples);
    }

private:
    std::unique_ptr<juce::AudioFormatReader> source;
};

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto format = reader.getFormatName();
    return format == juce::WavAudioFormat().getFormatName() || format == juce::AiffAudioFormat().getFormatName();
}

/** The most sample frames a file of `bytes` bytes can hold. Uncompressed audio takes its frame size
    for every frame (an AIFF reader that found no sound data reports the length its header claims).
    FLAC and Vorbis code a block of silence in a few bytes, which with their framing stays far
    below 8192 frames a byte. A reader that reports more believed a damaged header, and reading would
    go on long past the data. */
juce::int64 mostFramesIn (const juce::AudioFormatReader& reader, juce::int64 bytes)
{
    constexpr juce::int64 compressedFramesPerByte = 8192;
    if (isUncompressed (reader))
        return bytes / (reader.numChannels * reader.bitsPerSample / 8);
    return bytes * compressedFramesPerByte;
}

juce::String tooManyChannels (const juce::String& name, unsigned int channels)
{
    return name + " has " + juce::String (channels) + " channels; only mono and stereo files can be processed";
}

/** Why the renderer cannot use what `reader` reports about the file `name`, or an empty string. */
juce::String checkReport (const juce::AudioFormatReader& reader, const juce::String& name, juce::int64 streamBytes)
{
    if (reader.numChannels > 2)
        return tooManyChannels (name, reader.numChannels);
    if (reader.numChannels < 1 || reader.lengthInSamples < 0)
        return "cannot read " + name + ": the file declares no usable audio";
    if (! (reader.sampleRate >= lowestSampleRate && reader.sampleRate <= highestSampleRate))
        return "cannot read " + name + ": its sample rate of " + juce::String (reader.sampleRate) + " Hz is outside "
               + juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate) + " Hz";
    // The WAV and AIFF readers unpack 8, 16, 24 and 32-bit samples only; the AIFF reader takes any
    // other size from its header and divides by a frame of no bytes when it is below 8 bits.
    if (const auto bits = reader.bitsPerSample;
        isUncompressed (reader) && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "cannot read " + name + ": its " + juce::String (reader.bitsPerSample)
               + "-bit samples cannot be read (8, 16, 24 and 32-bit can)";
    if (reader.lengthInSamples > mostFramesIn (reader, streamBytes))
        return "cannot read " + name + ": it declares more audio than the file holds";
    return {};
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file, juce::String& error)
{
    const auto name = quoted (file.getFullPathName());
    if (file.isDirectory())
    {
        error = "cannot read " + name + ": it is a folder";
        return nullptr;
    }
    if (! file.existsAsFile())
    {
        error = "cannot read " + name + ": no such file";
        return nullptr;
    }

    return open (file.createInputStream(), name, error);
}

std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> stream, const juce::String& name,
                                               juce::String& error)
{
    if (stream == nullptr)
    {
        error = "cannot read " + name;
        return nullptr;
    }

    auto chunks = walkChunks (*stream);
    if (! chunks.insideFile)
    {
        error = "cannot read " + name + ": it is damaged (a part of it runs past its end)";
        return nullptr;
    }

    if (chunks.wavChannels > 2)
    {
        error = tooManyChannels (name, chunks.wavChannels);
        return nullptr;
    }

    stream->setPosition (0);
    if (! chunks.notAudio.empty())
        stream = std::make_unique<AudioChunksOnly> (std::move (stream), std::move (chunks.notAudio));

    const auto streamBytes = stream->getTotalLength();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        error = "cannot read " + name + ": not a WAV, AIFF, FLAC or Ogg Vorbis file, or it is damaged";
        return nullptr;
    }

    if (error = checkReport (*reader, name, streamBytes); error.isNotEmpty())
        return nullptr;

    return std::make_unique<CheckedReader> (std::move (reader));
}
} // namespace AudioFileInput
