#include "AudioFileInput.h"

#include <cstring>

namespace AudioFileInput
{
namespace
{
juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

/** Whether the chunks of a RIFF (WAV) or IFF (AIFF) file, walked as the framework's readers walk
    them, all lie inside the file. Those readers trust a chunk's length and its counts: a list chunk
    that runs past the end sends the WAV reader round one position for ever, and a marker chunk of
    a few bytes makes the AIFF reader read 65535 markers (and a file of such chunks, billions). So a
    chunk must end inside the file, and the AIFF marker and comment chunks must have room for the
    8 bytes each entry takes at the least. Streams of other formats pass. */
bool chunksFitInFile (juce::InputStream& stream)
{
    const auto size = stream.getTotalLength();
    char magic[4] = {};
    stream.setPosition (0);
    stream.read (magic, 4);

    const auto is = [&magic] (const char* id) { return std::memcmp (magic, id, 4) == 0; };
    const bool rf64 = is ("RF64");
    const bool riff = rf64 || is ("RIFF");
    if (! riff && ! is ("FORM"))
        return true;

    const auto readLength = [&stream, riff]
    { return static_cast<juce::uint32> (riff ? stream.readInt() : stream.readIntBigEndian()); };

    constexpr juce::int64 headerBytes = 8;
    constexpr juce::int64 smallestAiffEntryBytes = 8;
    juce::int64 rf64DataLength = 0;

    for (juce::int64 position = 12; position + headerBytes <= size;)
    {
        stream.setPosition (position);
        stream.read (magic, 4);
        const auto length = readLength();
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

        if (end > size)
            return false;

        if (! riff && (is ("MARK") || is ("COMT")))
        {
            stream.setPosition (start);
            const auto entries = static_cast<juce::uint16> (stream.readShortBigEndian());
            if (2 + entries * smallestAiffEntryBytes > end - start)
                return false;
        }

        // WAV pads a chunk of odd length; AIFF pads to the next even position in the file.
        position = riff ? end + (end - start) % 2 : end + end % 2;
    }

    return true;
}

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

/** No format packs more sample frames into a byte of its file than this: FLAC and Vorbis code a
    block of silence in a few bytes, which with their framing stays far below it, and uncompressed
    audio needs a byte or more for every frame. A reader that reports more believed a damaged header,
    and reading would go on long past the data. */
constexpr juce::int64 mostFramesPerByte = 8192;

/** Why the renderer cannot use what `reader` reports about the file `name`, or an empty string. */
juce::String checkReport (const juce::AudioFormatReader& reader, const juce::String& name, juce::int64 streamBytes)
{
    if (reader.numChannels > 2)
        return name + " has " + juce::String (reader.numChannels)
               + " channels; only mono and stereo files can be processed";
    if (reader.numChannels < 1 || reader.lengthInSamples < 0)
        return "cannot read " + name + ": the file declares no usable audio";
    if (! (reader.sampleRate >= lowestSampleRate && reader.sampleRate <= highestSampleRate))
        return "cannot read " + name + ": its sample rate of " + juce::String (reader.sampleRate) + " Hz is outside "
               + juce::String (lowestSampleRate) + " to " + juce::String (highestSampleRate) + " Hz";
    if (reader.lengthInSamples > streamBytes * mostFramesPerByte)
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

    if (! chunksFitInFile (*stream))
    {
        error = "cannot read " + name + ": it is damaged (a part of it runs past its end)";
        return nullptr;
    }

    stream->setPosition (0);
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
