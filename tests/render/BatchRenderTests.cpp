/*
 * Runs whole batches through runCommand inside a RenderFolder and checks the exit code, the text
 * on the output and error streams, and the files left on disk. Where no audio is needed, a test
 * goes one level lower: BatchInputs::plan shows how inputs are paired with outputs, and
 * BatchRender::run takes fake jobs whose codes are chosen. Jobs may finish in any order, so the
 * summaries are compared as counts or sorted lines, while the tally at the end has a fixed order.
 */
#include "BatchInputs.h"
#include "BatchRender.h"
#include "RenderTestTools.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

// Sorted, because threads finish their files in any order. The sort is case-sensitive and puts
// digits before letters, so a tally such as "3 rendered" comes ahead of "job done".
juce::StringArray lines (const std::string& text)
{
    auto result = juce::StringArray::fromLines (juce::String (text).trimEnd());
    result.removeEmptyStrings();
    result.sort (false);
    return result;
}

// A file that cannot be loaded gives false, so a missing output fails the comparison instead of
// matching another missing one.
bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock first, second;
    return a.loadFileAsData (first) && b.loadFileAsData (second) && first == second;
}

/** A job of the runner that reports a given code and records that it ran. */
BatchRender::Job fakeJob (int code, std::atomic<int>& ran, std::function<void()> whileRunning = {})
{
    // The counter is held by reference and must outlive the job; it is atomic because several
    // threads may raise it. The callback is copied into the job.
    return [code, &ran, whileRunning] (const BatchRender::Progress& progress)
    {
        progress (0.5);
        if (whileRunning)
            whileRunning();
        ++ran;
        // The fields are the code, the summary, the error and the name used in the tally. A
        // success leaves the error empty, a failure leaves the summary empty.
        return code == 0 ? BatchRender::Report { 0, "job done", {}, "a job" }
                         : BatchRender::Report {
                               code, {}, "job failed with " + juce::String (code), "job " + juce::String (code)
                           };
    };
}
} // namespace

//==============================================================================
// Every file of a batch, on any number of threads, is the file a render of it alone gives, to the
// byte: each has its own processor and starts the germanium hiss from the same seed.
TEST (RenderBatch, EachFileIsTheSameAsItsRenderAlone)
{
    RenderFolder folder;
    folder.file ("in").createDirectory();
    folder.writeWav ("in/b.wav", SignalTools::sine (196.0, rate, 12000, 2, 0.4f), rate);
    folder.writeWav ("in/a.wav", SignalTools::noise (7000, 1, 0.2f), 44100.0);
    folder.writeWav ("in/c.wav", SignalTools::sine (440.0, rate, 3000, 2, 0.7f), rate);
    folder.writeWav ("d.wav", SignalTools::sine (98.0, rate, 9000, 1, 0.5f), rate);
    // The tail is fixed so that the lengths in the summaries can be worked out beforehand.
    const juce::StringArray preset { "--preset", "Riff '65", "--tail", "0.2" };

    for (const auto* jobs : { "1", "3" })
    {
        SCOPED_TRACE (juce::String ("--jobs ") + jobs);
        // The folder brings a, b and c, and d is named by itself: four files from two inputs. Each
        // round has its own output folder, out1 or out3, which the second loop reads.
        auto arguments = juce::StringArray { folder.path ("in"), folder.path ("d.wav"),
                                             "--output-dir",     folder.path (juce::String ("out") + jobs),
                                             "--jobs",           jobs };
        arguments.addArray (preset);
        const auto run = runCommand (arguments);
        ASSERT_EQ (run.code, 0) << run.err;
        // Four summaries and the tally.
        EXPECT_EQ (lines (run.out).size(), 5);
        EXPECT_TRUE (juce::String (run.out).endsWith ("\n4 rendered, 0 failed\n")) << run.out;
        // 7000 samples at 44100 Hz are 0.159 s; with the 0.2 s tail that makes 0.359 s, shown as
        // 0.36.
        EXPECT_TRUE (juce::String (run.out).contains ("a.wav -> a.wav: 0.36 s (tail 0.20 s), 44100 Hz mono"))
            << run.out;
    }

    for (const auto* name : { "a", "b", "c", "d" })
    {
        SCOPED_TRACE (name);
        const auto input =
            juce::String (name) == "d" ? folder.path ("d.wav") : folder.path ("in/" + juce::String (name) + ".wav");
        // Every round writes the same alone.wav, so it has to be compared with both batches before
        // the next name replaces it.
        auto arguments = juce::StringArray { input, folder.path ("alone.wav") };
        arguments.addArray (preset);
        ASSERT_EQ (runCommand (arguments).code, 0);
        EXPECT_TRUE (sameBytes (folder.file ("alone.wav"), folder.file ("out1/" + juce::String (name) + ".wav")));
        EXPECT_TRUE (sameBytes (folder.file ("alone.wav"), folder.file ("out3/" + juce::String (name) + ".wav")));
    }
}

// Files that cannot be read fail one by one with their reasons; the others are rendered; the exit
// code is that of the failures; nothing partial is left. The tally names the failures again, in
// the order they were given.
TEST (RenderBatch, FailingFilesDoNotStopTheOthers)
{
    RenderFolder folder;
    folder.writeWav ("good1.wav", SignalTools::sine (440.0, rate, 4800, 2), rate);
    folder.writeWav ("good2.wav", SignalTools::sine (440.0, rate, 4800, 1), rate);
    folder.writeWav ("surround.wav", SignalTools::sine (440.0, rate, 4800, 3), rate);
    folder.file ("text.wav").replaceWithText ("not audio at all");

    // The three bad files stand between the good ones, so a batch that gave up at the first
    // failure would never reach good2.wav.
    const auto run = runCommand ({ folder.path ("good1.wav"), folder.path ("text.wav"), folder.path ("none.wav"),
                                   folder.path ("surround.wav"), folder.path ("good2.wav"), "--output-dir",
                                   folder.path ("out"), "--jobs", "2", "--tail", "0" });
    EXPECT_EQ (run.code, ExitCode::failure);
    // Two summaries and the tally; the failures go to the error stream, one line each.
    EXPECT_EQ (lines (run.out).size(), 3) << run.out;
    EXPECT_TRUE (juce::String (run.out).endsWith ("\n2 rendered, 3 failed: text.wav, none.wav, surround.wav\n"))
        << run.out;
    EXPECT_EQ (lines (run.err).size(), 3) << run.err;
    EXPECT_NE (run.err.find ("text.wav\": not a WAV"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("none.wav\": no such file"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("has 3 channels"), std::string::npos) << run.err;

    // The search takes in hidden files too, so a leftover temporary file would raise the count
    // above the two good renders.
    EXPECT_EQ (folder.file ("out").findChildFiles (juce::File::findFiles, false, "*").size(), 2);
    EXPECT_EQ (RenderFolder::read (folder.file ("out/good2.wav")).samples.getNumSamples(), 4800);
}

// The output type follows the extension of a single OUTPUT, and --format in a batch; FLAC and AIFF
// hold what a WAV file of the same bits holds.
TEST (RenderOutput, WavAiffAndFlacByExtensionOrFormat)
{
    RenderFolder folder;
    const auto input = SignalTools::noise (6000, 2, 0.5f);
    folder.writeWav ("in.wav", input, rate);

    struct Case
    {
        juce::StringArray arguments;
        const char* output;
        const char* formatName;
        int bits;
    };
    // The cases without --bits expect 24. Upper case is accepted both in an extension (out.AIF)
    // and in a format name, where AIFF still gives the lower-case extension in a/in.aiff.
    for (const auto& [arguments, output, formatName, bits] :
         { Case { { "{dir}/in.wav", "{dir}/out.flac", "--bits", "16" }, "out.flac", "FLAC file", 16 },
           Case { { "{dir}/in.wav", "{dir}/out.AIF" }, "out.AIF", "AIFF file", 24 },
           Case { { "{dir}/in.wav", "{dir}/out.bwf" }, "out.bwf", "WAV file", 24 },
           Case { { "{dir}/in.wav", "--output-dir", "{dir}/f", "--format", "flac" }, "f/in.flac", "FLAC file", 24 },
           Case { { "{dir}/in.wav", "--output-dir", "{dir}/a", "--format", "AIFF", "--bits", "16" },
                  "a/in.aiff",
                  "AIFF file",
                  16 } })
    {
        SCOPED_TRACE (output);
        juce::StringArray withFolder;
        for (const auto& argument : arguments)
            withFolder.add (argument.replace ("{dir}", folder.folder.getFullPathName()));
        // Bypass passes the input through and a zero tail keeps its length, so only the rounding
        // to the file's bits can make the samples differ.
        withFolder.addArray ({ "--set", "bypass=1", "--tail", "0", "--quiet" });
        const auto run = runCommand (withFolder);
        ASSERT_EQ (run.code, 0) << run.err;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.file (output)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), formatName);
        EXPECT_EQ (static_cast<int> (reader->bitsPerSample), bits);

        const auto written = RenderFolder::read (folder.file (output)).samples;
        ASSERT_EQ (written.getNumSamples(), input.getNumSamples());
        float error = 0.0f;
        for (int c = 0; c < input.getNumChannels(); ++c)
            for (int s = 0; s < input.getNumSamples(); ++s)
                error = std::max (error, std::abs (written.getSample (c, s) - input.getSample (c, s)));
        // One step of the format: 1/32768 for 16 bits, 1/8388608 for 24.
        EXPECT_LE (error, 1.0f / static_cast<float> (1 << (bits - 1)));
    }
}

//==============================================================================
// Mistakes in the batch as a whole stop it before anything is written or created.
TEST (RenderBatch, MistakesOfTheWholeBatchWriteNothing)
{
    RenderFolder folder;
    folder.writeWav ("a.wav", SignalTools::sine (440.0, rate, 4800, 2), rate);
    // Shares its stem with a.wav, so both would become out/a.wav. The clash is found from the
    // names, before either file is rendered.
    folder.writeWav ("a.flac", SignalTools::sine (440.0, rate, 4800, 2), rate);
    folder.file ("empty").createDirectory();
    folder.file ("file").replaceWithText ("a file, not a folder");
    // Taken once all the inputs exist, so even an empty output folder created by a failed run
    // would show as a difference.
    const auto before = folder.listing();

    struct Case
    {
        juce::StringArray arguments;
        int code;
        const char* message;
    };
    // Code 2 goes with arguments that contradict each other or are unknown, code 1 with what is
    // found on disk.
    for (const auto& [arguments, code, message] :
         { Case { { "{dir}/a.wav", "{dir}/a.flac", "--output-dir", "{dir}/out" }, 2, "would both be written to" },
           Case { { "{dir}/a.wav", "{dir}/a.wav", "--output-dir", "{dir}/out" }, 2, "would both be written to" },
           Case { { "{dir}/empty", "--output-dir", "{dir}/out" }, 1, "no audio files to render" },
           Case { { "{dir}/a.wav", "--output-dir", "{dir}/file" }, 1, "file\": it is a file" },
           Case { { "{dir}/a.wav", "--output-dir", "{dir}/out", "--set", "gain=3" }, 2, "unknown parameter" } })
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        juce::StringArray withFolder;
        for (const auto& argument : arguments)
            withFolder.add (argument.replace ("{dir}", folder.folder.getFullPathName()));
        const auto run = runCommand (withFolder);
        EXPECT_EQ (run.code, code);
        EXPECT_NE (run.err.find (message), std::string::npos) << run.err;
        EXPECT_EQ (folder.listing(), before);
    }
}

// A folder gives the audio files directly inside it, in natural order, leaving out hidden files
// (such as the temporary files of a render under way) and other files.
TEST (RenderBatch, FoldersGiveTheirAudioFiles)
{
    RenderFolder folder;
    // Given out of order, with take10 ahead of take2, which plain alphabetical sorting would keep.
    // The files are empty: the plan goes by their names and does not need readable audio.
    for (const auto* name : { "take10.wav", "take2.flac", "take1.aiff", ".take3_temp1.wav", "notes.txt", "sub/x.wav" })
    {
        folder.file ("in/" + juce::String (name)).create();
    }
    // Lies inside the first input and is also given as the second. Since the other folder has
    // files, it costs a warning and not the whole batch.
    folder.file ("in/empty").createDirectory();

    const auto plan = BatchInputs::plan ({ folder.path ("in"), folder.path ("in/empty") }, folder.file ("out"),
                                         RenderOptions::FileType::flac);
    ASSERT_TRUE (plan.ok()) << plan.error;
    juce::StringArray pairs;
    for (const auto& [input, output] : plan.files)
        pairs.add (input.getFileName() + " > " + output.getRelativePathFrom (folder.folder));
    EXPECT_EQ (pairs, (juce::StringArray { "take1.aiff > out/take1.flac", "take2.flac > out/take2.flac",
                                           "take10.wav > out/take10.flac" }));
    EXPECT_EQ (plan.warnings.size(), 1);
    EXPECT_TRUE (plan.warnings[0].contains ("empty\" holds no WAV, AIFF, FLAC or Ogg Vorbis files"));
}

//==============================================================================
// The runner on jobs that render nothing: every job runs whatever the others report, the worst
// code wins, summaries go to the output and errors to the error stream.
TEST (RenderBatch, RunnerRunsEveryJobAndReportsTheWorstCode)
{
    std::atomic<int> ran { 0 };
    std::vector<BatchRender::Job> jobs;
    // The worst code stands in the middle, so returning the first or the last code would not pass.
    for (const auto code : { 0, 1, 0, 2, 0, 1 })
        jobs.push_back (fakeJob (code, ran));

    std::ostringstream out, err;
    Console console { out, err, true };
    EXPECT_EQ (BatchRender::run (jobs, 4, console, false), 2);
    EXPECT_EQ (ran.load(), 6);
    // The failed jobs are listed in the order of the vector, whichever thread finished first; the
    // tally leads here only because of the sort in lines().
    EXPECT_EQ (lines (out.str()),
               juce::StringArray ({ "3 rendered, 3 failed: job 1, job 2, job 1", "job done", "job done", "job done" }));
    EXPECT_NE (err.str().find ("ambrel-render: error: job failed with 2"), std::string::npos);
    EXPECT_NE (err.str().find (" of 6 files"), std::string::npos); // the combined bar
    EXPECT_EQ (err.str().back(), '\r');                            // and it is erased at the end

    std::ostringstream quietOut, quietErr;
    Console quiet { quietOut, quietErr, true };
    // Quiet drops the summaries, the tally and the bar, but the exit code must stay the same.
    EXPECT_EQ (BatchRender::run (jobs, 1, quiet, true), 2);
    EXPECT_TRUE (quietOut.str().empty());
    EXPECT_EQ (quietErr.str().find (" of 6 files"), std::string::npos);
}

// The first job raises the flag while it runs. With a single thread no other job can have started
// by then, which makes the counts exact: one job ran and five of the six remain.
TEST (RenderBatch, RunnerStartsNoJobOnceInterrupted)
{
    std::atomic<bool> cancel { false };
    std::atomic<int> ran { 0 };
    std::vector<BatchRender::Job> jobs { fakeJob (0, ran, [&cancel] { cancel = true; }) };
    for (int i = 0; i < 5; ++i)
        jobs.push_back (fakeJob (0, ran));

    std::ostringstream out, err;
    Console console { out, err, false, &cancel };
    EXPECT_EQ (BatchRender::run (jobs, 1, console, false), ExitCode::interrupted);
    // The job that was already running is allowed to finish.
    EXPECT_EQ (ran.load(), 1);
    EXPECT_NE (err.str().find ("interrupted; 5 more files were not rendered"), std::string::npos) << err.str();
}
