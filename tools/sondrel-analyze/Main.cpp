// sondrel-analyze: runs audio files (or a built-in demo signal) through the plug-in's own
// processor, as a host would, and prints the measurements, the loudness report and the chain
// suggestion.
#include "Analysis.h"
#include "Names.h"
#include "Blocks.h"
#include "DeliverySpec.h"
#include "Options.h"
#include "Plot.h"
#include "Report.h"
#include "Snapshot.h"
#include "Source.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
enum Status
{
    ok = 0,
    failed = 1,      // could not be analysed, or was cut short
    checkFailed = 3, // analysed, but failed --check
};

// What one input gives: its report for standard output, its messages for standard error.
struct Outcome
{
    std::string out;
    std::string err;
    int status = ok;
};

// Batch progress on standard error, only when a person is watching and the batch takes more
// than a moment. Jobs add the frames they measure; the main thread draws the line.
class Progress
{
public:
    explicit Progress(size_t files)
        : fileCount(files)
        , enabled(isatty(STDERR_FILENO) != 0)
    {
    }

    void addTotal(juce::int64 frames) { total += frames; }
    void addDone(juce::int64 frames) { done += frames; }
    void fileFinished() { ++finished; }

    void draw()
    {
        if (!enabled || juce::Time::getMillisecondCounter() - started < 1000)
            return;
        const auto t = total.load();
        const int percent = t > 0 ? static_cast<int>(100 * done.load() / t) : 0;
        std::fprintf(stderr, "\rsondrel-analyze: %zu of %zu files, %d %%", finished.load(), fileCount,
                     percent);
        std::fflush(stderr);
        shown = true;
    }

    // Clears the line before anything else is printed.
    void clear()
    {
        if (shown)
            std::fprintf(stderr, "\r\033[K");
        shown = false;
    }

private:
    size_t fileCount;
    bool enabled;
    bool shown = false;
    juce::uint32 started = juce::Time::getMillisecondCounter();
    std::atomic<juce::int64> total{0}, done{0};
    std::atomic<size_t> finished{0};
};

// The plot's graphics and fonts are used by one job at a time.
std::mutex guiMutex;

// What one input is: its name as given (bytes) and where its pictures go.
struct Input
{
    std::string name;
    std::string plotPath, snapshotPath;
};

Outcome analyseOne(const Input& input, sondrel::Source* source, const std::string& openError,
                   const sondrel::Options& options, Progress& progress)
{
    Outcome outcome;
    const auto shown = sondrel::displayName(input.name);
    std::string errors; // why the file failed, for its JSON line
    const auto fail = [&](const std::string& reason)
    {
        outcome.err += "sondrel-analyze: " + shown + ": " + reason + "\n";
        outcome.status = failed;
        errors += (errors.empty() ? "" : "; ") + reason;
    };
    // An input that gives no report still gives a JSON line, so a batch has one per input.
    const auto failWithoutReport = [&](const std::string& reason)
    {
        fail(reason);
        if (options.json)
            outcome.out = sondrel::jsonError(input.name, errors) + "\n";
        return outcome;
    };
    if (source == nullptr)
        return failWithoutReport(openError);
    progress.addTotal(source->frames());

    // Each job has its own processor: the plug-in's state is never shared between files.
    VelmoraSondrelProcessor processor;
    if (options.reel)
        processor.apvts.getParameter(VelmoraSondrelProcessor::paramIDs()[1])->setValueNotifyingHost(1.0f);
    if (options.resultMode)
        processor.apvts.getParameter(VelmoraSondrelProcessor::paramIDs()[0])->setValueNotifyingHost(1.0f);

    // Only ever on the message thread (see main()).
    std::unique_ptr<sondrel::Snapshot> snapshot;
    if (!options.snapshot.empty())
        snapshot = std::make_unique<sondrel::Snapshot>(processor, source->sampleRate());

    sondrel::Analysis analysis;
    std::string reason;
    juce::int64 reported = 0;
    const bool analysed = sondrel::analyse(
        *source, processor, options.blockSize, !options.plot.empty(), options.monoDual,
        [&](juce::int64 done)
        {
            progress.addDone(done - reported);
            reported = done;
            if (snapshot != nullptr)
                snapshot->advanceTo(done);
        },
        analysis, reason);

    if (!analysed)
    {
        snapshot.reset();
        return failWithoutReport(reason);
    }

    if (snapshot != nullptr && !snapshot->write(input.snapshotPath, reason))
        fail("snapshot: " + reason);
    snapshot.reset();

    if (!options.plot.empty())
    {
        std::lock_guard<std::mutex> lock(guiMutex);
        if (!sondrel::writePng(sondrel::Plot::render(shown, analysis), input.plotPath, reason))
            fail("plot: " + reason);
    }

    // A cut copy is never a quiet success: its figures cover only what the file holds.
    if (source->truncated())
        fail(sondrel::truncationReason(*source));

    std::optional<sondrel::CheckResult> verdict;
    std::optional<sondrel::SpecVerdict> specVerdict;
    if (options.check && !options.spec.empty())
    {
        specVerdict = sondrel::checkDeliverySpec(*sondrel::findDeliverySpec(options.spec), analysis.readout);
        verdict = sondrel::CheckResult{velmora::policy::verify(analysis.readout, analysis.profile),
                                       specVerdict->reason};
    }
    else if (options.check)
        verdict = sondrel::check(analysis);
    if (verdict)
    {
        if (!verdict->reason.empty())
        {
            outcome.err += "sondrel-analyze: " + shown + ": check failed: " + verdict->reason + "\n";
            if (outcome.status == ok)
                outcome.status = checkFailed;
        }
    }

    const sondrel::InputInfo info{input.name, source->sampleRate(), source->channels(),
                                  source->claimedFrames(), options.reel};
    if (options.json && specVerdict)
    {
        // The record's "check" is then the specification's verdict, as the catalogue scan writes it.
        auto record = nlohmann::ordered_json::parse(sondrel::jsonReport(info, analysis, verdict, errors));
        record["check"] = nlohmann::ordered_json::parse(specVerdict->json);
        outcome.out = record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    }
    else
    {
        outcome.out = options.json ? sondrel::jsonReport(info, analysis, verdict, errors) + "\n"
                                   : sondrel::textReport(info, analysis, verdict) + "\n";
        const auto spec = specVerdict ? sondrel::findDeliverySpec(options.spec) : std::nullopt;
        if (!options.json && spec && spec->kind == "normalised" && analysis.readout.integratedValid)
        {
            char line[128];
            std::snprintf(line, sizeof(line), "  Platform     %s plays it at %+.1f dB\n\n",
                          spec->title.c_str(), spec->targetLufs - analysis.readout.integratedLufs);
            outcome.out.pop_back(); // the blank line that closes the file's block
            outcome.out += line;
        }
    }
    return outcome;
}

Outcome analyseInput(const Input& input, bool demo, const sondrel::Options& options, Progress& progress)
{
    if (demo)
    {
        auto source = sondrel::makeDemoSource();
        return analyseOne(input, source.get(), {}, options, progress);
    }
    std::string reason;
    auto source = sondrel::openFile(input.name, reason);
    return analyseOne(input, source.get(), reason, options, progress);
}

// Writes all of `text` to the stream and flushes it; false when any of it could not be written
// (a full disk, a closed pipe): output that is lost is a failure, never a quiet success.
bool emit(std::FILE* stream, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

// Whether two picture paths name the same file or folder, by their bytes.
bool samePlace(std::string a, std::string b)
{
    for (auto* p : {&a, &b})
    {
        while (p->size() > 1 && p->back() == '/')
            p->pop_back();
        if (char* resolved = ::realpath(p->c_str(), nullptr))
        {
            *p = resolved;
            std::free(resolved);
        }
    }
    return a == b;
}

int defaultJobs()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}
} // namespace

int main(int argc, char** argv)
{
    sondrel::Options options;
    std::string error;
    if (!sondrel::parseOptions(argc, argv, options, error))
    {
        std::cerr << "sondrel-analyze: " << error << "\n" << sondrel::usageText();
        return 2;
    }
    if (options.help || options.version)
    {
        const auto text = options.help ? std::string(sondrel::helpText())
                                       : std::string("sondrel-analyze ") + SONDREL_VERSION + "\n";
        if (emit(stdout, text))
            return 0;
        std::fprintf(stderr, "sondrel-analyze: cannot write to standard output: %s\n", std::strerror(errno));
        return failed;
    }

    for (const auto* picture : {&options.snapshot, &options.plot})
        if (options.files.size() > 1 && !picture->empty() && !sondrel::pictureIsFolder(*picture))
        {
            std::cerr << "sondrel-analyze: " << (picture == &options.plot ? "--plot" : "--snapshot")
                      << " with several files needs a folder (ending in /)\n"
                      << sondrel::usageText();
            return 2;
        }
    // Both kinds of picture are named after the input: in one place, one would replace the other.
    if (!options.snapshot.empty() && samePlace(options.snapshot, options.plot))
    {
        std::cerr << "sondrel-analyze: --plot and --snapshot need different places\n" << sondrel::usageText();
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;

    const bool demo = options.files.empty();
    const size_t count = demo ? 1 : options.files.size();
    std::vector<Input> inputs(count);
    {
        const auto names = demo ? std::vector<std::string>{"demo"} : options.files;
        const auto pictures = sondrel::pictureNames(names);
        for (size_t i = 0; i < count; ++i)
            inputs[i] = {names[i], sondrel::picturePathFor(options.plot, pictures[i]),
                         sondrel::picturePathFor(options.snapshot, pictures[i])};
    }
    std::vector<Outcome> outcomes(count);
    std::vector<bool> finished(count, false);
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    std::atomic<size_t> nextInput{0};
    Progress progress(count);

    const auto work = [&]
    {
        for (size_t i = nextInput++; i < count; i = nextInput++)
        {
            auto outcome = analyseInput(inputs[i], demo, options, progress);
            progress.fileFinished();
            std::lock_guard<std::mutex> lock(doneMutex);
            outcomes[i] = std::move(outcome);
            finished[i] = true;
            doneSignal.notify_all();
        }
    };

    // The plug-in's window follows its parameters only on the message thread, so snapshots are
    // taken there, one file at a time.
    const auto jobs = static_cast<size_t>(options.jobs > 0 ? options.jobs : defaultJobs());
    std::vector<std::thread> workers;
    if (!options.snapshot.empty())
        work();
    else
        for (size_t j = 0; j < std::min(jobs, count); ++j)
            workers.emplace_back(work);

    // Results are printed in the order the files were given, each as soon as it and every file
    // before it are done.
    int status = ok;
    bool outputLost = false;
    std::unique_lock<std::mutex> lock(doneMutex);
    for (size_t printed = 0; printed < count;)
    {
        if (!finished[printed])
        {
            doneSignal.wait_for(lock, std::chrono::milliseconds(200));
            progress.draw();
            continue;
        }
        progress.clear();
        const auto& o = outcomes[printed++];
        if (!emit(stderr, o.err))
            status = failed; // nowhere left to say so
        if (!outputLost && !emit(stdout, o.out))
        {
            outputLost = true;
            status = failed;
            const auto lost = std::string("sondrel-analyze: cannot write to standard output: ") +
                              std::strerror(errno) + "\n";
            emit(stderr, lost);
        }
        if (o.status == failed || (o.status == checkFailed && status == ok))
            status = o.status;
    }
    lock.unlock();
    progress.clear();

    for (auto& w : workers)
        w.join();
    return status;
}
