#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

/** What the command line asks for. */
struct RenderOptions
{
    enum class Mode
    {
        render,
        listPresets,
        listParams,
        batch, // several inputs into --output-dir
        demo,
        help,
        version
    };

    /** Output sample formats. */
    enum class SampleFormat
    {
        int16,
        int24,
        float32
    };

    /** Output file types; a single OUTPUT's extension chooses one, --format the type of a batch. */
    enum class FileType
    {
        wav,
        aiff,
        flac
    };

    Mode mode = Mode::render;

    juce::String input;
    juce::String output;
    juce::String demoFolder;

    juce::StringArray batchInputs; // files and folders, in command-line order
    juce::String outputFolder;
    FileType batchFileType = FileType::wav;

    /** Renders run at once in a batch or the demo; 0 means one per core. */
    int jobs = 0;

    juce::String presetName;
    juce::String presetFile;
    std::vector<std::pair<juce::String, juce::String>> settings; // (ID, value text), applied in order

    double tempo = 120.0;
    int blockSize = 512;

    /** Seconds of tail after the input; empty means automatic (until the output is quiet). */
    std::optional<double> tailSeconds;

    SampleFormat format = SampleFormat::int24;
    bool quiet = false;

    /** Render a mono input as stereo: the input goes to both channels, so that the stereo effects
        (ping-pong echo, stereo tremolo, the reverb's width) are heard. */
    bool stereo = false;

    /** Seed of the germanium fuzz's hiss: fixed, so that the same command gives the same file. */
    juce::int64 seed = defaultSeed;

    static constexpr juce::int64 defaultSeed = 1;

    static constexpr double lowestTempo = 20.0;
    static constexpr double highestTempo = 400.0;
    static constexpr int largestBlock = 65536;
    static constexpr double longestTail = 8.0;
    static constexpr int mostJobs = 256;
};

/** The outcome of reading the command line: the options, or an error message for the user. */
struct ParsedArguments
{
    RenderOptions options;
    juce::String error;

    bool ok() const { return error.isEmpty(); }
};

/** One command-line option: everything the program knows of it. The usage text is generated from
    these rows, and a test holds the manual page's option list to them. */
struct OptionSpec
{
    const char* name;     ///< "--tempo"
    const char* argument; ///< what the option takes, as the usage shows it ("BPM"); nullptr for none
    const char* help;     ///< the help text; the usage wraps it

    /** Reads the value (empty for an option without an argument) into the options; returns an error
        message for the user, or an empty string. */
    juce::String (*parse) (const juce::String& value, RenderOptions& options);

    bool repeatable = false; ///< may be given more than once (--set); every other option once
    bool command = false;    ///< a whole command (--help, --version, a listing): nothing else may go with it
};

/** Every option, in the order the usage text and the manual page list them. */
const std::vector<OptionSpec>& optionTable();

/** Reads the arguments (without the program name). Every value is checked here except preset names
    and parameter values, which need the processor. */
ParsedArguments parseArguments (const juce::StringArray& arguments);

/** The usage text printed by --help and after an argument error. */
juce::String usageText();

/** The program's version, as --version prints it. */
juce::String versionText();

/** Bits per sample written for a format (32 means floating point in a WAV file). */
int bitsPerSample (RenderOptions::SampleFormat format);

/** The file type a path's extension asks for: ".flac" FLAC, ".aif" or ".aiff" AIFF, ".wav" or
    ".bwf" (or no extension at all) WAV; nothing for any other extension, which names a type the
    renderer cannot write. Case does not matter. */
std::optional<RenderOptions::FileType> fileTypeOf (const juce::String& path);

/** The extensions fileTypeOf() takes, with their types, for messages. */
juce::String writableExtensions();

/** The extension given to the outputs of a batch, with its dot. */
juce::String extensionOf (RenderOptions::FileType type);

/** Reads a plain decimal number: the whole text must be the number (no unit, no trailing text). */
std::optional<double> parsePlainNumber (const juce::String& text);
