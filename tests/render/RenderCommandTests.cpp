/*
 * Runs the ambrel-render command on small synthesised files and checks its exit code, what it
 * prints and the file it writes. A test typically fills a RenderFolder with input, passes a
 * command line to runCommand, and reads the result back with RenderFolder::read. Tests of formats,
 * length and headers set bypass=1, so the expected output is the input itself and can be compared
 * exactly; the others use neutral settings or a preset and compare levels, timing or two renders
 * with each other. The error cases at the end share one body, which takes a listing of the folder
 * before the command runs and expects the same listing after it.
 */
#include "RenderTestTools.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The rate of the tests that are not run over several formats. Sample counts written as plain
// numbers rely on it: 24000 samples are half a second here, so another value would upset the
// expected tail lengths.
constexpr double rate = 48000.0;

// Takes the first list by value, so the caller's own list stays as it was. The second list lands
// behind the first, which matters because a later --set overrides an earlier one.
juce::StringArray concat (juce::StringArray a, const juce::StringArray& b)
{
    a.addArray (b);
    return a;
}

/** Noise with an impulse on top: any shift, gain or lost sample shows up. */
juce::AudioBuffer<float> probe (int numSamples, int numChannels, int impulseAt)
{
    // The noise stays far below the 0.9 of the impulse, so a search for the peak finds the
    // impulse. impulseAt must lie below numSamples.
    auto audio = SignalTools::noise (numSamples, numChannels, 0.1f);
    for (int c = 0; c < numChannels; ++c)
        audio.setSample (c, impulseAt, 0.9f);
    return audio;
}
} // namespace

//==============================================================================
struct FormatCase
{
    double sampleRate;
    int channels;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failing test, so it has to stay in the namespace of FormatCase. Without it the parameter would
// appear as raw bytes.
void PrintTo (const FormatCase& format, std::ostream* os)
{
    *os << format.sampleRate << " Hz, " << (format.channels == 1 ? "mono" : "stereo");
}

// Carries no state of its own; it ties both tests below to the same list of rates and channel
// counts.
class RenderFormats : public ::testing::TestWithParam<FormatCase>
{
};

// With the start/stop key down the output is the dry path, which the renderer must line up with
// the input: every sample, at every rate, mono and stereo.
TEST_P (RenderFormats, BypassedRenderGivesBackTheInputSampleForSample)
{
    const auto [sampleRate, channels] = GetParam();
    RenderFolder folder;
    // A quarter of a second is 11025 samples at 44.1 kHz and 24000 at 96 kHz, so the impulse at
    // sample 1000 falls inside the input at each rate.
    const auto input = probe (static_cast<int> (0.25 * sampleRate), channels, 1000);
    folder.writeWav ("in.wav", input, sampleRate);

    // Two options make an exact comparison possible: --tail 0 adds nothing after the input, and
    // 32f stores the samples without rounding them to integers.
    const auto run = runCommand (
        { folder.path ("in.wav"), folder.path ("out.wav"), "--set", "bypass=1", "--tail", "0", "--bits", "32f" });
    ASSERT_EQ (run.code, 0) << run.err;

    const auto output = RenderFolder::read (folder.file ("out.wav"));
    EXPECT_EQ (output.sampleRate, sampleRate);
    EXPECT_TRUE (output.floatingPoint);
    ASSERT_EQ (output.samples.getNumChannels(), channels);
    // Checked apart from the full comparison because a failure here prints where the impulse
    // landed, which tells a shift from a change in level.
    EXPECT_EQ (SignalTools::peakIndex (output.samples, 0), 1000);
    EXPECT_TRUE (samplesEqual (output.samples, input));
}

// The processed path, everything neutral: a tone keeps its level, and a click comes out where it
// went in (the output filters may smear it by up to a sample at high rates).
TEST_P (RenderFormats, NeutralChainKeepsLevelAndTiming)
{
    const auto [sampleRate, channels] = GetParam();
    RenderFolder folder;
    auto input = SignalTools::sine (1000.0, sampleRate, static_cast<int> (0.3 * sampleRate), channels, 0.5f);
    const auto clickAt = static_cast<int> (0.25 * sampleRate);
    // Silences everything from 2000 samples before the click to the end, so the tone cannot be
    // taken for the click. At 48 kHz the input has 14400 samples and the click sits at 12000: the
    // clear starts at 10000 and covers 4400 samples.
    input.clear (clickAt - 2000, input.getNumSamples() - clickAt + 2000);
    for (int c = 0; c < channels; ++c)
        input.setSample (c, clickAt, 0.9f);
    folder.writeWav ("in.wav", input, sampleRate);

    const auto run = runCommand (concat (
        { folder.path ("in.wav"), folder.path ("out.wav"), "--tail", "0", "--bits", "32f" }, neutralSettings()));
    ASSERT_EQ (run.code, 0) << run.err;

    const auto output = RenderFolder::read (folder.file ("out.wav")).samples;
    // Stops the test on a length mismatch, because the windows measured below are placed by the
    // input's length and read from both buffers.
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    // The level is measured from 0.05 to 0.15 s, which leaves out the start of the tone and ends
    // before the silenced part. At 48 kHz that is samples 2400 to 7200, with silence from 10000.
    const auto start = static_cast<int> (0.05 * sampleRate), length = static_cast<int> (0.1 * sampleRate);
    for (int c = 0; c < channels; ++c)
    {
        EXPECT_NEAR (SignalTools::toDecibels (SignalTools::rms (output, c, start, length)
                                              / SignalTools::rms (input, c, start, length)),
                     0.0, 0.1);
        // The search begins 1000 samples before the click, well after the tone was cut, so 1000
        // samples of silence lie between the two. The limits below are lopsided on purpose: one
        // sample late is accepted, early is not.
        const auto clickOut = SignalTools::peakIndex (output, c, clickAt - 1000, 2000);
        EXPECT_GE (clickOut, clickAt);
        EXPECT_LE (clickOut, clickAt + 1);
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndLayouts, RenderFormats,
                          ::testing::Values (FormatCase { 44100.0, 1 }, FormatCase { 44100.0, 2 },
                                             FormatCase { 48000.0, 1 }, FormatCase { 48000.0, 2 },
                                             FormatCase { 96000.0, 1 }, FormatCase { 96000.0, 2 }),
                          [] (const auto& formatInfo)
                          {
                              // GoogleTest wants unique names made of letters, digits and
                              // underscores. The cast to int drops the decimals std::to_string
                              // would give a double: "Mono44100" rather than "Mono44100.000000".
                              return std::string (formatInfo.param.channels == 1 ? "Mono" : "Stereo")
                                     + std::to_string (static_cast<int> (formatInfo.param.sampleRate));
                          });

//==============================================================================
TEST (RenderInput, ReadsTheOtherBasicFormats)
{
    RenderFolder folder;
    const auto input = probe (12000, 2, 500);

    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct Case
    {
        // Points at one of the format objects above, which outlive the loop; the table does not
        // own them.
        juce::AudioFormat* format;
        const char* name;
        int bits;
        bool lossless;
    };
    for (const auto& [format, name, bits, lossless] :
         { Case { &aiff, "in.aiff", 24, true }, Case { &flac, "in.flac", 24, true },
           Case { &ogg, "in.ogg", 16, false } })
    {
        SCOPED_TRACE (name);
        const auto source = folder.writeWith (*format, name, input, rate, bits, lossless ? 0 : 5);
        // The decoded file is the yardstick, not the input: storing 24 bits rounds the noise and
        // Ogg Vorbis is lossy, so a comparison with the input would fail even for a perfect
        // render. The length check keeps two empty buffers from passing as equal.
        const auto decoded = RenderFolder::read (source).samples;
        ASSERT_GT (decoded.getNumSamples(), 0);

        const auto run = runCommand (
            { source.getFullPathName(), folder.path ("out.wav"), "--set", "bypass=1", "--tail", "0", "--bits", "32f" });
        ASSERT_EQ (run.code, 0) << run.err;

        // The render starts from exactly what the decoder gives.
        EXPECT_TRUE (samplesEqual (RenderFolder::read (folder.file ("out.wav")).samples, decoded));
    }
}

//==============================================================================
struct BitsCase
{
    const char* option;
    int bits;
    bool floatingPoint;
    // The most an unclipped sample may differ from the input: one step of the integer format,
    // 1/32768 for 16 bits and 1/8388608 for 24, and nothing at all for float.
    float largestError;
};

// A bypassed signal that goes past full scale: integer files hold it clamped, a float file keeps it,
// and the summary says it clipped either way.
TEST (RenderOutput, SampleFormatsAndClipping)
{
    RenderFolder folder;
    auto input = SignalTools::sine (440.0, rate, 9600, 2, 0.5f);
    // A single sample on the left channel goes over. The summary must therefore count 1, and its
    // peak is 20 log10(1.5) = 3.52, printed as 3.5 dBFS.
    input.setSample (0, 4000, 1.5f);
    folder.writeWav ("in.wav", input, rate);

    for (const auto& [option, bits, floatingPoint, largestError] :
         { BitsCase { "16", 16, false, 1.0f / 32768.0f }, BitsCase { "24", 24, false, 1.0f / 8388608.0f },
           BitsCase { "32f", 32, true, 0.0f } })
    {
        SCOPED_TRACE (option);
        const auto run = runCommand (
            { folder.path ("in.wav"), folder.path ("out.wav"), "--set", "bypass=1", "--tail", "0", "--bits", option });
        ASSERT_EQ (run.code, 0) << run.err;
        // The count and the peak are the same for all three formats, so they must describe the
        // signal before an integer file clamps it.
        EXPECT_NE (run.out.find ("CLIPPED: 1 samples above 0 dBFS"), std::string::npos) << run.out;
        EXPECT_NE (run.out.find ("peak 3.5 dBFS"), std::string::npos) << run.out;

        const auto output = RenderFolder::read (folder.file ("out.wav"));
        EXPECT_EQ (output.bitsPerSample, bits);
        EXPECT_EQ (output.floatingPoint, floatingPoint);
        // The tolerance covers the top of the integer range: the largest 16-bit value is
        // 32767/32768, about 0.00003 below 1.0.
        EXPECT_NEAR (output.samples.getSample (0, 4000), floatingPoint ? 1.5f : 1.0f, 1.0e-4f);

        // Rounding is judged on the right channel, which never goes past full scale. Keeping the
        // largest difference rather than an average means one bad sample is enough to fail.
        float error = 0.0f;
        for (int s = 0; s < input.getNumSamples(); ++s)
            if (s != 4000)
                error = std::max (error, std::abs (output.samples.getSample (1, s) - input.getSample (1, s)));
        EXPECT_LE (error, largestError);
    }
}

/** What a program prints, standard output and error together, and whether it ended with 0. */
std::pair<bool, juce::String> runTool (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    if (! tool.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { false, "cannot start " + command[0] + " (scripts/setup.sh installs it)" };
    // The output is read to its end before waiting for the exit, since a program that fills the
    // pipe would otherwise block and never finish.
    const auto output = tool.readAllProcessOutput();
    // The exit code is asked for only once the program has ended within 10 seconds; a timeout
    // counts as a failure, and the text read so far is returned with it.
    return { tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0, output };
}

// Floating-point WAV files carry the header their readers expect: a format chunk with the size of
// its extension and a "fact" chunk with the frame count. sox reads them without a warning.
TEST (RenderOutput, FloatWavHeaderIsComplete)
{
    RenderFolder folder;
    folder.writeWav ("in.wav", SignalTools::sine (440.0, rate, 4801, 1, 0.5f), rate);

    for (const auto* channels : { "mono", "stereo" })
    {
        SCOPED_TRACE (channels);
        auto arguments = juce::StringArray {
            folder.path ("in.wav"), folder.path ("out.wav"), "--set", "bypass=1", "--tail", "0", "--bits", "32f"
        };
        if (juce::String (channels) == "stereo")
            arguments.add ("--stereo");
        ASSERT_EQ (runCommand (arguments).code, 0);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.file ("out.wav").loadFileAsData (bytes));
        const auto* data = static_cast<const char*> (bytes.getData());
        // Finds a RIFF chunk and returns the offset of its id, or -1. The walk starts behind the
        // 12 bytes of "RIFF", the size and "WAVE", then steps over each chunk's 8-byte header and
        // its contents: a format chunk of 18 bytes at 12 leads to the next chunk at 38.
        const auto chunkAt = [&bytes, data] (const char* id)
        {
            for (size_t at = 12; at + 8 <= bytes.getSize();
                 at += 8 + static_cast<size_t> (juce::ByteOrder::littleEndianInt (data + at + 4)))
                if (std::memcmp (data + at, id, 4) == 0)
                    return static_cast<int> (at);
            return -1;
        };
        const auto format = chunkAt ("fmt "), fact = chunkAt ("fact"), samples = chunkAt ("data");
        ASSERT_GE (format, 0);
        ASSERT_GE (fact, 0);
        // Since fact is already known to be 0 or more, this rejects a missing data chunk (-1) as
        // well as one that comes before the frame count.
        ASSERT_GT (samples, fact);
        // Offsets count from the chunk's id: the size is at 4 and the contents begin at 8. The 16
        // bytes of basic format fields end at 24, where the two bytes of cbSize follow, which
        // makes 18.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + format + 4), 18u);  // the format chunk's size
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + format + 8), 3);  // IEEE floating point
        EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + format + 24), 0); // cbSize: no extension
        // The chunk counts frames, not single samples, so the stereo file must say 4801 too,
        // although it holds 9602 values.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + fact + 8), 4801u);  // frames
        EXPECT_EQ (RenderFolder::read (folder.file ("out.wav")).samples.getNumSamples(), 4801);

        // runTool joins standard output and error, so a warning from soxi would break the exact
        // text comparison below.
        const auto [ok, soxSays] = runTool ({ "soxi", "-s", folder.path ("out.wav") });
        EXPECT_TRUE (ok) << soxSays;
        EXPECT_EQ (soxSays, "4801\n"); // the sample count, and no warning
    }
}

// A mono input with --stereo is rendered exactly as a stereo file holding it on both channels, and
// the stereo effects spread it.
TEST (RenderOutput, StereoRendersAMonoInputOnBothChannels)
{
    RenderFolder folder;
    const auto mono = SignalTools::sine (330.0, rate, 24000, 1, 0.5f);
    juce::AudioBuffer<float> twin (2, mono.getNumSamples());
    for (int c = 0; c < 2; ++c)
        twin.copyFrom (c, 0, mono, 0, 0, mono.getNumSamples());
    folder.writeWav ("mono.wav", mono, rate);
    folder.writeWav ("twin.wav", twin, rate);

    const juce::StringArray settings { "--preset", "Ping-Pong Paisley", "--tail", "1", "--bits", "32f" };
    // Checks the exit code with EXPECT because GoogleTest's ASSERT macros return without a value
    // and cannot be used in a function that returns one.
    const auto render = [&] (const juce::String& input, const juce::String& output, bool stereo)
    {
        auto arguments = concat ({ folder.path (input), folder.path (output) }, settings);
        if (stereo)
            arguments.add ("--stereo");
        const auto run = runCommand (arguments);
        EXPECT_EQ (run.code, 0) << run.err;
        return RenderFolder::read (folder.file (output)).samples;
    };

    const auto plain = render ("mono.wav", "plain.wav", false);
    const auto spread = render ("mono.wav", "spread.wav", true);
    EXPECT_EQ (plain.getNumChannels(), 1);
    ASSERT_EQ (spread.getNumChannels(), 2);
    EXPECT_TRUE (samplesEqual (spread, render ("twin.wav", "twin-out.wav", false)));
    EXPECT_TRUE (samplesEqual (spread, render ("twin.wav", "twin-stereo.wav", true))); // stereo stays as it is

    // The ping-pong echo puts its repeats on one side at a time.
    juce::AudioBuffer<float> difference (spread);
    // Adding the right channel with a gain of -1 leaves left minus right, which is silent when
    // both sides are equal. The difference has to exceed a tenth of the left channel's level.
    difference.addFrom (0, 0, spread, 1, 0, spread.getNumSamples(), -1.0f);
    EXPECT_GT (SignalTools::rms (difference, 0, 0, spread.getNumSamples()),
               0.1f * SignalTools::rms (spread, 0, 0, spread.getNumSamples()));
}

TEST (RenderOutput, SummaryLineReportsDurationTailSpeedAndPeak)
{
    RenderFolder folder;
    folder.writeWav ("in.wav", SignalTools::sine (440.0, rate, 48000, 2, 0.5f), rate);

    const auto run =
        runCommand ({ folder.path ("in.wav"), folder.path ("out.wav"), "--set", "bypass=1", "--tail", "0.5" });
    ASSERT_EQ (run.code, 0) << run.err;

    const auto line = juce::String (run.out);
    EXPECT_EQ (juce::StringArray::fromLines (line.trimEnd()).size(), 1);
    // One second of input and half a second of tail make 1.50 s. The command gives no --bits, so
    // 24-bit is the default. The speed differs from run to run, so the line is checked on both
    // sides of that number; a peak of 0.5 reads as -6.0 dBFS.
    EXPECT_TRUE (line.startsWith ("out.wav: 1.50 s (tail 0.50 s), 48000 Hz stereo 24-bit, ")) << run.out;
    EXPECT_TRUE (line.contains ("x real time, peak -6.0 dBFS, no clipping")) << run.out;
    EXPECT_TRUE (run.err.empty()) << run.err; // no progress bar when stderr is not a terminal

    const auto quiet = runCommand ({ folder.path ("in.wav"), folder.path ("out.wav"), "--set", "bypass=1", "--quiet" });
    EXPECT_EQ (quiet.code, 0);
    EXPECT_TRUE (quiet.out.empty() && quiet.err.empty());
}

//==============================================================================
// A dry render ends exactly where the rules say: the output is the input itself.
TEST (RenderTail, LengthFollowsTheTailRules)
{
    RenderFolder folder;
    const auto inputLength = 48000;
    auto loudEnd = SignalTools::noise (inputLength, 2, 0.5f);
    // Works on a copy, so loudEnd can serve for both the long and the short silence.
    auto silence = [] (juce::AudioBuffer<float> audio, int length)
    {
        audio.clear (audio.getNumSamples() - length, length);
        return audio;
    };
    auto quietEnd = silence (loudEnd, 24000);     // the last half second is silent
    auto shortQuietEnd = silence (loudEnd, 6000); // only the last 1/8 s
    auto faintEnd = quietEnd;                     // -100 dBFS still counts as quiet
    // The faint sample is the very last one: a check for exact zeros would find sound right at the
    // end and add the full half second of tail.
    faintEnd.setSample (0, inputLength - 1, 1.0e-5f);
    folder.writeWav ("loud.wav", loudEnd, rate);
    folder.writeWav ("quiet.wav", quietEnd, rate);
    folder.writeWav ("short.wav", shortQuietEnd, rate);
    folder.writeWav ("faint.wav", faintEnd, rate);

    struct Case
    {
        const char* input;
        const char* tail;
        int expectedTail;
    };
    // An automatic tail makes up what the input lacks of half a second of quiet at its end: 24000
    // samples for a loud end, 24000 - 6000 = 18000 for the short one, none for the quiet and faint
    // ones. A tail in seconds is added whatever the input ends with, up to 8 s: 20 becomes 8 x
    // 48000 = 384000.
    for (const auto& [input, tail, expectedTail] :
         { Case { "loud.wav", "auto", 24000 }, Case { "quiet.wav", "auto", 0 }, Case { "faint.wav", "auto", 0 },
           Case { "short.wav", "auto", 18000 }, Case { "loud.wav", "2", 96000 }, Case { "quiet.wav", "0.25", 12000 },
           Case { "loud.wav", "0", 0 }, Case { "loud.wav", "20", 384000 } })
    {
        SCOPED_TRACE (juce::String (input) + " --tail " + tail);
        const auto run = runCommand (
            { folder.path (input), folder.path ("out.wav"), "--set", "bypass=1", "--tail", tail, "--bits", "32f" });
        ASSERT_EQ (run.code, 0) << run.err;

        const auto output = RenderFolder::read (folder.file ("out.wav")).samples;
        EXPECT_EQ (output.getNumSamples(), inputLength + expectedTail);
        EXPECT_EQ (SignalTools::peak (output, 0, inputLength, expectedTail), 0.0f);
        // Comparing the two truths checks both directions: the warning must appear for 20 seconds
        // and must be absent for the other tails.
        EXPECT_EQ (juce::String (run.err).contains ("limit; using 8 s"), juce::String (tail) == "20") << run.err;
    }
}

//==============================================================================
// The fuzz hiss is the only randomness: with the fuzz off, two renders are identical.
TEST (RenderDeterminism, GoldStandardWithoutFuzzRendersIdentically)
{
    RenderFolder folder;
    auto input = SignalTools::sine (196.0, rate, 24000, 2, 0.4f);
    // Noise on the right channel alone makes the two sides differ, so the comparison covers a true
    // stereo signal.
    input.addFrom (1, 0, SignalTools::noise (24000, 1, 0.05f), 0, 0, 24000);
    folder.writeWav ("in.wav", input, rate);

    for (const auto* name : { "a.wav", "b.wav" })
    {
        const auto run = runCommand ({ folder.path ("in.wav"), folder.path (name), "--preset", "Gold Standard", "--set",
                                       "fuzzOn=0", "--bits", "32f" });
        ASSERT_EQ (run.code, 0) << run.err;
    }

    const auto first = RenderFolder::read (folder.file ("a.wav")).samples;
    // No --tail is given, so the file must run past the 24000 input samples; this makes sure the
    // comparison takes in a tail as well.
    EXPECT_GT (first.getNumSamples(), 24000);
    EXPECT_TRUE (samplesEqual (first, RenderFolder::read (folder.file ("b.wav")).samples));
}

// The germanium hiss is seeded from --seed (1 unless given): the same command gives the same file to
// the byte, and another seed changes the hiss and nothing else.
TEST (RenderDeterminism, GermaniumRendersRepeatAndTheSeedChangesOnlyTheHiss)
{
    RenderFolder folder;
    folder.writeWav ("in.wav", SignalTools::sine (196.0, rate, 24000, 2, 0.4f), rate);

    // Each call differs only in its file name and the extra options. As the lambda returns a file,
    // the exit code is checked with EXPECT, not ASSERT.
    const auto render = [&folder] (const juce::String& name, const juce::StringArray& extra)
    {
        const auto run = runCommand (
            concat ({ folder.path ("in.wav"), folder.path (name), "--preset", "Riff '65", "--bits", "32f" }, extra));
        EXPECT_EQ (run.code, 0) << run.err;
        return folder.file (name);
    };

    const auto first = render ("a.wav", {});
    const auto again = render ("b.wav", {});
    const auto explicitDefault = render ("c.wav", { "--seed", "1" });
    const auto otherSeed = render ("d.wav", { "--seed", "7" });

    juce::MemoryBlock firstBytes, againBytes, defaultBytes;
    ASSERT_TRUE (first.loadFileAsData (firstBytes) && again.loadFileAsData (againBytes)
                 && explicitDefault.loadFileAsData (defaultBytes));
    // Whole files are compared, so the header has to repeat as well as the samples.
    EXPECT_TRUE (firstBytes == againBytes);
    EXPECT_TRUE (firstBytes == defaultBytes);

    const auto reference = RenderFolder::read (first).samples;
    auto difference = RenderFolder::read (otherSeed).samples;
    ASSERT_EQ (difference.getNumSamples(), reference.getNumSamples());
    // Needed beside the level check below: if the seed were ignored, the difference would be
    // silent and would pass as quiet enough.
    EXPECT_FALSE (samplesEqual (difference, reference));
    for (int c = 0; c < difference.getNumChannels(); ++c)
        difference.addFrom (c, 0, reference, c, 0, reference.getNumSamples(), -1.0f);

    // The played note is untouched; what differs is at the hiss's own level, far below the note.
    const auto n = reference.getNumSamples();
    // The note is measured over the input's 24000 samples, where it sounds, and the difference
    // over the whole file with its tail. A gap of 60 dB means the difference is below a thousandth
    // of the note's amplitude.
    const auto noteLevel = SignalTools::toDecibels (SignalTools::rms (reference, 0, 0, 24000));
    const auto differenceLevel = SignalTools::toDecibels (SignalTools::rms (difference, 0, 0, n));
    EXPECT_LT (differenceLevel, noteLevel - 60.0);
}

// A preset, then the settings on top of it, in command-line order.
TEST (RenderSettings, PresetThenSettingsShapeTheOutput)
{
    RenderFolder folder;
    const auto input = SignalTools::sine (1000.0, rate, 24000, 2, 0.5f);
    folder.writeWav ("in.wav", input, rate);

    // The order carries the test: the neutral settings must override the preset, and of the two
    // volumes the last must win. A result at -6 dB also shows that a value written with its unit
    // is understood.
    const auto run = runCommand (concat (
        { folder.path ("in.wav"), folder.path ("out.wav"), "--preset", "Gold Standard" },
        concat (neutralSettings(), { "--set", "volume=0", "--set", "volume=-6 dB", "--tail", "0", "--bits", "32f" })));
    ASSERT_EQ (run.code, 0) << run.err;

    const auto output = RenderFolder::read (folder.file ("out.wav")).samples;
    EXPECT_NEAR (
        SignalTools::toDecibels (SignalTools::rms (output, 1, 9600, 9600) / SignalTools::rms (input, 1, 9600, 9600)),
        -6.0, 0.1);
}

//==============================================================================
struct ErrorCase
{
    // Also becomes the test's name, so it must be unique and hold letters, digits and underscores
    // alone.
    const char* description;
    std::vector<juce::String> arguments; // {dir} stands for the test folder
    // In the table below, 2 stands for a command line that cannot be accepted, such as an unknown
    // preset or an output that is the input, and 1 for a file or folder that cannot be used.
    int code;
    // A part of the expected error text; it is searched for in standard error, so the full path
    // before it need not be known.
    const char* message;
};

void PrintTo (const ErrorCase& errorCase, std::ostream* os)
{
    *os << errorCase.description;
}

class RenderErrors : public ::testing::TestWithParam<ErrorCase>
{
};

// Every failure exits non-zero with a clear message and leaves the folder exactly as it was: the
// output that was there before is untouched and no temporary file stays behind.
TEST_P (RenderErrors, ExitNonZeroAndWriteNothing)
{
    const auto& errorCase = GetParam();
    RenderFolder folder;
    folder.writeWav ("in.wav", SignalTools::sine (440.0, rate, 4800, 2), rate);
    folder.writeWav ("surround.wav", SignalTools::sine (440.0, rate, 4800, 3), rate);
    folder.writeWav ("empty.wav", juce::AudioBuffer<float> (2, 0), rate);
    folder.file ("text.wav").replaceWithText ("not audio at all");
    folder.file ("out.wav").replaceWithText ("the previous render");
    folder.file ("sub").createDirectory();
    // Well-formed XML with a foreign root element, so it has to be refused for what it contains
    // and not for failing to parse.
    folder.file ("foreign.ambrel").replaceWithText ("<Other><PARAM id=\"fuzz\" value=\"0.5\"/></Other>");
    folder.file ("in.wav").createSymbolicLink (folder.file ("link.wav"), false);
    // Has to come after the last file is set up, or the test's own files would count as left
    // behind by the command.
    const auto before = folder.listing();

    juce::StringArray arguments;
    // The folder's path is not known until the test runs, while the table is built when the tests
    // are registered, so the table holds a placeholder that is filled in here.
    for (const auto& argument : errorCase.arguments)
        arguments.add (argument.replace ("{dir}", folder.folder.getFullPathName()));

    const auto run = runCommand (arguments);
    EXPECT_EQ (run.code, errorCase.code);
    EXPECT_NE (run.err.find (errorCase.message), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("ambrel-render: error: "), std::string::npos) << run.err;
    EXPECT_TRUE (run.out.empty()) << run.out;
    EXPECT_EQ (folder.listing(), before);
    // The old content is plain text, so even a partly written render would show.
    EXPECT_EQ (folder.file ("out.wav").loadFileAsString(), "the previous render");
}

// Some rows test more than their name says. "gold standard" differs from the real preset in its
// capitals alone, so names must match by case. "sub/../in.wav" and the link both reach the input
// under another path, which a plain comparison of the two arguments would miss.
INSTANTIATE_TEST_SUITE_P (
    EveryFailure, RenderErrors,
    ::testing::Values (
        ErrorCase { "MissingInput", { "{dir}/none.wav", "{dir}/out.wav" }, 1, "none.wav\": no such file" },
        ErrorCase { "InputIsAFolder", { "{dir}/sub", "{dir}/out.wav" }, 1, "it is a folder" },
        ErrorCase { "UnsupportedInput",
                    { "{dir}/text.wav", "{dir}/out.wav" },
                    1,
                    "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
        ErrorCase { "ThreeChannels",
                    { "{dir}/surround.wav", "{dir}/out.wav" },
                    1,
                    "has 3 channels; only mono and stereo" },
        ErrorCase { "UnknownPreset",
                    { "{dir}/in.wav", "{dir}/out.wav", "--preset", "gold standard" },
                    2,
                    "unknown preset \"gold standard\"" },
        ErrorCase { "UnknownParameter",
                    { "{dir}/in.wav", "{dir}/out.wav", "--set", "gain=3" },
                    2,
                    "unknown parameter \"gain\"" },
        ErrorCase { "UnreadableValue",
                    { "{dir}/in.wav", "{dir}/out.wav", "--set", "volume=loud" },
                    2,
                    "cannot read \"loud\" for volume" },
        ErrorCase { "UnreadableChoice",
                    { "{dir}/in.wav", "{dir}/out.wav", "--set", "tremDiv=1/7" },
                    2,
                    "cannot read \"1/7\" for tremDiv" },
        ErrorCase { "MissingPresetFile",
                    { "{dir}/in.wav", "{dir}/out.wav", "--preset-file", "{dir}/mine.ambrel" },
                    1,
                    "mine.ambrel\": no such file" },
        ErrorCase { "ForeignPresetFile",
                    { "{dir}/in.wav", "{dir}/out.wav", "--preset-file", "{dir}/foreign.ambrel" },
                    1,
                    "is not an Ambrel preset file" },
        ErrorCase { "OutputIsInput", { "{dir}/in.wav", "{dir}/sub/../in.wav" }, 2, "is the input file" },
        ErrorCase { "OutputIsALinkToInput", { "{dir}/in.wav", "{dir}/link.wav" }, 2, "is the input file" },
        ErrorCase { "OutputFolderMissing", { "{dir}/in.wav", "{dir}/gone/out.wav" }, 1, "gone\" does not exist" },
        ErrorCase { "OutputIsAFolder", { "{dir}/in.wav", "{dir}/sub" }, 1, "it is a folder" },
        ErrorCase { "BadOption", { "{dir}/in.wav", "{dir}/out.wav", "--bits", "20" }, 2, "--bits needs 16, 24 or 32f" },
        ErrorCase { "EmptyInput",
                    { "{dir}/empty.wav", "{dir}/out.wav" },
                    1,
                    "empty.wav\": it holds no audio (0 samples); nothing was written" },
        ErrorCase { "OutputTypeItCannotWrite",
                    { "{dir}/in.wav", "{dir}/out.mp3" },
                    2,
                    "out.mp3\": its extension names no type this program writes; use .wav or .bwf (WAV)" },
        ErrorCase { "FractionalSeed",
                    { "{dir}/in.wav", "{dir}/out.wav", "--seed", "1.5" },
                    2,
                    "--seed needs a whole number" }),
    [] (const auto& errorInfo) { return std::string (errorInfo.param.description); });
