#include "AudioFileInput.h"
#include "RenderTestTools.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** A canonical PCM WAV file: the header declares `declaredFrames`, `actualFrames` of silence follow. */
juce::MemoryBlock wavBytes (int channels, int sampleRate, int bits, juce::uint32 declaredFrames, int actualFrames)
{
    const auto bytesPerFrame = channels * bits / 8;
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("RIFF", 4);
    out.writeInt (36 + actualFrames * bytesPerFrame);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (static_cast<short> (channels));
    out.writeInt (sampleRate);
    // Wrapped in unsigned arithmetic: the hostile rows declare rates whose byte rate no int holds.
    out.writeInt (
        static_cast<int> (static_cast<juce::uint32> (sampleRate) * static_cast<juce::uint32> (bytesPerFrame)));
    out.writeShort (static_cast<short> (bytesPerFrame));
    out.writeShort (static_cast<short> (bits));
    out.write ("data", 4);
    out.writeInt (static_cast<int> (declaredFrames * static_cast<juce::uint32> (bytesPerFrame)));
    out.writeRepeatedByte (0, static_cast<size_t> (actualFrames * bytesPerFrame));
    return block;
}

/** A small FLAC file whose stream header claims `frames` frames (the framework reads 32 bits of them). */
juce::MemoryBlock flacClaiming (juce::uint32 frames)
{
    RenderFolder folder;
    juce::FlacAudioFormat flac;
    juce::MemoryBlock block;
    folder.writeWith (flac, "claim.flac", SignalTools::sine (440.0, 48000.0, 256, 1), 48000.0, 16)
        .loadFileAsData (block);

    // The stream information after "fLaC" and its block header: 10 bytes of sizes, then 64 bits
    // of rate, channels, sample size and, in the low 36, the number of frames.
    constexpr size_t wordOffset = 18;
    auto* word = static_cast<juce::uint8*> (block.getData()) + wordOffset;
    const auto claimed = (juce::ByteOrder::bigEndianInt64 (word) & ~((juce::uint64 { 1 } << 36) - 1)) | frames;
    for (int byte = 0; byte < 8; ++byte)
        word[byte] = static_cast<juce::uint8> (claimed >> (56 - 8 * byte));
    return block;
}

juce::File fixture (const juce::String& name)
{
    return juce::File (AMBREL_TEST_FIXTURES).getChildFile ("audio").getChildFile (name);
}
} // namespace

// The seed corpus of the audio fuzzer is what this test writes: with AMBREL_AUDIO_SEED_DIR set (to
// fuzz/corpus/audio) it keeps its files there. Each is tiny, at the lowest rate the renderer takes.
TEST (AudioFileInput, ReadsSmallFilesOfEveryFormat)
{
    RenderFolder folder;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    constexpr auto rate = AudioFileInput::lowestSampleRate;
    constexpr int frames = 64;

    const struct
    {
        juce::AudioFormat* format;
        const char* name;
        int channels;
        int bits;
        bool lossless;
    } cases[] = {
        { &wav, "mono-8.wav", 1, 8, true },        { &wav, "stereo-16.wav", 2, 16, true },
        { &wav, "mono-24.wav", 1, 24, true },      { &wav, "stereo-float.wav", 2, 32, true },
        { &aiff, "mono-16.aiff", 1, 16, true },    { &aiff, "stereo-24.aiff", 2, 24, true },
        { &flac, "mono-16.flac", 1, 16, true },    { &flac, "stereo-24.flac", 2, 24, true },
        { &ogg, "mono-vorbis.ogg", 1, 16, false }, { &ogg, "stereo-vorbis.ogg", 2, 16, false },
    };

    const auto* seedFolder = std::getenv ("AMBREL_AUDIO_SEED_DIR");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto tone = SignalTools::sine (1000.0, rate, frames, c.channels, 0.5f);
        const auto file = folder.writeWith (*c.format, c.name, tone, rate, c.bits);

        juce::String error;
        const auto reader = AudioFileInput::open (file, error);
        ASSERT_NE (reader, nullptr) << error;
        EXPECT_EQ (static_cast<int> (reader->numChannels), c.channels);
        EXPECT_EQ (reader->sampleRate, rate);

        juce::AudioBuffer<float> read (c.channels, static_cast<int> (reader->lengthInSamples));
        ASSERT_TRUE (reader->read (&read, 0, read.getNumSamples(), 0, true, true));
        if (c.lossless)
        {
            ASSERT_EQ (read.getNumSamples(), frames);
            for (int channel = 0; channel < c.channels; ++channel)
                for (int s = 0; s < frames; ++s)
                    ASSERT_NEAR (read.getSample (channel, s), tone.getSample (channel, s), 1.0f / 64.0f) << s;
        }
        else
        {
            EXPECT_GE (read.getNumSamples(), frames);
            EXPECT_GT (read.getMagnitude (0, read.getNumSamples()), 0.25f);
        }

        if (seedFolder != nullptr)
            file.copyFileTo (juce::File (seedFolder).getChildFile (c.name));
    }
}

// What a reader reports is checked before anything trusts it; every refusal names the file and
// says why, as the renderer prints it.
TEST (AudioFileInput, RefusesWhatItCannotTrust)
{
    RenderFolder folder;
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* message; // nullptr: accepted
    } cases[] = {
        { "lowest rate", wavBytes (2, 8000, 16, 100, 100), nullptr },
        { "highest rate", wavBytes (1, 384000, 24, 100, 100), nullptr },
        { "rate too low", wavBytes (1, 7999, 16, 100, 100), "sample rate of 7999 Hz is outside 8000 to 384000 Hz" },
        { "rate too high", wavBytes (1, 384001, 16, 100, 100), "sample rate of 384001 Hz" },
        { "rate of a processor that cannot be built", wavBytes (2, 0x7fffffff, 16, 100, 100), "sample rate of" },
        { "hours declared, a moment there", wavBytes (2, 48000, 16, 1u << 28, 100), "a part of it runs past its end" },
        { "a FLAC header that claims a day", flacClaiming (0xffffffff), "declares more audio than the file holds" },
        { "a FLAC header that tells the truth", flacClaiming (256), nullptr },
        { "samples of a size the WAV reader does not unpack", wavBytes (1, 48000, 12, 100, 100),
          "its 12-bit samples cannot be read" },
        { "three channels", wavBytes (3, 48000, 16, 100, 100), "has 3 channels; only mono and stereo" },
        { "not audio", juce::MemoryBlock ("RIFF....WAVEjunk", 16), "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.file ("in.wav");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        juce::String error;
        const auto reader = AudioFileInput::open (file, error);
        if (c.message == nullptr)
        {
            EXPECT_NE (reader, nullptr) << error;
            continue;
        }

        EXPECT_EQ (reader, nullptr);
        EXPECT_TRUE (error.contains (c.message)) << error;
        EXPECT_TRUE (error.contains (file.getFullPathName())) << error;
    }
}

// Inputs on which a framework reader crashed or hung, kept as they were found: the renderer
// refuses each with exit code 1 and a clear message, or its reader, read block by block up to the length it
// reports, keeps the length it first reported. (A crash shows in the sanitizer build.)
TEST (AudioFileInput, InputsThatOnceCrashedOrHungAReaderAreRefusedOrBounded)
{
    const struct
    {
        const char* file;
        const char* message; // nullptr: read
        juce::int64 frames;  // when read
    } cases[] = {
        // A marker chunk of no bytes counting 25185 markers: the AIFF reader parsed them all.
        { "aiff-marker-count-past-its-chunk.aiff", "a part of it runs past its end", 0 },
        // An Apple Loops category chunk whose last tag starts two bytes before its end: the AIFF
        // reader read past its buffer. With the chunk hidden the AIFF reader passes, and the FLAC
        // reader finds a stream inside that claims 65 s (within what FLAC can pack in 291 bytes).
        { "aiff-category-chunk-ends-inside-a-tag.aiff", nullptr, 526211 },
        // Mono seven-bit samples, a frame of no whole byte: the AIFF reader divided by zero.
        { "aiff-seven-bit-samples.aiff", "its 7-bit samples cannot be read", 0 },
        // A second format chunk, extensible, of 28526 channels: the WAV reader laid out a speaker
        // for each, of types past the end of their enumeration.
        { "wav-extensible-format-of-28526-channels.wav", "has 28526 channels; only mono and stereo", 0 },
        // A list chunk that runs past the end of the file: the WAV reader went round for ever at
        // the end of the stream. (Written by hand after reading the reader, not found by fuzzing.)
        { "wav-list-chunk-past-its-end.wav", "a part of it runs past its end", 0 },
        // A FLAC stream that meets another stream header while decoding: the FLAC reader took the
        // new length, and reading up to it went on and on.
        { "flac-new-header-while-decoding.flac", nullptr, 82 },
    };

    RenderFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        if (c.message != nullptr)
        {
            const auto run = runCommand ({ fixture (c.file).getFullPathName(), folder.path ("out.wav") });
            EXPECT_EQ (run.code, 1);
            EXPECT_NE (run.err.find (c.message), std::string::npos) << run.err;
            continue;
        }

        juce::String error;
        const auto reader = AudioFileInput::open (fixture (c.file), error);
        ASSERT_NE (reader, nullptr) << error;
        juce::AudioBuffer<float> block (static_cast<int> (reader->numChannels), 512);
        for (juce::int64 start = 0; start < reader->lengthInSamples && start < 100 * c.frames; start += 512)
            ASSERT_TRUE (reader->read (&block, 0, 512, start, true, true));
        EXPECT_EQ (reader->lengthInSamples, c.frames);
    }
}
