#include "RenderCommand.h"

#include "AudioFileInput.h"
#include "DemoPhrase.h"
#include "OfflineRender.h"
#include "ProcessorSetup.h"
#include "WavFileOutput.h"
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
constexpr auto demoPhraseFileName = "00-demo-phrase.wav";
constexpr int progressBarWidth = 30;

/** An error message on the way out, with the exit code it means. */
struct Failure
{
    juce::String message;
    int code = ExitCode::failure;
};

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

void printError (Console& console, const juce::String& message)
{
    console.err << programName << ": error: " << message << std::endl;
}

void printWarning (Console& console, const juce::String& message)
{
    console.err << programName << ": warning: " << message << std::endl;
}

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
    struct stat first = {}, second = {};
    if (stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif

    return a.getLinkedTarget() == b.getLinkedTarget();
}

juce::String formatSeconds (juce::int64 samples, double sampleRate)
{
    return juce::String (static_cast<double> (samples) / sampleRate, 2) + " s";
}

juce::String formatLevel (float peak)
{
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
    return {};
}

/** A bar on the terminal that follows the input, then counts the tail's seconds. */
class ProgressBar
{
public:
    ProgressBar (Console& c, juce::int64 inputSamples, double rate)
        : console (c), inputLength (inputSamples), sampleRate (rate)
    {
    }

    ~ProgressBar()
    {
        if (drawn)
            console.err << "\r" << juce::String::repeatedString (" ", lastWidth) << "\r" << std::flush;
    }

    void update (juce::int64 outputSamples, bool inTail)
    {
        juce::String line;
        if (! inTail)
        {
            const auto fraction = inputLength > 0 ? static_cast<double> (outputSamples) / inputLength : 1.0;
            const auto filled = juce::jlimit (0, progressBarWidth, static_cast<int> (fraction * progressBarWidth));
            line << "[" << juce::String::repeatedString ("#", filled)
                 << juce::String::repeatedString (".", progressBarWidth - filled) << "] "
                 << juce::String (static_cast<int> (fraction * 100.0)).paddedLeft (' ', 3) << "%";
        }
        else
        {
            line << "[" << juce::String::repeatedString ("#", progressBarWidth) << "] tail "
                 << juce::String (static_cast<double> (outputSamples - inputLength) / sampleRate, 1) << " s";
        }

        if (line == lastLine)
            return;

        console.err << "\r" << line << std::flush;
        lastWidth = juce::jmax (lastWidth, line.length());
        lastLine = line;
        drawn = true;
    }

private:
    Console& console;
    juce::int64 inputLength;
    double sampleRate;
    juce::String lastLine;
    int lastWidth = 0;
    bool drawn = false;
};

/** Applies the preset and the settings in the order of the command line. */
std::optional<Failure> configure (SorvaneAudioProcessor& processor, const RenderOptions& options, Console& console)
{
    auto check = [&console] (const ProcessorSetup::Outcome& outcome, int code) -> std::optional<Failure>
    {
        if (outcome.warning.isNotEmpty())
            printWarning (console, outcome.warning);
        if (! outcome.ok())
            return Failure { outcome.error, code };
        return std::nullopt;
    };

    if (options.presetName.isNotEmpty())
        if (auto failure = check (ProcessorSetup::applyFactoryPreset (processor, options.presetName), ExitCode::usage))
            return failure;

    if (options.presetFile.isNotEmpty())
        if (auto failure =
                check (ProcessorSetup::applyPresetFile (processor, resolve (options.presetFile)), ExitCode::failure))
            return failure;

    for (const auto& [id, value] : options.settings)
        if (auto failure = check (ProcessorSetup::applySetting (processor, id, value), ExitCode::usage))
            return failure;

    return std::nullopt;
}

std::unique_ptr<juce::AudioFormatReader> openInput (const juce::File& file, std::optional<Failure>& failure)
{
    juce::String error;
    auto reader = AudioFileInput::open (file, error);
    if (reader == nullptr)
        failure = Failure { error };
    return reader;
}

/** Renders one file; `label` names the run in the summary (the preset, for the demo). */
int renderFile (const RenderOptions& options, Console& console, const juce::String& label = {})
{
    auto fail = [&console] (const Failure& failure)
    {
        printError (console, failure.message);
        return failure.code;
    };

    const auto startTime = juce::Time::getMillisecondCounterHiRes();

    SorvaneAudioProcessor processor;
    processor.seedFuzzHiss (options.seed);
    if (auto failure = configure (processor, options, console))
        return fail (*failure);

    const auto inputFile = resolve (options.input);
    const auto outputFile = resolve (options.output);

    std::optional<Failure> inputFailure;
    const auto reader = openInput (inputFile, inputFailure);
    if (reader == nullptr)
        return fail (*inputFailure);

    if (isSameFile (inputFile, outputFile))
        return fail (
            { "the output " + quoted (outputFile.getFullPathName()) + " is the input file; choose another output path",
              ExitCode::usage });

    const auto numChannels = static_cast<int> (reader->numChannels);
    const auto sampleRate = reader->sampleRate;

    WavFileOutput output;
    if (const auto error = output.open (outputFile, sampleRate, numChannels, bitsPerSample (options.format));
        error.isNotEmpty())
        return fail ({ error });

    if (options.tailSeconds.has_value() && *options.tailSeconds > OfflineRender::longestTailSeconds)
        printWarning (console,
                      "--tail " + juce::String (*options.tailSeconds) + " is longer than the 8 s limit; using 8 s");

    OfflineRender::Settings settings;
    settings.tempo = options.tempo;
    settings.blockSize = options.blockSize;
    settings.tailSeconds = options.tailSeconds;

    std::unique_ptr<ProgressBar> bar;
    if (console.showProgress && ! options.quiet)
        bar = std::make_unique<ProgressBar> (console, reader->lengthInSamples, sampleRate);

    const auto result = OfflineRender::run (
        processor, *reader, settings,
        [&output] (const auto& buffer, int start, int n) { return output.write (buffer, start, n); },
        [&bar] (juce::int64 done, bool inTail)
        {
            if (bar != nullptr)
                bar->update (done, inTail);
        },
        console.cancel);
    bar.reset();

    if (result.cancelled)
    {
        output.discard();
        printError (console, "interrupted; " + quoted (outputFile.getFullPathName()) + " was not written");
        return ExitCode::interrupted;
    }
    if (result.error.isNotEmpty())
    {
        output.discard();
        return fail ({ quoted (inputFile.getFullPathName()) + ": " + result.error });
    }

    if (const auto error = output.commit (result.outputSamples); error.isNotEmpty())
        return fail ({ error });

    if (! options.quiet)
    {
        const auto elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
        const auto audioSeconds = static_cast<double> (result.outputSamples) / sampleRate;
        const auto speed = audioSeconds / juce::jmax (elapsedSeconds, 1.0e-6);

        juce::String line;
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
        console.out << line << std::endl;
    }

    return ExitCode::success;
}

int renderDemo (const RenderOptions& options, Console& console)
{
    const auto folder = resolve (options.demoFolder);
    if (folder.existsAsFile())
    {
        printError (console, "cannot use " + quoted (folder.getFullPathName()) + " for the demo: it is a file");
        return ExitCode::failure;
    }
    if (const auto created = folder.createDirectory(); created.failed())
    {
        printError (console, "cannot create " + quoted (folder.getFullPathName()) + ": " + created.getErrorMessage());
        return ExitCode::failure;
    }

    const auto phrase = DemoPhrase::synthesise (demoSampleRate, demoChannels);
    const auto phraseFile = folder.getChildFile (demoPhraseFileName);
    {
        WavFileOutput output;
        auto error = output.open (phraseFile, demoSampleRate, demoChannels, bitsPerSample (options.format));
        if (error.isEmpty() && ! output.write (phrase, 0, phrase.getNumSamples()))
            error = "cannot write " + quoted (phraseFile.getFullPathName());
        if (error.isEmpty())
            error = output.commit (phrase.getNumSamples());
        if (error.isNotEmpty())
        {
            printError (console, error);
            return ExitCode::failure;
        }
    }

    juce::StringArray presetNames;
    {
        SorvaneAudioProcessor processor;
        presetNames = ProcessorSetup::factoryPresetNames (processor);
    }

    for (int i = 0; i < presetNames.size(); ++i)
    {
        auto presetOptions = options;
        presetOptions.mode = RenderOptions::Mode::render;
        presetOptions.input = phraseFile.getFullPathName();
        presetOptions.output = folder.getChildFile (demoFileName (i, presetNames[i])).getFullPathName();
        presetOptions.presetName = presetNames[i];

        if (const auto code = renderFile (presetOptions, console, presetNames[i]); code != ExitCode::success)
            return code;
    }

    if (! options.quiet)
        console.out << "The demo phrase and " << presetNames.size() << " renders are in " << folder.getFullPathName()
                    << std::endl;
    return ExitCode::success;
}
} // namespace

juce::String demoFileName (int presetIndex, const juce::String& presetName)
{
    juce::String slug;
    bool pendingDash = false;
    for (auto character : presetName.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (character) && character < 128)
        {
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

    return juce::String (presetIndex + 1).paddedLeft ('0', 2) + "-" + slug + ".wav";
}

int runRenderCommand (const RenderOptions& options, Console& console)
{
    switch (options.mode)
    {
        case RenderOptions::Mode::help:
            console.out << usageText();
            return ExitCode::success;

        case RenderOptions::Mode::listPresets:
        {
            SorvaneAudioProcessor processor;
            for (const auto& name : ProcessorSetup::factoryPresetNames (processor))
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
            return renderFile (options, console);
    }

    return ExitCode::failure;
}

int runRenderCommand (const juce::StringArray& arguments, Console& console)
{
    if (arguments.isEmpty())
    {
        console.err << usageText();
        return ExitCode::usage;
    }

    const auto parsed = parseArguments (arguments);
    if (! parsed.ok())
    {
        printError (console, parsed.error);
        console.err << "Run " << programName << " --help for the usage." << std::endl;
        return ExitCode::usage;
    }

    return runRenderCommand (parsed.options, console);
}
