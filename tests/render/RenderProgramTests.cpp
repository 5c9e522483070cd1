// Runs the real program, as a user would, on a machine without a display.

#include "RenderTestTools.h"
#include "presets/FactoryPresets.h"
#include "processor/ParameterIds.h"
#include "processor/Parameters.h"
#include "support/SignalTools.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX declares this variable in no header, so a program that reads it has to declare it itself;
// start() filters it for the child.
extern char** environ;

namespace
{
// What one finished run left behind. The code stays -1 when the program did not start or was ended
// by a signal, so a test that expects 130 also proves that the program caught SIGINT and exited by
// itself.
struct ProgramRun
{
    int code = -1;
    juce::String out, err;
};

/** Starts the program with stdout and stderr going to files, and without a display. */
pid_t start (const juce::StringArray& arguments, const RenderFolder& folder)
{
    // These strings own the bytes that argv points to. The pointers are taken in a second loop,
    // once the vector has stopped growing, because a reallocation moves short strings and would
    // leave earlier pointers dangling.
    std::vector<std::string> strings { AMBREL_RENDER_BINARY };
    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    // posix_spawn finds the end of both arrays by a null pointer, so neither may go without one.
    argv.push_back (nullptr);

    // Holds pointers into this process's own environment, not copies. The "=" in each prefix keeps
    // variables whose names merely begin with DISPLAY.
    std::vector<char*> environment;
    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (! juce::String (*entry).startsWith ("DISPLAY=") && ! juce::String (*entry).startsWith ("WAYLAND_DISPLAY="))
            environment.push_back (*entry);
    environment.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Files take any amount of output while nobody reads, where a full pipe would stall the
    // program. O_TRUNC makes each run start from empty files.
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, folder.path (".stdout").toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, folder.path (".stderr").toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);

    pid_t pid = -1;
    // posix_spawn returns an error number, and the pid is unspecified after a failure, so it is
    // put back to -1 for finish() and the ASSERT_GT checks. argv[0] is used as a path, without a
    // PATH search.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

// Waits for the program first, then reads what it wrote: before it has exited, the two files may
// be incomplete.
ProgramRun finish (pid_t pid, const RenderFolder& folder)
{
    ProgramRun run;
    int status = 0;
    // The check of pid comes first because waitpid with -1 would wait for whichever child ends
    // next. WEXITSTATUS means something only after a normal exit.
    if (pid > 0 && waitpid (pid, &status, 0) == pid && WIFEXITED (status))
        run.code = WEXITSTATUS (status);
    run.out = folder.file (".stdout").loadFileAsString();
    run.err = folder.file (".stderr").loadFileAsString();
    // The captured output goes, so that a listing of the folder afterwards shows what the program
    // itself left there.
    folder.file (".stdout").deleteFile();
    folder.file (".stderr").deleteFile();
    return run;
}

// One run ends before the next begins, which lets them share the same two file names in a folder.
ProgramRun runProgram (const juce::StringArray& arguments, const RenderFolder& folder)
{
    return finish (start (arguments, folder), folder);
}
} // namespace

TEST (RenderProgram, ListsPresetsAndParameters)
{
    RenderFolder folder;
    const auto presets = runProgram ({ "--list-presets" }, folder);
    EXPECT_EQ (presets.code, 0) << presets.err;
    // trimEnd drops the last newline, which fromLines would otherwise count as one more, empty
    // line. The listing also names user presets, so this count needs an empty user preset folder.
    EXPECT_EQ (juce::StringArray::fromLines (presets.out.trimEnd()).size(),
               static_cast<int> (getFactoryPresets().size()));
    EXPECT_TRUE (presets.out.startsWith ("Gold Standard\n"));

    const auto params = runProgram ({ "--list-params" }, folder);
    EXPECT_EQ (params.code, 0) << params.err;
    // One line per parameter and a heading line above them.
    EXPECT_EQ (juce::StringArray::fromLines (params.out.trimEnd()).size(), Params::count + 1);
    EXPECT_TRUE (params.out.contains (ParamId::verbPreDelay));
}

TEST (RenderProgram, PrintsItsVersionAndHelp)
{
    RenderFolder folder;
    const auto version = runProgram ({ "--version" }, folder);
    EXPECT_EQ (version.code, 0) << version.err;
    // Each "?*" stands for at least one character, so none of the three version parts may be
    // empty.
    EXPECT_TRUE (version.out.matchesWildcard ("ambrel-render ?*.?*.?*\n", false)) << version.out;

    const auto help = runProgram ({ "--help" }, folder);
    EXPECT_EQ (help.code, 0) << help.err;
    EXPECT_TRUE (help.out.startsWith ("Usage:") && help.out.contains ("\n  --stereo ")) << help.out;
}

TEST (RenderProgram, RendersAndPrintsOneSummaryLine)
{
    RenderFolder folder;
    // One second, mono, 16-bit: 44100 samples at 44100 Hz.
    folder.writeWav ("in.wav", SignalTools::sine (440.0, 44100.0, 44100, 1), 44100.0, 16);

    const auto run = runProgram ({ folder.path ("in.wav"), folder.path ("out.wav"), "--preset", "Gold Standard",
                                   "--set", "fuzzOn=off", "--set", "verbOn=off", "--tail", "1" },
                                 folder);
    EXPECT_EQ (run.code, 0) << run.err;
    // The speed and the peak vary, so wildcards stand for them. The length is 1 s of input plus
    // the 1 s tail, and the output is 24-bit though the input has 16, as no --bits is given.
    EXPECT_TRUE (run.out.matchesWildcard (
        "out.wav: 2.00 s (tail 1.00 s), 44100 Hz mono 24-bit, *x real time, peak *dBFS, no clipping\n", false))
        << run.out;
    EXPECT_TRUE (run.err.isEmpty()) << run.err;

    const auto output = RenderFolder::read (folder.file ("out.wav"));
    EXPECT_EQ (output.samples.getNumChannels(), 1);
    EXPECT_EQ (output.samples.getNumSamples(), 2 * 44100);
    EXPECT_EQ (output.bitsPerSample, 24);
}

TEST (RenderProgram, ErrorsGoToStderrWithTheirExitCodes)
{
    RenderFolder folder;
    folder.writeWav ("in.wav", SignalTools::sine (440.0, 48000.0, 4800, 2), 48000.0);

    // Two kinds of failure are told apart: 2 for a command line that cannot be used, 1 for a file
    // that cannot be read.
    const auto unknown = runProgram ({ folder.path ("in.wav"), folder.path ("out.wav"), "--preset", "Nope" }, folder);
    EXPECT_EQ (unknown.code, 2);
    EXPECT_TRUE (unknown.err.startsWith ("ambrel-render: error: unknown preset \"Nope\"")) << unknown.err;
    EXPECT_TRUE (unknown.out.isEmpty());

    const auto missing = runProgram ({ folder.path ("none.wav"), folder.path ("out.wav") }, folder);
    EXPECT_EQ (missing.code, 1);
    EXPECT_TRUE (missing.err.contains ("none.wav\": no such file")) << missing.err;

    const auto nothing = runProgram ({}, folder);
    EXPECT_EQ (nothing.code, 2);
    EXPECT_TRUE (nothing.err.startsWith ("Usage:")) << nothing.err;

    // Checked after the failed runs together: none of them may have created the output.
    EXPECT_FALSE (folder.file ("out.wav").exists());
}

// Ctrl-C during a long render: the program stops, says so, and leaves no file behind.
TEST (RenderProgram, InterruptLeavesNoFileBehind)
{
    RenderFolder folder;
    // 300 seconds at 8000 Hz are 2,400,000 samples, and "--block 1" below processes them one at a
    // time, which keeps the render busy long enough to be interrupted.
    folder.writeWav ("long.wav", SignalTools::noise (8000 * 300, 1, 0.3f), 8000.0, 16);
    // Taken before start() creates the files for stdout and stderr; finish() deletes those again,
    // so the two listings can be compared.
    const auto before = folder.listing();

    const auto pid = start ({ folder.path ("long.wav"), folder.path ("out.wav"), "--block", "1" }, folder);
    // Must stop the test here: kill() with a pid of -1 would signal every process this user may
    // signal.
    ASSERT_GT (pid, 0);

    // Wait until the render is writing its temporary file, then interrupt.
    for (int i = 0; i < 500 && folder.folder.findChildFiles (juce::File::findFiles, false, ".out_temp*").isEmpty(); ++i)
        juce::Thread::sleep (10);
    // The wait gives up after 500 rounds of 10 ms, about 5 seconds. EXPECT instead of ASSERT lets
    // the test go on, so the program is still interrupted and waited for.
    EXPECT_FALSE (folder.folder.findChildFiles (juce::File::findFiles, false, ".out_temp*").isEmpty());
    kill (pid, SIGINT);

    const auto run = finish (pid, folder);
    // 128 plus 2, the number of SIGINT, as shells report it.
    EXPECT_EQ (run.code, 130);
    EXPECT_TRUE (run.err.contains ("interrupted")) << run.err;
    EXPECT_EQ (folder.listing(), before);
}

// Ctrl-C during a batch: the renders under way are removed and no further one starts.
TEST (RenderProgram, InterruptStopsTheWholeBatchAndLeavesNoPartialFile)
{
    RenderFolder folder;
    folder.file ("in").createDirectory();
    for (const auto* name : { "a", "b", "c" })
        folder.writeWav ("in/" + juce::String (name) + ".wav", SignalTools::noise (8000 * 300, 1, 0.3f), 8000.0, 16);

    // With three inputs and two jobs, two renders are under way and the third waits its turn when
    // the signal arrives.
    const auto pid =
        start ({ folder.path ("in"), "--output-dir", folder.path ("out"), "--jobs", "2", "--block", "1" }, folder);
    ASSERT_GT (pid, 0);

    // The leading dot and "_temp" match the temporary file of whichever inputs are being rendered.
    auto temporaries = [&folder]
    { return folder.file ("out").findChildFiles (juce::File::findFiles, false, ".*_temp*").size(); };
    for (int i = 0; i < 500 && temporaries() < 2; ++i)
        juce::Thread::sleep (10);
    EXPECT_EQ (temporaries(), 2);
    kill (pid, SIGINT);

    const auto run = finish (pid, folder);
    EXPECT_EQ (run.code, 130);
    // Three inputs less the two under way leave one that never started.
    EXPECT_TRUE (run.err.contains ("interrupted; 1 more file was not rendered")) << run.err;
    EXPECT_EQ (folder.file ("out").getNumberOfChildFiles (juce::File::findFiles), 0);
}
