#pragma once

#include "RenderCommand.h"

#include <functional>
#include <vector>

/** Runs independent renders on several threads while the calling thread alone writes to the
    console: one combined progress bar on a terminal, and each render's report as it finishes. */
namespace BatchRender
{
/** What one render reports when it ends: a summary line, or an error message. */
struct Report
{
    int code = ExitCode::success;
    juce::String summary;
    juce::String error;
    juce::String name; ///< what was rendered (an input file, a preset), for the tally of a run
};

/** Prints a report (the summary only unless `quiet`) and returns its exit code. */
int print (const Report& report, Console& console, bool quiet);

/** Tells how far a render is, from 0 to 1; called on the render's thread. */
using Progress = std::function<void (double fraction)>;

/** One render. It runs on a worker thread and must leave the console alone. */
using Job = std::function<Report (const Progress& progress)>;

/** Runs the jobs in list order on up to `numThreads` threads and returns the worst exit code. A
    failing job does not stop the others; once `console.cancel` is set no further job starts. Unless
    `quiet`, a finished run ends with its tally, "N rendered, M failed", naming the failed jobs again
    (their errors may have scrolled away behind the other files' lines). */
int run (const std::vector<Job>& jobs, int numThreads, Console& console, bool quiet);
} // namespace BatchRender
