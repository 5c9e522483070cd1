/*
 * Carries out the renderer's command line: it parses the arguments, then prints a listing or
 * renders audio files through the processor, and returns an exit code. A single file goes straight
 * to renderFile(); a batch and the demo first check their settings once, then make one set of
 * options per output and hand the renders to BatchRender as jobs. Each call of renderFile() has
 * its own processor, reader and output file and talks to its caller only through its hooks and the
 * report it returns. Jobs therefore share just the options they read and the cancel flag. An
 * output file, once open, is committed after a complete render and discarded after an interrupted
 * or failed one.
 */
#include "RenderCommand.h"

#include "AudioFileInput.h"
#include "AudioFileOutput.h"
#include "BatchInputs.h"
#include "BatchRender.h"
#include "DemoPhrase.h"
#include "OfflineRender.h"
#include "ProcessorSetup.h"
#include "Quoted.h"
#include "StatusLine.h"
#include "processor/PluginProcessor.h"

#include <cmath>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <sys/stat.h>
#endif

namespace
{
constexpr auto programName = "ambrel-render";
constexpr double demoSampleRate = 48000.0;
constexpr int demoChannels = 2;
// The "00" puts the phrase ahead of the renders in a sorted folder and cannot clash with them, as
// demoFileName() starts counting at 01.
constexpr auto demoPhraseFileName = "00-demo-phrase.wav";

/** An error message on the way out, with the exit code it means. */
struct Failure
{
    juce::String message;
    // The code of a Failure made from a message alone; wrong names and values must pass
    // ExitCode::usage themselves.
    int code = ExitCode::failure;
};

// An absolute path comes back unchanged, so a path that was already resolved can be passed through
// again.
juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Also true for two names of one file (a link, or a path through a linked folder). */
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // stat() follows links, and device and inode together identify a file whatever its path. It
    // fails for an output that does not exist yet; the link targets are compared then, as they are
    // on other systems.
    struct stat first = {}, second = {};
    if (stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif

    return a.getLinkedTarget() == b.getLinkedTarget();
}

// 72000 samples at 48000 Hz give "1.50 s".
juce::String formatSeconds (juce::int64 samples, double sampleRate)
{
    return juce::String (static_cast<double> (samples) / sampleRate, 2) + " s";
}

juce::String formatLevel (float peak)
{
    // Silence has no level in decibels, so it gets its own text. A peak of 0.5 reads "-6.0 dBFS".
    if (peak <= 0.0f)
        return "-inf dBFS";
    return juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 1) + " dBFS";
}

juce::String formatName (RenderOptions::SampleFormat format)
{
    switch (format)
    {
        case RenderOptions::SampleFormat::int16:
            return "16-bit";
        case RenderOptions::SampleFormat::int24:
            return "24-bit";
        case RenderOptions::SampleFormat::float32:
            return "32-bit float";
    }
    // Reached only by a value outside the enum; a new format needs its own case above, or the
    // summary leaves it blank.
    return {};
}

/** Where a render stands, as the render of one file reports it. */
struct RenderPosition
{
    // Counts the tail as well, so it passes inputSamples once the input has ended.
    juce::int64 outputSamples = 0;
    juce::int64 inputSamples = 0;
    double sampleRate = 0.0;
    bool inTail = false;

    // Held at 1 during the tail: with an input of 96000 samples, 24000 done give 0.25 and 120000
    // give 1. An input without samples counts as finished, which avoids a division by zero.
    double fraction() const
    {
        return inputSamples > 0
                   ? juce::jmin (1.0, static_cast<double> (outputSamples) / static_cast<double> (inputSamples))
                   : 1.0;
    }
};

/** The single-file bar: it follows the input, then counts the tail's seconds. */
juce::String progressText (const RenderPosition& position)
{
    if (! position.inTail)
        return StatusLine::bar (position.fraction());

    // What lies beyond the input is tail: 120000 samples done of a 96000-sample input at 48 kHz
    // show "tail 0.5 s".
    const auto tailSeconds = static_cast<double> (position.outputSamples - position.inputSamples) / position.sampleRate;
    return StatusLine::fullBar ("tail " + juce::String (tailSeconds, 1) + " s");
}

using Warn = std::function<void (const juce::String&)>;

/** What a render of one file is given besides its options. It never touches the console itself,
    so that several can run at once on worker threads. */
struct FileHooks
{
    // Must be set, since it is called without a check; a caller that wants no warnings passes an
    // empty lambda.
    Warn warn;
    // May be left empty; renderFile() checks before each call.
    std::function<void (const RenderPosition&)> progress;
    // Not owned: the flag must outlive the render.
    const std::atomic<bool>* cancel = nullptr;
};

/** Applies the preset and the settings in the order of the command line. */
std::optional<Failure> configure (SorvaneAudioProcessor& processor, const RenderOptions& options, const Warn& warn)
{
    // A file that cannot be read fails as any unreadable file does; a wrong name or value is a usage error.
    auto check = [&warn] (const ProcessorSetup::Outcome& outcome) -> std::optional<Failure>
    {
        // Passed on before the error is looked at, so a warning shows even when the same step
        // fails.
        if (outcome.warning.isNotEmpty())
            warn (outcome.warning);
        if (! outcome.ok())
            return Failure { outcome.error, outcome.fileError ? ExitCode::failure : ExitCode::usage };
        return std::nullopt;
    };

    // The order is fixed: named preset, preset file, single settings. A preset file also resets
    // the parameters it does not name, so settings applied before it would be lost.
    if (options.presetName.isNotEmpty())
        if (auto failure = check (ProcessorSetup::applyPreset (processor, options.presetName)))
            return failure;

    if (options.presetFile.isNotEmpty())
        if (auto failure = check (ProcessorSetup::applyPresetFile (processor, resolve (options.presetFile))))
            return failure;

    for (const auto& [id, value] : options.settings)
        if (auto failure = check (ProcessorSetup::applySetting (processor, id, value)))
            return failure;

    return std::nullopt;
}

// Returns null exactly when it has filled `failure`, so the caller may read the failure without a
// further check.
std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& file, std::optional<Failure>& failure)
{
    juce::String error;
    auto reader = AudioFileInput::open (file, error);
    if (reader == nullptr)
        failure = Failure { error };
    return reader;
}

// Only words the warning; the options keep the value as typed. A tail of exactly the limit gives
// no warning, nor does a run without --tail.
juce::String tailLimitWarning (const RenderOptions& options)
{
    if (options.tailSeconds.has_value() && *options.tailSeconds > OfflineRender::longestTailSeconds)
        return "--tail " + juce::String (*options.tailSeconds) + " is longer than the 8 s limit; using 8 s";
    return {};
}

/** Renders one file; `label` names the run in the summary and the tally (the input or the preset of
    a batch). */
BatchRender::Report renderFile (const RenderOptions& options, const juce::String& label, const FileHooks& hooks)
{
    // Fills the report's error and leaves its summary empty; a finished render does the opposite.
    auto fail = [&label] (const Failure& failure) {
        return BatchRender::Report { failure.code, {}, failure.message, label };
    };

    // Taken before the set-up, so the speed in the summary covers loading the preset, opening the
    // files and committing the output as well.
    const auto startTime = juce::Time::getMillisecondCounterHiRes();

    SorvaneAudioProcessor processor;
    // Every file of a batch starts from the same seed, so its result does not depend on its place
    // in the batch or on the number of threads.
    processor.seedFuzzHiss (options.seed);
    if (auto failure = configure (processor, options, hooks.warn))
        return fail (*failure);

    const auto inputFile = resolve (options.input);
    const auto outputFile = resolve (options.output);

    std::optional<Failure> inputFailure;
    const auto reader = openInput (inputFile, inputFailure);
    if (reader == nullptr)
        return fail (*inputFailure);

    // Must come before the output is opened: writing to the file that is being read would destroy
    // the input.
    if (isSameFile (inputFile, outputFile))
        return fail (
            { "the output " + quoted (outputFile.getFullPathName()) + " is the input file; choose another output path",
              ExitCode::usage });

    // An input without audio would give an empty file and a summary that reads like a success.
    if (reader->lengthInSamples == 0)
        return fail (
            { "cannot render " + quoted (inputFile) + ": it holds no audio (0 samples); nothing was written" });

    OfflineRender::Settings settings;
    settings.tempo = options.tempo;
    settings.blockSize = options.blockSize;
    settings.tailSeconds = options.tailSeconds;
    settings.stereo = options.stereo;

    // The output file needs its channel count when it is opened, before the first block exists, so
    // it is worked out from the same settings the render then gets. The sample rate is the input's
    // own; nothing is resampled.
    const auto numChannels = OfflineRender::outputChannels (*reader, settings);
    const auto sampleRate = reader->sampleRate;

    AudioFileOutput output;
    if (const auto error = output.open (outputFile, sampleRate, numChannels, bitsPerSample (options.format));
        error.isNotEmpty())
        return fail ({ error });

    // Seen only for a single file. In a batch or the demo this hook does nothing, because
    // checkSettings() has already shown the warning.
    if (const auto warning = tailLimitWarning (options); warning.isNotEmpty())
        hooks.warn (warning);

    // The audio goes to the file piece by piece, and the callback hands back whether each write
    // succeeded. The lambdas capture locals by reference, which works because they are used only
    // during this call.
    const auto result = OfflineRender::run (
        processor, *reader, settings,
        [&output] (const auto& buffer, int start, int n) { return output.write (buffer, start, n); },
        [&] (juce::int64 done, bool inTail)
        {
            if (hooks.progress)
                hooks.progress ({ done, reader->lengthInSamples, sampleRate, inTail });
        },
        hooks.cancel);

    // Looked at before the error, so that an interrupted run reports its own exit code.
    if (result.cancelled)
    {
        output.discard();
        return fail (
            { "interrupted; " + quoted (outputFile.getFullPathName()) + " was not written", ExitCode::interrupted });
    }
    if (result.error.isNotEmpty())
    {
        output.discard();
        return fail ({ quoted (inputFile.getFullPathName()) + ": " + result.error });
    }

    // The last step that can fail; the summary is built only after it, so a success always means a
    // committed file.
    if (const auto error = output.commit (result.outputSamples); error.isNotEmpty())
        return fail ({ error });

    const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    const auto audioSeconds = static_cast<double> (result.outputSamples) / sampleRate;
    // 30 s of audio rendered in 1.5 s read as "20.0x real time". The lower bound avoids a division
    // by zero when the clock shows no time passed.
    const auto speed = audioSeconds / juce::jmax (elapsedSeconds, 1.0e-6);

    juce::String line;
    // A single file has no label, so its line starts with the output's name.
    if (label.isNotEmpty())
        line << label << " -> ";
    line << outputFile.getFileName() << ": " << formatSeconds (result.outputSamples, sampleRate) << " (tail "
         << formatSeconds (result.tailSamples(), sampleRate) << "), " << juce::String (sampleRate, 0) << " Hz "
         << (numChannels == 1 ? "mono" : "stereo") << " " << formatName (options.format) << ", "
         << juce::String (speed, 1) << "x real time, peak " << formatLevel (result.peak) << ", ";
    if (result.clippedSamples > 0)
        line << "CLIPPED: " << juce::String (result.clippedSamples) << " samples above 0 dBFS";
    else
        line << "no clipping";

    return { ExitCode::success, line, {}, label };
}

/** The single-file form: its own bar, then its summary line. */
int renderSingleFile (const RenderOptions& options, Console& console)
{
    // Stays null when progress is off or --quiet is given; the progress hook tests for that.
    std::unique_ptr<StatusLine> bar;
    if (console.showProgress && ! options.quiet)
        bar = std::make_unique<StatusLine> (console.err);

    FileHooks hooks { [&console] (const juce::String& warning) { console.warning (warning); },
                      [&bar] (const RenderPosition& position)
                      {
                          if (bar != nullptr)
                              bar->show (progressText (position));
                      },
                      console.cancel };

    const auto report = renderFile (options, {}, hooks);
    // The bar has to be gone before the report is printed, as both use the console.
    bar.reset();
    return BatchRender::print (report, console, options.quiet);
}

/** One render of a batch or of the demo: its own options (input, output, preset) and its label. */
struct BatchFile
{
    // A full copy of the command's options with the paths, and for the demo the preset, replaced.
    RenderOptions options;
    juce::String label;
};

/** Checks the settings of a run of several files once, before anything is written, and shows each
    warning once rather than once per file. Returns the exit code of a wrong setting, or success. */
int checkSettings (const RenderOptions& options, Console& console)
{
    if (const auto warning = tailLimitWarning (options); warning.isNotEmpty())
        console.warning (warning);

    // A trial run on a processor that is then thrown away: a wrong name or value ends the command
    // here instead of failing once in each file.
    SorvaneAudioProcessor processor;
    const auto failure =
        configure (processor, options, [&console] (const auto& warning) { console.warning (warning); });
    if (! failure.has_value())
        return ExitCode::success;

    console.error (failure->message);
    return failure->code;
}

/** Renders several files at once; their settings have been checked. */
int renderBatch (const std::vector<BatchFile>& files, const RenderOptions& common, Console& console)
{
    std::vector<BatchRender::Job> jobs;
    // Each job refers to its element of `files`, which must stay alive and unchanged until
    // BatchRender::run() returns. The cancel pointer is copied, and the console is left out
    // because jobs run on worker threads.
    for (const auto& file : files)
        jobs.push_back (
            [&file, cancel = console.cancel] (const BatchRender::Progress& progress)
            {
                // Silent because checkSettings() has shown the warnings once for the whole run.
                FileHooks hooks { [] (const juce::String&) {},
                                  [&progress] (const RenderPosition& position) { progress (position.fraction()); },
                                  cancel };
                return renderFile (file.options, file.label, hooks);
            });

    // Without a positive number of jobs, one thread per CPU the system reports.
    const auto threads = common.jobs > 0 ? common.jobs : juce::SystemStats::getNumCpus();
    return BatchRender::run (jobs, threads, console, common.quiet);
}

// Plans the files, then checks the settings, and only then creates the folder, so a mistake on the
// command line leaves nothing behind.
int renderInputs (const RenderOptions& options, Console& console)
{
    const auto plan = BatchInputs::plan (options.batchInputs, resolve (options.outputFolder), options.batchFileType);
    // Shown before the plan's error is handled, so they appear even when the plan fails.
    for (const auto& warning : plan.warnings)
        console.warning (warning);
    if (! plan.ok())
    {
        console.error (plan.error);
        return plan.code;
    }
    if (const auto code = checkSettings (options, console); code != ExitCode::success)
        return code;

    const auto folder = resolve (options.outputFolder);
    // Succeeds as well when the folder is already there.
    if (const auto created = folder.createDirectory(); created.failed())
    {
        console.error ("cannot create " + quoted (folder.getFullPathName()) + ": " + created.getErrorMessage());
        return ExitCode::failure;
    }

    std::vector<BatchFile> files;
    for (const auto& [input, output] : plan.files)
    {
        // Settings, format, seed and tail carry over to every file; only the mode and the two
        // paths change.
        auto fileOptions = options;
        fileOptions.mode = RenderOptions::Mode::render;
        fileOptions.input = input.getFullPathName();
        fileOptions.output = output.getFullPathName();
        files.push_back ({ fileOptions, input.getFileName() });
    }
    return renderBatch (files, options, console);
}

// Writes the phrase first, then renders that file through each factory preset. The settings of the
// command line apply on top of every preset, since configure() puts them last.
int renderDemo (const RenderOptions& options, Console& console)
{
    if (const auto code = checkSettings (options, console); code != ExitCode::success)
        return code;

    const auto folder = resolve (options.demoFolder);
    if (folder.existsAsFile())
    {
        console.error ("cannot use " + quoted (folder.getFullPathName()) + " for the demo: it is a file");
        return ExitCode::failure;
    }
    if (const auto created = folder.createDirectory(); created.failed())
    {
        console.error ("cannot create " + quoted (folder.getFullPathName()) + ": " + created.getErrorMessage());
        return ExitCode::failure;
    }

    const auto phrase = DemoPhrase::synthesise (demoSampleRate, demoChannels);
    // The phrase is stored in the chosen sample format and the renders read it back, so with
    // 16-bit output their input is 16-bit too.
    const auto phraseFile = folder.getChildFile (demoPhraseFileName);
    {
        // The inner block closes the output before the jobs open the same file for reading.
        AudioFileOutput output;
        auto error = output.open (phraseFile, demoSampleRate, demoChannels, bitsPerSample (options.format));
        // Each step runs only while `error` is still empty, so the first failure is the one
        // reported and a phrase that was not fully written is not committed.
        if (error.isEmpty() && ! output.write (phrase, 0, phrase.getNumSamples()))
            error = "cannot write " + quoted (phraseFile.getFullPathName());
        if (error.isEmpty())
            error = output.commit (phrase.getNumSamples());
        if (error.isNotEmpty())
        {
            console.error (error);
            return ExitCode::failure;
        }
    }

    juce::StringArray presetNames;
    {
        SorvaneAudioProcessor processor;
        presetNames = ProcessorSetup::factoryPresetNames (processor);
    }

    std::vector<BatchFile> files;
    for (int i = 0; i < presetNames.size(); ++i)
    {
        auto presetOptions = options;
        presetOptions.mode = RenderOptions::Mode::render;
        presetOptions.input = phraseFile.getFullPathName();
        // The number from the list position keeps the files in preset order, and apart even if two
        // names shorten to the same text.
        presetOptions.output = folder.getChildFile (demoFileName (i, presetNames[i])).getFullPathName();
        presetOptions.presetName = presetNames[i];
        files.push_back ({ presetOptions, presetNames[i] });
    }

    // The closing line appears only when the whole batch succeeded.
    if (const auto code = renderBatch (files, options, console); code != ExitCode::success)
        return code;

    if (! options.quiet)
        console.out << "The demo phrase and " << presetNames.size() << " renders are in " << folder.getFullPathName()
                    << std::endl;
    return ExitCode::success;
}
} // namespace

// "Slapback '62" at index 3 becomes "04-slapback-62.wav". The reference renders name their files
// with this too, so a change here leaves older reference sets unmatched.
juce::String demoFileName (int presetIndex, const juce::String& presetName)
{
    juce::String slug;
    bool pendingDash = false;
    for (auto character : presetName.toLowerCase())
    {
        // Keeps ASCII letters and digits only; any other character, an accented letter included,
        // acts as a separator.
        if (juce::CharacterFunctions::isLetterOrDigit (character) && character < 128)
        {
            // The dash is written when the next kept character arrives, so the space and
            // apostrophe in "Slapback '62" give one dash, and none can stand at the start or the
            // end.
            if (pendingDash && slug.isNotEmpty())
                slug << "-";
            slug << juce::String::charToString (character);
            pendingDash = false;
        }
        else
        {
            pendingDash = true;
        }
    }

    // The padding does not shorten: index 99 gives "100". A name without ASCII letters or digits
    // leaves just the number, as in "05-.wav".
    return juce::String (presetIndex + 1).paddedLeft ('0', 2) + "-" + slug + ".wav";
}

// The processors made here and in the functions it calls belong on the message thread; only the
// jobs of a batch make theirs elsewhere.
int runRenderCommand (const RenderOptions& options, Console& console)
{
    switch (options.mode)
    {
        case RenderOptions::Mode::help:
            console.out << usageText();
            return ExitCode::success;

        case RenderOptions::Mode::version:
            console.out << versionText() << std::endl;
            return ExitCode::success;

        case RenderOptions::Mode::listPresets:
        {
            SorvaneAudioProcessor processor;
            for (const auto& name : ProcessorSetup::presetNames (processor))
                console.out << name << "\n";
            console.out << std::flush;
            return ExitCode::success;
        }

        case RenderOptions::Mode::listParams:
        {
            SorvaneAudioProcessor processor;
            console.out << ProcessorSetup::describeParameters (processor) << std::flush;
            return ExitCode::success;
        }

        case RenderOptions::Mode::demo:
            return renderDemo (options, console);

        case RenderOptions::Mode::render:
            return renderSingleFile (options, console);

        case RenderOptions::Mode::batch:
            return renderInputs (options, console);
    }

    // Reached only by a mode outside the enum.
    return ExitCode::failure;
}

int runRenderCommand (const juce::StringArray& arguments, Console& console)
{
    // No arguments count as a usage error, so the text goes to the error stream with that exit
    // code, while --help prints it to the normal output as a success.
    if (arguments.isEmpty())
    {
        console.err << usageText();
        return ExitCode::usage;
    }

    const auto parsed = parseArguments (arguments);
    if (! parsed.ok())
    {
        console.error (parsed.error);
        console.err << "Run " << programName << " --help for the usage." << std::endl;
        return ExitCode::usage;
    }

    return runRenderCommand (parsed.options, console);
}
