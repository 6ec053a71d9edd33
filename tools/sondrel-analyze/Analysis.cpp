#include "Analysis.h"

#include "Blocks.h"

#include "policy/Translate.h"

#include <cmath>

namespace sondrel
{
namespace
{
// Where the true-peak maximum lies. The engine keeps no time, but its 3 s window does: read at
// the end of every 30th block of 100 ms, each reading covers the 30 blocks since the one before,
// so the first span whose peak equals the final maximum holds it. Within that span the curve
// point with the highest sample peak places it to about 100 ms.
class PeakLocator
{
public:
    PeakLocator(double sampleRate, bool enabled)
        : span(enabled ? 30 * std::max<juce::int64>(1, std::llround(0.1 * sampleRate)) : 0)
        , next(span)
    {
    }

    // Frames that may be processed before the next reading is due.
    juce::int64 framesUntilReading(juce::int64 done) const { return span > 0 ? next - done : INT64_MAX; }

    void afterBlock(juce::int64 done, VelmoraSondrelProcessor& processor)
    {
        if (span > 0 && done == next)
        {
            spanPeaks.push_back(processor.readout().truePeakShortDbtp);
            next += span;
        }
    }

    double locate(double truePeakMaxDbtp, const LoudnessCurves& curves, juce::int64 total,
                  double sampleRate) const
    {
        if (span == 0 || total <= 0)
            return -1.0;
        size_t k = 0;
        while (k < spanPeaks.size() && spanPeaks[k] < truePeakMaxDbtp)
            ++k;
        const auto first = static_cast<juce::int64>(k) * span;
        const double start = static_cast<double>(first) / sampleRate;
        const double end = static_cast<double>(std::min(total, first + span)) / sampleRate;

        const double step = curves.secondsPerPoint;
        double best = -1.0, bestSeconds = 0.5 * (start + end);
        for (size_t j = 0; j < curves.samplePeak.size(); ++j)
        {
            const double t = (static_cast<double>(j) + 0.5) * step;
            if (t >= start && t < end && curves.samplePeak[j] > best)
            {
                best = curves.samplePeak[j];
                bestSeconds = t;
            }
        }
        return bestSeconds;
    }

private:
    juce::int64 span; // frames between readings; 0 when not locating
    juce::int64 next;
    std::vector<double> spanPeaks;
};
} // namespace

bool analyse(Source& source, VelmoraSondrelProcessor& processor, int blockSize, bool locatePeak,
             bool monoDual, const BlockHook& afterBlock, Analysis& result, std::string& reason)
{
    const int channels = source.channels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    if (!processor.setBusesLayout(layout))
    {
        reason = "the plug-in refused a " + std::to_string(channels) + "-channel layout";
        return false;
    }

    const bool singleChannel = channels == 1 && !monoDual;
    const double rate = source.sampleRate();
    processor.setSingleChannelLoudness(singleChannel);
    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.prepareToPlay(rate, blockSize);

    LoudnessMeter meter;
    meter.prepare(rate, singleChannel);
    PeakLocator locator(rate, locatePeak);

    juce::MidiBuffer midi;
    const juce::int64 total = readBlocks(
        source, blockSize, [&](juce::int64 done) { return locator.framesUntilReading(done); },
        [&](juce::AudioBuffer<float>& buffer, juce::int64 start)
        {
            const int got = buffer.getNumSamples();
            {
                // The K-weighting's state decays into denormals after a loud passage.
                juce::ScopedNoDenormals noDenormals;
                const float* left = buffer.getReadPointer(0);
                meter.process(left, channels > 1 ? buffer.getReadPointer(1) : left, got);
            }
            processor.processBlock(buffer, midi);
            locator.afterBlock(start + got, processor);
            if (afterBlock)
                afterBlock(start + got);
        },
        reason);
    if (total < 0)
    {
        processor.releaseResources();
        return false;
    }
    // The interpolator holds back its last values until later input pushes them through: at the
    // end of the file they are flushed, so an overshoot in the last samples counts.
    processor.finishInput();

    result.readout = processor.readout();
    result.profile = processor.activeProfile();
    result.chain = velmora::policy::translate(result.readout, result.profile);
    result.report = meter.report();
    result.curves = meter.curves();
    result.framesRead = total;
    result.singleChannel = singleChannel;
    result.claimedFrames = source.claimedFrames();
    result.truePeakSeconds = locator.locate(result.readout.truePeakMaxDbtp, result.curves, total, rate);
    processor.releaseResources();
    return true;
}
} // namespace sondrel
