// sondrel-analyze: runs audio files (or a built-in demo signal) through the plug-in's own
// processor, as a host would, and prints the measurements and the chain suggestion.
#include "Analysis.h"
#include "Options.h"
#include "Report.h"
#include "Snapshot.h"
#include "Source.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace
{
// Shows progress on standard error for long inputs, only when a person is watching.
class Progress
{
public:
    Progress(const std::string& name, juce::int64 totalFrames, double rate)
        : label(name)
        , total(totalFrames)
        , enabled(isatty(STDERR_FILENO) != 0 && totalFrames > static_cast<juce::int64>(rate * 60.0))
    {
    }

    ~Progress()
    {
        if (enabled && shown >= 0)
            std::fprintf(stderr, "\r\033[K");
    }

    void update(juce::int64 done)
    {
        if (!enabled || total <= 0)
            return;
        const int percent = static_cast<int>(100 * done / total);
        if (percent == shown)
            return;
        shown = percent;
        std::fprintf(stderr, "\r%s: %d %%", label.c_str(), percent);
        std::fflush(stderr);
    }

private:
    std::string label;
    juce::int64 total;
    bool enabled;
    int shown = -1;
};

bool analyseOne(const std::string& name, sondrel::Source& source, const sondrel::Options& options)
{
    VelmoraSondrelProcessor processor;
    if (options.reel)
        processor.apvts.getParameter(VelmoraSondrelProcessor::paramIDs()[1])->setValueNotifyingHost(1.0f);
    if (options.resultMode)
        processor.apvts.getParameter(VelmoraSondrelProcessor::paramIDs()[0])->setValueNotifyingHost(1.0f);

    std::unique_ptr<sondrel::Snapshot> snapshot;
    if (!options.snapshot.empty())
        snapshot = std::make_unique<sondrel::Snapshot>(processor, source.sampleRate());

    Progress progress(name, source.frames(), source.sampleRate());
    sondrel::Analysis analysis;
    std::string reason;
    const bool ok = sondrel::analyse(
        source, processor, options.blockSize,
        [&](juce::int64 done)
        {
            progress.update(done);
            if (snapshot != nullptr)
                snapshot->advanceTo(done);
        },
        analysis, reason);
    if (!ok)
    {
        std::cerr << "sondrel-analyze: " << name << ": " << reason << "\n";
        return false;
    }

    if (snapshot != nullptr && !snapshot->write(sondrel::snapshotPathFor(options.snapshot, name), reason))
    {
        std::cerr << "sondrel-analyze: " << name << ": snapshot: " << reason << "\n";
        return false;
    }

    sondrel::InputInfo info{name, source.sampleRate(), source.channels(), source.frames(), options.reel};
    if (options.json)
        std::cout << sondrel::jsonReport(info, analysis) << std::endl;
    else
        std::cout << sondrel::textReport(info, analysis) << std::endl;
    return true;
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

    if (options.files.size() > 1 && !options.snapshot.empty() && !sondrel::snapshotIsFolder(options.snapshot))
    {
        std::cerr << "sondrel-analyze: --snapshot with several files needs a folder (ending in /)\n"
                  << sondrel::usageText();
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    bool allOk = true;

    if (options.files.empty())
    {
        auto demo = sondrel::makeDemoSource();
        allOk = analyseOne("demo", *demo, options);
    }

    for (const auto& path : options.files)
    {
        std::string reason;
        auto source = sondrel::openFile(path, reason);
        if (source == nullptr)
        {
            std::cerr << "sondrel-analyze: " << path << ": " << reason << "\n";
            allOk = false;
            continue;
        }
        allOk = analyseOne(path, *source, options) && allOk;
    }
    return allOk ? 0 : 1;
}
