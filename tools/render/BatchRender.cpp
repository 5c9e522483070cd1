#include "BatchRender.h"

#include "StatusLine.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace BatchRender
{
namespace
{
/** How often the combined bar is redrawn while no render finishes. */
constexpr auto redrawInterval = std::chrono::milliseconds (100);

/** A job's report with the job's place in the list. */
struct Finished
{
    size_t index;
    Report report;
};

/** The shared state of one run: which job is next, how far each one is, and the reports that
    have come in but are not printed yet. */
class Run
{
public:
    Run (const std::vector<Job>& jobsToRun, int numWorkers, const std::atomic<bool>* cancelFlag)
        : jobs (jobsToRun),
          cancel (cancelFlag),
          fractions (std::make_unique<std::atomic<float>[]> (jobs.size())),
          workersLeft (numWorkers)
    {
        for (size_t i = 0; i < jobs.size(); ++i)
            fractions[i].store (0.0f);
    }

    bool cancelled() const { return cancel != nullptr && cancel->load(); }

    /** A worker's loop: takes the next job until there is none left or the run is cancelled. */
    void work()
    {
        for (;;)
        {
            const auto index = next.fetch_add (1);
            if (index >= jobs.size() || cancelled())
                break;

            auto report = jobs[index]([this, index] (double fraction)
                                      { fractions[index].store (static_cast<float> (fraction)); });
            fractions[index].store (1.0f);

            const std::lock_guard<std::mutex> lock (mutex);
            finished.push_back ({ index, std::move (report) });
            wake.notify_one();
        }

        const std::lock_guard<std::mutex> lock (mutex);
        --workersLeft;
        wake.notify_one();
    }

    /** Waits until a report comes in, every worker has stopped or it is time to redraw; hands over
        the reports that came in. Returns false once the workers have stopped and all is handed. */
    bool waitForReports (std::vector<Finished>& reports)
    {
        std::unique_lock<std::mutex> lock (mutex);
        wake.wait_for (lock, redrawInterval, [this] { return ! finished.empty() || workersLeft == 0; });
        reports = std::move (finished);
        finished.clear();
        return workersLeft > 0 || ! reports.empty();
    }

    /** The whole run's progress: every job counts the same, whatever its length. */
    double overallFraction() const
    {
        double sum = 0.0;
        for (size_t i = 0; i < jobs.size(); ++i)
            sum += fractions[i].load();
        return jobs.empty() ? 1.0 : sum / static_cast<double> (jobs.size());
    }

private:
    const std::vector<Job>& jobs;
    const std::atomic<bool>* cancel;
    std::unique_ptr<std::atomic<float>[]> fractions;
    std::atomic<size_t> next { 0 };

    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Finished> finished;
    int workersLeft;
};
} // namespace

int print (const Report& report, Console& console, bool quiet)
{
    if (report.error.isNotEmpty())
        console.error (report.error);
    else if (! quiet && report.summary.isNotEmpty())
        console.out << report.summary << std::endl;
    return report.code;
}

int run (const std::vector<Job>& jobs, int numThreads, Console& console, bool quiet)
{
    const auto numWorkers = juce::jlimit (1, juce::jmax (1, static_cast<int> (jobs.size())), numThreads);
    Run state (jobs, numWorkers, console.cancel);

    std::vector<std::thread> workers;
    workers.reserve (static_cast<size_t> (numWorkers));
    for (int i = 0; i < numWorkers; ++i)
        workers.emplace_back ([&state] { state.work(); });

    std::unique_ptr<StatusLine> line;
    if (console.showProgress && ! quiet)
        line = std::make_unique<StatusLine> (console.err);

    auto worst = ExitCode::success;
    size_t done = 0;
    std::map<size_t, juce::String> failed; // by job, so that the tally lists them in order
    std::vector<Finished> reports;
    while (state.waitForReports (reports))
    {
        for (const auto& [index, report] : reports)
        {
            if (line != nullptr)
                line->clear();
            worst = juce::jmax (worst, print (report, console, quiet));
            if (report.code != ExitCode::success)
                failed[index] = report.name;
            ++done;
        }

        if (line != nullptr)
            line->show (StatusLine::bar (state.overallFraction()) + "  " + juce::String (done) + " of "
                        + juce::String (jobs.size()) + " files");
    }
    line.reset();

    for (auto& worker : workers)
        worker.join();

    if (state.cancelled())
    {
        if (const auto left = jobs.size() - done; left > 0)
            console.error ("interrupted; " + juce::String (left) + (left == 1 ? " more file was" : " more files were")
                           + " not rendered");
        return ExitCode::interrupted;
    }

    if (! quiet)
    {
        juce::StringArray names;
        for (const auto& entry : failed)
            names.add (entry.second);
        names.removeEmptyStrings();
        console.out << juce::String (done - failed.size()) << " rendered, " << juce::String (failed.size()) << " failed"
                    << (names.isEmpty() ? "" : ": " + names.joinIntoString (", ")) << std::endl;
    }
    return worst;
}
} // namespace BatchRender
