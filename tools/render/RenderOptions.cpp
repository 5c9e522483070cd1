/*
 * Turns the argument list into a RenderOptions or one error message for the user, and builds the
 * usage text from the same option table. ArgumentReader looks each option up in optionTable() and
 * lets that row's parse function store the value, while other words are kept aside as positionals.
 * Once the whole list is read, checkCombination() judges which options may go together and hands
 * out the positionals as input, output or batch inputs. Functions that return a message use an
 * empty string for success, and the first message that is not empty ends the reading. After an
 * error the options may be half filled, so callers need to look at ok() first.
 */
#include "RenderOptions.h"

#include "Quoted.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
using Mode = RenderOptions::Mode;

/** Stores a value read from an option's text, or says what the option needs. */
template <typename Value, typename Target>
juce::String store (const std::optional<Value>& value, Target& target, const char* option, const char* needs,
                    const juce::String& text)
{
    // The target is left untouched on failure, so the option keeps its default.
    if (! value.has_value())
        return juce::String (option) + " needs " + needs + ", got " + quoted (text);

    // The cast does no range check of its own. Callers pass doubles that numberIn() or
    // wholeNumberIn() has already limited, which is what keeps the conversion to int or int64 from
    // overflowing.
    target = static_cast<Target> (*value);
    return {};
}

/** An option that cannot be wrong: its value (or `true`, or a mode) goes straight into the options. */
template <typename Target, typename Value>
juce::String assign (Target& target, Value value)
{
    target = std::move (value);
    return {};
}

/** A plain number from `lowest` to `highest`, or nothing. */
std::optional<double> numberIn (const juce::String& text, double lowest, double highest)
{
    const auto number = parsePlainNumber (text);
    // Both ends count as inside: for --tempo, 20 and 400 pass and 19.9 does not. NaN needs no test
    // here because parsePlainNumber() returns finite values only.
    if (! number.has_value() || *number < lowest || *number > highest)
        return std::nullopt;
    return number;
}

/** A whole number from `lowest` to `highest`, or nothing. */
std::optional<double> wholeNumberIn (const juce::String& text, double lowest, double highest)
{
    const auto number = numberIn (text, lowest, highest);
    // The value is tested, not its spelling: "512.0" and "1e3" are whole numbers, while 2.5
    // differs from its floor of 2 and is refused.
    if (! number.has_value() || *number != std::floor (*number))
        return std::nullopt;
    return number;
}

/** The value named by `text` (case aside), or nothing. */
template <typename Value>
std::optional<Value> named (const juce::String& text, std::initializer_list<std::pair<const char*, Value>> names)
{
    for (const auto& [name, value] : names)
        if (text.equalsIgnoreCase (name))
            return value;
    return std::nullopt;
}

juce::String readSetting (const juce::String& text, RenderOptions& options)
{
    // Splits at the first "=", so a value may itself contain one: "a=b=c" gives the ID "a" and the
    // value "b=c". Spaces around either half are dropped.
    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = text.fromFirstOccurrenceOf ("=", false, false).trim();

    if (! text.containsChar ('=') || id.isEmpty() || value.isEmpty())
        return "--set needs ID=VALUE, got " + quoted (text);

    // Appends rather than replaces, so two settings of the same ID are both kept, in command-line
    // order. Neither the ID nor the value is looked up here.
    options.settings.emplace_back (id, value);
    return {};
}

/** Words wrapped to lines of at most `width` characters (a longer word gets a line of its own). */
juce::StringArray wrap (const juce::String& text, int width)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& word : juce::StringArray::fromTokens (text, " ", {}))
    {
        // The extra 1 is the joining space. With a width of 10, "one two" and "three" would make 7
        // + 1 + 5 = 13, so a new line starts; "three four" is exactly 10 and stays together.
        // Testing for an empty line first keeps an overlong word from leaving a blank line before
        // it.
        if (line.isNotEmpty() && line.length() + 1 + word.length() > width)
        {
            lines.add (line);
            line.clear();
        }
        line << (line.isEmpty() ? "" : " ") << word;
    }
    // The last line is still pending when the words run out; without this the end of the text
    // would be lost.
    if (line.isNotEmpty())
        lines.add (line);
    return lines;
}

/** The usage text's lines are at most this long. */
constexpr int usageWidth = 100;

juce::String label (const OptionSpec& option)
{
    return juce::String (option.name) + (option.argument != nullptr ? " " + juce::String (option.argument) : "");
}

const OptionSpec* findOption (const juce::String& name)
{
    // The match is exact, case included. The pointer refers into the static table, so it stays
    // valid after the call.
    for (const auto& option : optionTable())
        if (name == option.name)
            return &option;
    return nullptr;
}

/** Walks the argument list; options may be written "--name value" or "--name=value". */
class ArgumentReader
{
public:
    explicit ArgumentReader (const juce::StringArray& args) : arguments (args) {}

    ParsedArguments read()
    {
        ParsedArguments result;
        juce::StringArray positionals;
        juce::StringArray seen;
        bool onlyPositionalsFollow = false;

        // `index` is a member because readOption() moves it past a value it takes from the list.
        // The loop ends at the first error, so later arguments cannot replace that message.
        for (index = 0; index < arguments.size() && result.ok(); ++index)
        {
            const auto argument = arguments[index];

            // A lone "-" counts as a positional, and so does everything after "--", which lets a
            // file name begin with a dash: "-- -take.wav out.wav" gives two positionals.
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

            result.error = readOption (argument, result.options, seen);
        }

        // Combinations are checked only after the whole list is read, since options may stand in
        // any order and before or after the positionals.
        if (result.ok())
            result.error = checkCombination (result.options, positionals, seen);

        return result;
    }

private:
    juce::String readOption (const juce::String& argument, RenderOptions& options, juce::StringArray& seen)
    {
        // For "--tempo=90" this is "--tempo"; an argument without "=" is taken whole. Turning -h
        // into --help here means the table and `seen` know a single spelling, so "-h --help" is
        // reported as a repeat.
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        if (name == "-h")
            name = "--help";

        const auto* option = findOption (name);
        if (option == nullptr)
            return "unknown option " + name;

        if (seen.contains (name) && ! option->repeatable)
            return name + " is given more than once";
        // Each name is recorded once, even for a repeated --set, so the size of `seen` is the
        // number of different options. It also lets checkCombination() tell an option given with
        // an empty value from one not given at all.
        seen.addIfNotAlreadyThere (name);

        const auto hasInlineValue = argument.containsChar ('=');
        // An "=" is refused here even with nothing after it, so "--stereo=" is an error too.
        if (option->argument == nullptr)
            return hasInlineValue ? name + " takes no value" : option->parse ({}, options);

        // The inline text may be empty, as in "--preset=". It is passed on as it is, and for such
        // text options checkCombination() looks for the empty value later.
        if (hasInlineValue)
            return option->parse (argument.fromFirstOccurrenceOf ("=", false, false), options);

        if (index + 1 >= arguments.size())
            return name + " needs a value";

        // The next argument is taken whatever it looks like, which is what makes "--seed -5" work.
        // The increment keeps the loop in read() from treating the value as an argument of its
        // own.
        return option->parse (arguments[++index], options);
    }

    static juce::String checkCombination (RenderOptions& options, const juce::StringArray& positionals,
                                          const juce::StringArray& seen)
    {
        // The commands and --demo each choose what the program does: one at most.
        juce::StringArray modes;
        // Collected from the table, so a new row with the `command` flag joins this check and its
        // message without a change here. --demo is named separately because it does not carry that
        // flag: it may go with other options.
        for (const auto& option : optionTable())
            if (option.command || juce::String (option.name) == "--demo")
                modes.add (option.name);

        juce::StringArray modesSeen;
        for (const auto& mode : modes)
            if (seen.contains (mode))
                modesSeen.add (mode);

        // The message names all the modes, not just those given: the join covers all but the last,
        // which follows after "and".
        if (modesSeen.size() > 1)
            return modes.joinIntoString (", ", 0, modes.size() - 1) + " and " + modes[modes.size() - 1]
                   + " cannot be combined";

        // `seen` already holds the command itself, so a size above 1 means some other option came
        // with it: "--help --quiet" is refused. findOption() cannot return null here, as the name
        // came from the table.
        if (modesSeen.size() == 1 && findOption (modesSeen[0])->command)
        {
            if (seen.size() > 1 || ! positionals.isEmpty())
                return modesSeen[0] + " takes no other arguments";
            return {};
        }

        if (options.presetName.isNotEmpty() && options.presetFile.isNotEmpty())
            return "--preset and --preset-file cannot be combined: each sets every parameter";

        // Decided by whether the option was given, not by its value, so "--output-dir=" still
        // counts as a batch and checkBatch() can say that the folder is missing.
        const auto batch = seen.contains ("--output-dir");
        if (seen.contains ("--format") && ! batch)
            return "--format applies to --output-dir; the extension of OUTPUT chooses its type";

        // Has to come before the two checks below: checkBatch() sets the mode to batch, which
        // would overwrite demo. --jobs is accepted here, as the demo renders several files.
        if (options.mode == Mode::demo)
        {
            if (! positionals.isEmpty())
                return "--demo takes a folder and no INPUT or OUTPUT";
            if (batch)
                return "--demo writes into its own folder; --output-dir does not apply";
            if (options.presetName.isNotEmpty() || options.presetFile.isNotEmpty())
                return "--demo renders every factory preset; --preset and --preset-file do not apply";
            if (options.demoFolder.isEmpty())
                return "--demo needs a folder";
            return {};
        }

        const auto error = batch ? checkBatch (options, positionals) : checkSingleFile (options, positionals, seen);
        if (error.isNotEmpty())
            return error;

        // `seen` is needed because an empty name alone also means that the option was not given.
        // The test for --preset with --preset-file above looks at the values, so a pair with one
        // empty half ends up here.
        if (seen.contains ("--preset") && options.presetName.isEmpty())
            return "--preset needs a preset name";
        if (seen.contains ("--preset-file") && options.presetFile.isEmpty())
            return "--preset-file needs a file";
        return {};
    }

    static juce::String checkBatch (RenderOptions& options, const juce::StringArray& positionals)
    {
        // This is the one place that chooses batch mode; the --output-dir row only stores the
        // folder. Mode::render needs no such step because it is the default.
        options.mode = Mode::batch;
        options.batchInputs = positionals;

        if (options.outputFolder.isEmpty())
            return "--output-dir needs a folder";
        if (positionals.isEmpty())
            return "expected INPUT files or folders to render into " + quoted (options.outputFolder);
        // An argument can be present and yet empty, for example when a quoted shell variable has
        // no value.
        if (positionals.contains (""))
            return "INPUT must not be empty";
        // A batch has no OUTPUT whose extension could tell the type, so the sample format is
        // checked against --format: "--format flac --bits 32f" fails and the default, WAV, passes.
        return checkFloatSamples (options.format, options.batchFileType);
    }

    static juce::String checkSingleFile (RenderOptions& options, const juce::StringArray& positionals,
                                         const juce::StringArray& seen)
    {
        if (seen.contains ("--jobs"))
            return "--jobs applies to --output-dir and --demo, which render several files";

        // Must come before the indexing below. With three or more positionals the message quotes
        // the first one too many, which is often a second input or an unquoted name with a space
        // in it.
        if (positionals.size() != 2)
            return positionals.size() < 2 ? "expected INPUT and OUTPUT files"
                                          : "too many arguments: " + quoted (positionals[2])
                                                + " (to render several files, give --output-dir DIR)";

        options.input = positionals[0];
        options.output = positionals[1];

        if (options.input.isEmpty() || options.output.isEmpty())
            return "INPUT and OUTPUT must not be empty";

        // The type is worked out here only to validate it and is not stored in the options.
        // "out.mp3" is refused, while "out" counts as WAV.
        const auto type = fileTypeOf (options.output);
        if (! type.has_value())
            return "cannot write " + quoted (options.output) + ": its extension names no type this program writes; use "
                   + writableExtensions();

        return checkFloatSamples (options.format, *type);
    }

    static juce::String checkFloatSamples (RenderOptions::SampleFormat format, RenderOptions::FileType type)
    {
        if (format == RenderOptions::SampleFormat::float32 && type != RenderOptions::FileType::wav)
            return "--bits 32f needs WAV output: AIFF and FLAC files hold 16- or 24-bit samples";
        return {};
    }

    // A reference, not a copy: the list must outlive the reader.
    const juce::StringArray& arguments;
    // Position of the argument being read, shared by read() and readOption().
    int index = 0;
};
} // namespace

const std::vector<OptionSpec>& optionTable()
{
    using O = RenderOptions;
    using Format = RenderOptions::SampleFormat;
    using Type = RenderOptions::FileType;
    using Text = const juce::String&;

    // Whole seeds up to 2^53, which a double holds exactly.
    static constexpr double largestSeed = 9007199254740992.0;

    // Built on the first call and never changed afterwards, so references and pointers to its rows
    // stay valid. The parse functions are lambdas without captures, as OptionSpec holds plain
    // function pointers. The two optional flags at the end of a row are `repeatable` and
    // `command`, in that order, so a command needs "false, true". Row order is also the order of
    // the usage text.
    static const std::vector<OptionSpec> table {
        { "--preset", "NAME",
          "apply a preset by its name: a factory preset, or one of your own from the user preset folder (a "
          "factory preset wins when both have the name); see --list-presets",
          [] (Text v, O& o) { return assign (o.presetName, v); } },
        { "--preset-file", "FILE", "apply a preset file (.ambrel) from anywhere",
          [] (Text v, O& o) { return assign (o.presetFile, v); } },
        { "--set", "ID=VALUE",
          "set a parameter after the preset, as a plain number in its own unit (--set lowPass=2500, --set "
          "ttRpm=1 for the second item) or as the text the plugin shows (--set lowPass=2.5k, --set ttRpm=45, "
          "--set fuzzOn=off); settings apply in order; see --list-params",
          readSetting, true },
        { "--stereo", nullptr,
          "render a mono input as stereo: it goes to both channels, so that the ping-pong echo, the stereo "
          "tremolo and the reverb's width are heard",
          [] (Text, O& o) { return assign (o.stereo, true); } },
        { "--tempo", "BPM", "tempo for the synced tremolo and echo, 20 to 400 (default 120)",
          [] (Text v, O& o)
          {
              // The limits come from the constants, but the help and the message spell them out
              // again, so a changed limit has to be changed in all three places.
              return store (numberIn (v, O::lowestTempo, O::highestTempo), o.tempo, "--tempo",
                            "a number of beats per minute from 20 to 400", v);
          } },
        { "--block", "N", "processing block size in samples, 1 to 65536 (default 512)",
          [] (Text v, O& o)
          {
              return store (wholeNumberIn (v, 1, O::largestBlock), o.blockSize, "--block",
                            "a whole number of samples from 1 to 65536", v);
          } },
        { "--tail", "auto|SECONDS",
          "audio rendered after the input ends: until the output has stayed below -90 dBFS for half a second "
          "(auto, the default), or the given seconds; never more than 8 s",
          [] (Text v, O& o)
          {
              // An empty optional stands for automatic, which differs from 0: "--tail 0" stores a
              // real value of zero seconds.
              if (v == "auto")
                  return assign (o.tailSeconds, std::optional<double>());
              // Only negative numbers are out of range here. A length above longestTail is
              // accepted and stored as given, not shortened.
              return store (numberIn (v, 0.0, std::numeric_limits<double>::max()), o.tailSeconds, "--tail",
                            "\"auto\" or a number of seconds", v);
          } },
        { "--bits", "16|24|32f", "output sample format (default 24; 32f, floating point, needs WAV output)",
          [] (Text v, O& o)
          {
              return store (
                  named<Format> (v, { { "16", Format::int16 }, { "24", Format::int24 }, { "32f", Format::float32 } }),
                  o.format, "--bits", "16, 24 or 32f", v);
          } },
        { "--seed", "N",
          "seed of the germanium fuzz's hiss (default 1): the same command and seed always give the same file",
          [] (Text v, O& o)
          { return store (wholeNumberIn (v, -largestSeed, largestSeed), o.seed, "--seed", "a whole number", v); } },
        { "--quiet", nullptr, "print neither the progress bar nor the summary lines",
          [] (Text, O& o) { return assign (o.quiet, true); } },
        { "--output-dir", "DIR",
          "render every INPUT (a file, or a folder's audio files) into DIR, created if missing, under the "
          "input's name with the extension of --format",
          [] (Text v, O& o) { return assign (o.outputFolder, v); } },
        { "--format", "wav|aiff|flac", "file type of the outputs in DIR (default wav)",
          [] (Text v, O& o)
          {
              // "aif" and "aiff" choose the same type, and extensionOf() gives ".aiff" for both.
              return store (
                  named<Type> (
                      v,
                      { { "wav", Type::wav }, { "aiff", Type::aiff }, { "aif", Type::aiff }, { "flac", Type::flac } }),
                  o.batchFileType, "--format", "wav, aiff or flac", v);
          } },
        { "--jobs", "N", "files rendered at once, 1 to 256 (default: one per processor core)",
          [] (Text v, O& o)
          { return store (wholeNumberIn (v, 1, O::mostJobs), o.jobs, "--jobs", "a whole number from 1 to 256", v); } },
        { "--demo", "FOLDER", "synthesise a short guitar phrase and render it through every factory preset into FOLDER",
          [] (Text v, O& o)
          {
              // Stores the folder and chooses the mode together. The folder may still be empty at
              // this point; checkCombination() refuses that.
              o.demoFolder = v;
              return assign (o.mode, Mode::demo);
          } },
        { "--list-presets", nullptr, "print the names --preset takes: the factory presets, then your own",
          [] (Text, O& o) { return assign (o.mode, Mode::listPresets); }, false, true },
        { "--list-params", nullptr, "print every parameter: ID, name, range, default and unit",
          [] (Text, O& o) { return assign (o.mode, Mode::listParams); }, false, true },
        { "--version", nullptr, "print the version", [] (Text, O& o) { return assign (o.mode, Mode::version); }, false,
          true },
        { "--help", nullptr, "print this text (also -h)", [] (Text, O& o) { return assign (o.mode, Mode::help); },
          false, true },
    };
    return table;
}

ParsedArguments parseArguments (const juce::StringArray& arguments)
{
    return ArgumentReader (arguments).read();
}

std::optional<double> parsePlainNumber (const juce::String& text)
{
    // Kept in a named string because `end` below points into its characters.
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return std::nullopt;

    // Decimal numbers only: strtod would also take hexadecimal, "inf" and "nan".
    if (trimmed.find_first_not_of ("0123456789.+-eE") != std::string::npos)
        return std::nullopt;

    // The character test alone lets through texts such as "12-3" or "1e". strtod stops early in
    // those, so `end` falls short of the end of the text and they are refused. "1e999" is read to
    // its end but overflows to infinity, which isfinite() catches.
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
    // Reached only by a value outside the enumerators. The switch has no default case, so
    // compilers can warn when a new format is not handled.
    return 24;
}

std::optional<RenderOptions::FileType> fileTypeOf (const juce::String& path)
{
    // OUTPUT may be a relative path, which the ordinary juce::File constructor does not expect.
    // Only the part from the last dot counts: "take.1.flac" is FLAC, but "take.v2" has the
    // extension ".v2" and is refused rather than written as WAV.
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension().toLowerCase();
    if (extension == ".flac")
        return RenderOptions::FileType::flac;
    if (extension == ".aif" || extension == ".aiff")
        return RenderOptions::FileType::aiff;
    if (extension == ".wav" || extension == ".bwf" || extension.isEmpty())
        return RenderOptions::FileType::wav;
    return std::nullopt;
}

juce::String writableExtensions()
{
    // Written by hand, so it has to be kept in step with fileTypeOf().
    return ".wav or .bwf (WAV), .aif or .aiff (AIFF), or .flac (FLAC)";
}

juce::String extensionOf (RenderOptions::FileType type)
{
    // Each extension given here is one that fileTypeOf() maps back to the same type.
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

juce::String versionText()
{
    // AMBREL_VERSION has to be a string literal, since the compiler joins it to the text before
    // it.
    return "ambrel-render " AMBREL_VERSION;
}

juce::String usageText()
{
    juce::String text = R"(Usage:
  ambrel-render INPUT OUTPUT [--preset NAME | --preset-file FILE] [--set ID=VALUE]... [OPTION]...
  ambrel-render INPUT... --output-dir DIR [OPTION]...
  ambrel-render --demo FOLDER [OPTION]...
  ambrel-render --list-presets | --list-params | --version | --help

)";

    const auto description =
        "Processes INPUT (WAV, AIFF, FLAC or Ogg Vorbis; mono or stereo) through Ambrel and writes OUTPUT at "
        "the input's sample rate and channel count (stereo with --stereo), aligned sample for sample with the "
        "input. The extension of OUTPUT chooses its type: FLAC for .flac, AIFF for .aif or .aiff, WAV for .wav "
        "or .bwf (or no extension).";
    text << wrap (description, usageWidth).joinIntoString ("\n") << "\n\nOptions:\n";

    // The widest label has to be known before the first row is printed. At present it is "--format
    // wav|aiff|flac" with 22 characters, which makes the indent 2 + 22 + 2 = 26 and leaves 74
    // columns for the help.
    int labelWidth = 0;
    for (const auto& option : optionTable())
        labelWidth = juce::jmax (labelWidth, label (option).length());

    const auto indent = juce::String::repeatedString (" ", 2 + labelWidth + 2);
    for (const auto& option : optionTable())
    {
        const auto lines = wrap (option.help, usageWidth - indent.length());
        // Two spaces and the label padded by two more fill exactly the width of `indent`, so the
        // first help line starts in the same column as the lines that follow it.
        text << "  " << label (option).paddedRight (' ', labelWidth + 2) << lines[0] << "\n";
        for (int i = 1; i < lines.size(); ++i)
            text << indent << lines[i] << "\n";
    }
    return text;
}
