#pragma once

#include "RenderOptions.h"

#include <atomic>
#include <ostream>

/** Where the command writes and what it may show. */
struct Console
{
    std::ostream& out; // listings and the summary
    std::ostream& err; // errors, warnings and the progress bar

    /** Draw a progress bar on `err` (only when it is a terminal). */
    bool showProgress = false;

    /** Set from a signal handler to stop a render; nothing is written then. */
    const std::atomic<bool>* cancel = nullptr;

    void error (const juce::String& message) const { err << "ambrel-render: error: " << message << std::endl; }
    void warning (const juce::String& message) const { err << "ambrel-render: warning: " << message << std::endl; }
};

/** Exit codes of the program. */
namespace ExitCode
{
constexpr int success = 0;
constexpr int failure = 1; // a file could not be read or written
constexpr int usage = 2;   // the command line asks for something that does not exist or cannot be read
constexpr int interrupted = 130;
} // namespace ExitCode

/** Runs the program on its arguments (without the program name) and returns the exit code. The
    renders of a batch or of the demo run on worker threads; everything else, and all console
    output, stays on the calling thread, which needs the framework initialised. */
int runRenderCommand (const juce::StringArray& arguments, Console& console);

/** Runs already parsed options. */
int runRenderCommand (const RenderOptions& options, Console& console);

/** The file name a factory preset's demo render gets: its list position and a plain form of its
    name, e.g. "03-riff-65.wav". */
juce::String demoFileName (int presetIndex, const juce::String& presetName);
