#include "analyzer/AnalyzerCore.h"
#include "analyzer/Trigonometry.h"
#include "analyzer/VectorClones.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora::analyzer
{
namespace
{
// No converter produces a sample beyond +-1e6 (+120 dBFS); such a value is a damaged word, like NaN
// or infinity, and one of them squared and filtered would overflow the running sums (1e200) or the
// filter state (DBL_MAX) and spoil every later readout. All of them are measured as silence on
// their channel and counted.
constexpr double sampleLimit = 1.0e6;

// Sanitised left and right, and their mid, for a chunk of frames; returns the frames in which
// either channel had to be replaced.
template <typename Sample>
int sanitiseFrames(const Sample* left, const Sample* right, double* l, double* r, double* mid,
                   int frames) noexcept
{
    return runVectorised(
        [&]() VELMORA_LOOP_BODY
        {
            int replaced = 0;
            for (int i = 0; i < frames; ++i)
            {
                const auto a = static_cast<double>(left[i]);
                const auto b = static_cast<double>(right[i]);
                // False for NaN and both infinities as well.
                const bool keepA = std::abs(a) <= sampleLimit;
                const bool keepB = std::abs(b) <= sampleLimit;
                l[i] = keepA ? a : 0.0;
                r[i] = keepB ? b : 0.0;
                mid[i] = (l[i] + r[i]) * 0.5;
                replaced += keepA && keepB ? 0 : 1;
            }
            return replaced;
        });
}
} // namespace

void AnalyzerCore::prepare(double newSampleRate)
{
    // A rate that is not a positive number would give NaN filters and blocks that never close;
    // such a call falls back to the default rate instead.
    sampleRate = std::isfinite(newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 48000.0;

    // std::round rounds halves away from zero: 11025 Hz gives 1103. At least one sample per block.
    blockSamples = static_cast<int>(std::clamp(std::round(0.1 * sampleRate), 1.0, double(INT_MAX)));

    laneLeft.design(sampleRate);
    laneRight = laneLeft;
    laneMid = laneLeft;

    truePeak.prepare(chunkFrames);

    specBuffer.assign(fftSize, 0.0);
    fftReal.assign(fftSize, 0.0);
    fftImag.assign(fftSize, 0.0);
    fft.prepare(fftSize);
    history.prepare();
    specSum.assign(spectrumBins, 0.0);

    // Symmetric Hann: both end points are 0.
    window.resize(fftSize);
    for (size_t n = 0; n < window.size(); ++n)
        window[n] = 0.5 - 0.5 * cosOfTurns(static_cast<std::int64_t>(n), fftSize - 1);

    for (auto* ring : {&ringK, &ringMono, &ringPeak, &ringRaw, &ringTruePeak})
        ring->assign(ringSize, 0.0);

    reset();
}

void AnalyzerCore::reset() noexcept
{
    laneLeft.clear();
    laneRight.clear();
    laneMid.clear();

    blockFill = 0;
    blockSumK = blockSumMono = blockPeak = blockSumRaw = blockTruePeak = 0.0;

    history.clear();

    for (auto* ring : {&ringK, &ringMono, &ringPeak, &ringRaw, &ringTruePeak})
        std::fill(ring->begin(), ring->end(), 0.0);
    ringPos = 0;
    blockCount = 0;

    truePeak.reset();

    truePeakMax = samplePeakMax = 0.0;
    clipCount = 0;
    nonFiniteFrames = 0;

    std::fill(specBuffer.begin(), specBuffer.end(), 0.0);
    specFill = 0;
    std::fill(specSum.begin(), specSum.end(), 0.0);
    specFrames = 0;
}

void AnalyzerCore::setMeasures(Measures newMeasures) noexcept
{
    enabled = newMeasures;
    reset();
}

template <typename Sample>
void AnalyzerCore::processT(const Sample* left, const Sample* right, int numSamples) noexcept
{
    // Empty rings mean prepare() has not run yet: there is nowhere to put results.
    if (numSamples < 1 || left == nullptr || right == nullptr || ringK.empty())
        return;

    for (int done = 0; done < numSamples;)
    {
        // A chunk ends where a spectrum frame or a block is complete, so both are closed at their
        // exact frame, the spectrum first.
        const int frames =
            std::min({numSamples - done, chunkFrames, blockSamples - blockFill, fftSize - specFill});
        measureChunk(left + done, right + done, frames);
        done += frames;

        if (specFill == fftSize)
        {
            if (enabled.spectrum)
            {
                accumulateSpectrum();
                std::copy(specBuffer.begin() + fftHop, specBuffer.end(), specBuffer.begin());
                specFill = fftHop;
            }
            else
            {
                specFill = 0; // the buffer only carries the mid signal to measureFrames()
            }
        }

        if (blockFill == blockSamples)
            pushHop();
    }
}

template <typename Sample>
void AnalyzerCore::measureChunk(const Sample* left, const Sample* right, int frames) noexcept
{
    // Sanitised input goes straight to the true-peak meter's buffers and the spectrum feed.
    double* l = truePeak.leftInput();
    double* r = truePeak.rightInput();
    double* mid = specBuffer.data() + specFill;

    nonFiniteFrames += sanitiseFrames(left, right, l, r, mid, frames);

    measureFrames(l, r, mid, frames);

    // The interpolated points lie between the samples, never on them, and can miss a sample that
    // is itself the crest (a quarter-rate sine sampled on its crests reads 0.17 dB low). The samples
    // are points of the signal too, so the block's true peak is never below its sample peak.
    const double interpolated = enabled.truePeak ? truePeak.process(frames, blockTruePeak) : blockTruePeak;
    blockTruePeak = blockPeak > interpolated ? blockPeak : interpolated;

    specFill += frames;
    blockFill += frames;
}

void AnalyzerCore::process(const float* left, const float* right, int numSamples) noexcept
{
    processT(left, right, numSamples);
}

void AnalyzerCore::process(const double* left, const double* right, int numSamples) noexcept
{
    processT(left, right, numSamples);
}

void AnalyzerCore::finish() noexcept
{
    if (ringK.empty())
        return;
    blockTruePeak = truePeak.flush(blockTruePeak);
}

AnalyzerCore::EdgeBlocks AnalyzerCore::edgeBlocks() const noexcept
{
    EdgeBlocks edges;
    edges.count = blockCount;
    const int n = std::min(blockCount, 3);
    for (int i = 0; i < n; ++i)
    {
        edges.first[static_cast<size_t>(i)] = firstBlocksK[static_cast<size_t>(i)];
        edges.last[static_cast<size_t>(i)] =
            ringK[static_cast<size_t>((ringPos - n + i + ringSize) % ringSize)];
    }
    return edges;
}

void AnalyzerCore::pushHop() noexcept
{
    const double r = 1.0 / blockSamples;
    const auto slot = static_cast<size_t>(ringPos);

    ringK[slot] = blockSumK * r * loudnessWeight;
    ringMono[slot] = blockSumMono * r * loudnessWeight;
    ringPeak[slot] = blockPeak;
    ringRaw[slot] = blockSumRaw * r;
    ringTruePeak[slot] = blockTruePeak;

    ringPos = (ringPos + 1) % ringSize;
    const int previous = blockCount++;
    if (previous < 3)
        firstBlocksK[static_cast<size_t>(previous)] = ringK[slot];

    if (blockTruePeak > truePeakMax)
        truePeakMax = blockTruePeak;
    if (blockPeak > samplePeakMax)
        samplePeakMax = blockPeak;

    // From the fourth block on, the last four blocks form one 400 ms gating block (75 % overlap).
    if (previous >= 3)
    {
        auto k = [this](int back)
        { return ringK[static_cast<size_t>((ringPos - back + ringSize) % ringSize)]; };
        history.append(0.25 * (k(1) + k(2) + k(3) + k(4)));
    }

    blockFill = 0;
    blockSumK = blockSumMono = blockPeak = blockSumRaw = blockTruePeak = 0.0;
}
} // namespace velmora::analyzer
