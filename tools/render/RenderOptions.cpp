#include "RenderOptions.h"

#include "Quoted.h"

#include <cmath>
#include <cstdlib>

namespace
{
using Mode = RenderOptions::Mode;

/** Walks the argument list; options may be written "--name value" or "--name=value". */
class ArgumentReader
{
public:
    explicit ArgumentReader (const juce::StringArray& args) : arguments (args) {}

    ParsedArguments read()
    {
        ParsedArguments result;
        auto& options = result.options;
        juce::StringArray positionals;
        juce::StringArray seen;
        bool listOrHelp = false;
        bool onlyPositionalsFollow = false;

        for (index = 0; index < arguments.size() && result.ok(); ++index)
        {
            const auto argument = arguments[index];

            if (onlyPositionalsFollow || ! argument.startsWith ("-") || argument == "-")
            {
                positionals.add (argument);
                continue;
            }

            if (argument == "--")
            {
                onlyPositionalsFollow = true;
                continue;
            }

            auto name = argument.upToFirstOccurrenceOf ("=", false, false);
            inlineValue = argument.containsChar ('=')
                              ? std::optional<juce::String> (argument.fromFirstOccurrenceOf ("=", false, false))
                              : std::nullopt;
            if (name == "-h")
                name = "--help";

            // Every option except --set may be given once.
            if (name != "--set")
            {
                if (seen.contains (name))
                {
                    result.error = name + " is given more than once";
                    break;
                }
                seen.add (name);
            }

            if (name == "--help" || name == "--list-presets" || name == "--list-params" || name == "--quiet")
            {
                if (inlineValue.has_value())
                {
                    result.error = name + " takes no value";
                    break;
                }
                if (name == "--quiet")
                    options.quiet = true;
                else
                {
                    options.mode = name == "--help"           ? Mode::help
                                   : name == "--list-presets" ? Mode::listPresets
                                                              : Mode::listParams;
                    listOrHelp = true;
                }
                continue;
            }

            static const juce::StringArray optionsWithValue { "--preset", "--preset-file", "--set",    "--tempo",
                                                              "--block",  "--tail",        "--bits",   "--demo",
                                                              "--seed",   "--output-dir",  "--format", "--jobs" };
            if (! optionsWithValue.contains (name))
            {
                result.error = "unknown option " + name;
                break;
            }

            const auto value = takeValue (name, result.error);
            if (! value.has_value())
                break;

            if (name == "--preset")
                options.presetName = *value;
            else if (name == "--preset-file")
                options.presetFile = *value;
            else if (name == "--set")
                readSetting (*value, options, result.error);
            else if (name == "--tempo")
                readTempo (*value, options, result.error);
            else if (name == "--block")
                readBlock (*value, options, result.error);
            else if (name == "--tail")
                readTail (*value, options, result.error);
            else if (name == "--bits")
                readBits (*value, options, result.error);
            else if (name == "--seed")
                readSeed (*value, options, result.error);
            else if (name == "--jobs")
                readJobs (*value, options, result.error);
            else if (name == "--format")
                readFormat (*value, options, result.error);
            else if (name == "--output-dir")
                options.outputFolder = *value;
            else if (name == "--demo")
            {
                options.mode = Mode::demo;
                options.demoFolder = *value;
            }
        }

        if (result.ok())
            checkCombination (options, positionals, seen, listOrHelp, result.error);

        return result;
    }

private:
    std::optional<juce::String> takeValue (const juce::String& name, juce::String& error)
    {
        if (inlineValue.has_value())
            return inlineValue;

        if (index + 1 >= arguments.size())
        {
            error = name + " needs a value";
            return std::nullopt;
        }

        return arguments[++index];
    }

    static void readSetting (const juce::String& text, RenderOptions& options, juce::String& error)
    {
        const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = text.fromFirstOccurrenceOf ("=", false, false).trim();

        if (! text.containsChar ('=') || id.isEmpty() || value.isEmpty())
            error = "--set needs ID=VALUE, got " + quoted (text);
        else
            options.settings.emplace_back (id, value);
    }

    static void readTempo (const juce::String& text, RenderOptions& options, juce::String& error)
    {
        const auto bpm = parsePlainNumber (text);
        if (! bpm.has_value() || *bpm < RenderOptions::lowestTempo || *bpm > RenderOptions::highestTempo)
            error = "--tempo needs a number of beats per minute from 20 to 400, got " + quoted (text);
        else
            options.tempo = *bpm;
    }

    /** A whole number from `lowest` to `highest`, or nothing. */
    static std::optional<int> readWholeNumber (const juce::String& text, int lowest, int highest)
    {
        const auto number = parsePlainNumber (text);
        if (! number.has_value() || *number != std::floor (*number) || *number < lowest || *number > highest)
            return std::nullopt;
        return static_cast<int> (*number);
    }

    static void readBlock (const juce::String& text, RenderOptions& options, juce::String& error)
    {
        if (const auto size = readWholeNumber (text, 1, RenderOptions::largestBlock))
            options.blockSize = *size;
        else
            error = "--block needs a whole number of samples from 1 to 65536, got " + quoted (text);
    }

    static void readTail (const juce::String& text, RenderOptions& options, juce::String& error)
    {
        if (text == "auto")
        {
            options.tailSeconds.reset();
            return;
        }

        const auto seconds = parsePlainNumber (text);
        if (! seconds.has_value() || *seconds < 0.0)
            error = "--tail needs \"auto\" or a number of seconds, got " + quoted (text);
        else
            options.tailSeconds = *seconds;
    }

    static void readBits (const juce::String& text, RenderOptions& options, juce::String& error)
    {
        if (text == "16")
            options.format = RenderOptions::SampleFormat::int16;
        else if (text == "24")
            options.format = RenderOptions::SampleFormat::int24;
        else if (text == "32f")
            options.format = RenderOptions::SampleFormat::float32;
        else
            error = "--bits needs 16, 24 or 32f, got " + quoted (text);
    }

    static void readSeed (const juce::String& text, RenderOptions& options, juce::String& error)
    {
        // Whole numbers only, and small enough to stay exact in a double.
        constexpr double largestSeed = 9007199254740992.0; // 2^53
        const auto seed = parsePlainNumber (text);
        if (! seed.has_value() || *seed != std::floor (*seed) || std::abs (*seed) > largestSeed)
            error = "--seed needs a whole number, got " + quoted (text);
        else
            options.seed = static_cast<juce::int64> (*seed);
    }

    static void readJobs (const juce::String& text, RenderOptions& options, juce::String& error)
    {
        if (const auto jobs = readWholeNumber (text, 1, RenderOptions::mostJobs))
            options.jobs = *jobs;
        else
            error = "--jobs needs a whole number from 1 to 256, got " + quoted (text);
    }

    static void readFormat (const juce::String& text, RenderOptions& options, juce::String& error)
    {
        const auto name = text.toLowerCase();
        if (name == "wav")
            options.batchFileType = RenderOptions::FileType::wav;
        else if (name == "aiff" || name == "aif")
            options.batchFileType = RenderOptions::FileType::aiff;
        else if (name == "flac")
            options.batchFileType = RenderOptions::FileType::flac;
        else
            error = "--format needs wav, aiff or flac, got " + quoted (text);
    }

    static void checkCombination (RenderOptions& options, const juce::StringArray& positionals,
                                  const juce::StringArray& seen, bool listOrHelp, juce::String& error)
    {
        const auto modeCount = static_cast<int> (seen.contains ("--help")) + seen.contains ("--list-presets")
                               + seen.contains ("--list-params") + seen.contains ("--demo");
        if (modeCount > 1)
        {
            error = "--help, --list-presets, --list-params and --demo cannot be combined";
            return;
        }

        if (listOrHelp)
        {
            const auto name = options.mode == Mode::help          ? "--help"
                              : options.mode == Mode::listPresets ? "--list-presets"
                                                                  : "--list-params";
            if (seen.size() > 1 || ! positionals.isEmpty() || ! options.settings.empty())
                error = juce::String (name) + " takes no other arguments";
            return;
        }

        if (options.presetName.isNotEmpty() && options.presetFile.isNotEmpty())
        {
            error = "--preset and --preset-file cannot be combined: each sets every parameter";
            return;
        }

        const auto batch = seen.contains ("--output-dir");
        if (seen.contains ("--format") && ! batch)
        {
            error = "--format applies to --output-dir; the extension of OUTPUT chooses its type";
            return;
        }

        if (options.mode == Mode::demo)
        {
            if (! positionals.isEmpty())
                error = "--demo takes a folder and no INPUT or OUTPUT";
            else if (batch)
                error = "--demo writes into its own folder; --output-dir does not apply";
            else if (options.presetName.isNotEmpty() || options.presetFile.isNotEmpty())
                error = "--demo renders every factory preset; --preset and --preset-file do not apply";
            else if (options.demoFolder.isEmpty())
                error = "--demo needs a folder";
            return;
        }

        if (batch)
            checkBatch (options, positionals, error);
        else
            checkSingleFile (options, positionals, seen, error);

        if (error.isEmpty() && seen.contains ("--preset") && options.presetName.isEmpty())
            error = "--preset needs a preset name";
        else if (error.isEmpty() && seen.contains ("--preset-file") && options.presetFile.isEmpty())
            error = "--preset-file needs a file";
    }

    static void checkBatch (RenderOptions& options, const juce::StringArray& positionals, juce::String& error)
    {
        options.mode = Mode::batch;
        options.batchInputs = positionals;

        if (options.outputFolder.isEmpty())
            error = "--output-dir needs a folder";
        else if (positionals.isEmpty())
            error = "expected INPUT files or folders to render into " + quoted (options.outputFolder);
        else if (positionals.contains (""))
            error = "INPUT must not be empty";
        else
            error = checkFloatSamples (options.format, options.batchFileType);
    }

    static void checkSingleFile (RenderOptions& options, const juce::StringArray& positionals,
                                 const juce::StringArray& seen, juce::String& error)
    {
        if (seen.contains ("--jobs"))
        {
            error = "--jobs applies to --output-dir and --demo, which render several files";
            return;
        }

        if (positionals.size() != 2)
        {
            error = positionals.size() < 2 ? "expected INPUT and OUTPUT files"
                                           : "too many arguments: " + quoted (positionals[2])
                                                 + " (to render several files, give --output-dir DIR)";
            return;
        }

        options.input = positionals[0];
        options.output = positionals[1];

        if (options.input.isEmpty() || options.output.isEmpty())
            error = "INPUT and OUTPUT must not be empty";
        else
            error = checkFloatSamples (options.format, fileTypeOf (options.output));
    }

    static juce::String checkFloatSamples (RenderOptions::SampleFormat format, RenderOptions::FileType type)
    {
        if (format == RenderOptions::SampleFormat::float32 && type != RenderOptions::FileType::wav)
            return "--bits 32f needs WAV output: AIFF and FLAC files hold 16- or 24-bit samples";
        return {};
    }

    const juce::StringArray& arguments;
    int index = 0;
    std::optional<juce::String> inlineValue;
};
} // namespace

ParsedArguments parseArguments (const juce::StringArray& arguments)
{
    return ArgumentReader (arguments).read();
}

std::optional<double> parsePlainNumber (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return std::nullopt;

    // Decimal numbers only: strtod would also take hexadecimal, "inf" and "nan".
    if (trimmed.find_first_not_of ("0123456789.+-eE") != std::string::npos)
        return std::nullopt;

    char* end = nullptr;
    const auto value = std::strtod (trimmed.c_str(), &end);
    if (end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

int bitsPerSample (RenderOptions::SampleFormat format)
{
    switch (format)
    {
        case RenderOptions::SampleFormat::int16:
            return 16;
        case RenderOptions::SampleFormat::int24:
            return 24;
        case RenderOptions::SampleFormat::float32:
            return 32;
    }
    return 24;
}

RenderOptions::FileType fileTypeOf (const juce::String& path)
{
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension().toLowerCase();
    if (extension == ".flac")
        return RenderOptions::FileType::flac;
    if (extension == ".aif" || extension == ".aiff")
        return RenderOptions::FileType::aiff;
    return RenderOptions::FileType::wav;
}

juce::String extensionOf (RenderOptions::FileType type)
{
    switch (type)
    {
        case RenderOptions::FileType::wav:
            return ".wav";
        case RenderOptions::FileType::aiff:
            return ".aiff";
        case RenderOptions::FileType::flac:
            return ".flac";
    }
    return ".wav";
}

juce::String usageText()
{
    return R"(Usage:
  ambrel-render INPUT OUTPUT [--preset NAME | --preset-file FILE.ambrel] [--set ID=VALUE ...]
                [--tempo BPM] [--block N] [--tail auto|SECONDS] [--bits 16|24|32f] [--seed N] [--quiet]
  ambrel-render INPUT... --output-dir DIR [--format wav|aiff|flac] [--jobs N] [the options above]
  ambrel-render --demo FOLDER [--set ID=VALUE ...] [--tempo BPM] [--tail auto|SECONDS] [--bits ...]
                [--jobs N]
  ambrel-render --list-presets
  ambrel-render --list-params

Processes INPUT (WAV, AIFF, FLAC or Ogg Vorbis; mono or stereo) through Ambrel and writes OUTPUT at
the input's sample rate and channel count, aligned sample for sample with the input: a FLAC file
when OUTPUT ends in .flac, an AIFF file for .aif or .aiff, otherwise a WAV file.

  --preset NAME        apply a factory preset (names as --list-presets prints them)
  --preset-file FILE   apply a user preset file (.ambrel)
  --set ID=VALUE       set a parameter after the preset, as a plain number in its own unit
                       (--set lowPass=2500, --set ttRpm=1) or in its text form
                       (--set lowPass=2.5k, --set tremDiv=1/8, --set fuzzOn=off); see --list-params
  --tempo BPM          tempo for synced tremolo and echo, 20 to 400 (default 120)
  --block N            processing block size in samples (default 512)
  --tail auto|SECONDS  audio rendered after the input ends: until the output has stayed below
                       -90 dBFS for half a second (auto, the default), or the given seconds;
                       never more than 8 s
  --bits 16|24|32f     output sample format (default 24; 32f, floating point, needs WAV output)
  --seed N             seed of the germanium fuzz's hiss (default 1): the same command and seed
                       always give the same file
  --quiet              print neither the progress bar nor the summary lines
  --output-dir DIR     render every INPUT (a file, or a folder's audio files) into DIR, created if
                       missing, under the input's name with the extension of --format
  --format TYPE        file type of the outputs in DIR: wav (the default), aiff or flac
  --jobs N             files rendered at once (default: one per processor core)
  --demo FOLDER        synthesise a short guitar phrase and render it through every factory preset
  --list-presets       print the factory preset names
  --list-params        print every parameter: ID, name, range, default and unit
)";
}
