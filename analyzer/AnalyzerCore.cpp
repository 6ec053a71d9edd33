#include "analyzer/AnalyzerCore.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora::analyzer
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// The interpolator's 96-tap prototype: a Hann-windowed sinc at a quarter of the input spacing,
// split into four phases. Each phase is normalised to unit gain at 0 Hz, so steady levels are
// reproduced exactly.
void designTruePeakPhases(std::vector<double>& phases)
{
    constexpr int length = AnalyzerCore::tpTaps * AnalyzerCore::tpPhaseCount;
    double prototype[length];

    for (int i = 0; i < length; ++i)
    {
        const double t = (i - 47.5) * 0.25;
        const double sinc = std::abs(t) < 1e-12 ? 1.0 : std::sin(pi * t) / (pi * t);
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * i / (length - 1));
        prototype[i] = w * sinc;
    }

    phases.assign(static_cast<size_t>(length), 0.0);

    for (int k = 0; k < AnalyzerCore::tpPhaseCount; ++k)
    {
        double sum = 0.0;
        for (int j = 0; j < AnalyzerCore::tpTaps; ++j)
            sum += prototype[k + 4 * j];

        for (int j = 0; j < AnalyzerCore::tpTaps; ++j)
            phases[static_cast<size_t>(k * AnalyzerCore::tpTaps + j)] = prototype[k + 4 * j] / sum;
    }
}

template <typename Sample> inline double sanitise(Sample s) noexcept
{
    const auto x = static_cast<double>(s);
    return std::isfinite(x) ? x : 0.0;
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

    designTruePeakPhases(tpPhases);
    tpHistoryLeft.assign(tpTaps, 0.0);
    tpHistoryRight.assign(tpTaps, 0.0);

    specBuffer.assign(fftSize, 0.0);
    fftBuffer.assign(fftSize, {});
    history.reserve(historyReserve);
    specSum.assign(spectrumBins, 0.0);

    // Symmetric Hann: both end points are 0.
    window.resize(fftSize);
    for (size_t n = 0; n < window.size(); ++n)
        window[n] = 0.5 - 0.5 * std::cos(2.0 * pi * double(n) / double(fftSize - 1));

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

    std::fill(tpHistoryLeft.begin(), tpHistoryLeft.end(), 0.0);
    std::fill(tpHistoryRight.begin(), tpHistoryRight.end(), 0.0);
    tpPos = 0;

    truePeakMax = samplePeakMax = 0.0;
    clipCount = 0;

    std::fill(specBuffer.begin(), specBuffer.end(), 0.0);
    specFill = 0;
    std::fill(specSum.begin(), specSum.end(), 0.0);
    specFrames = 0;
}

template <typename Sample>
void AnalyzerCore::processT(const Sample* left, const Sample* right, int numSamples) noexcept
{
    // Empty rings mean prepare() has not run yet: there is nowhere to put results.
    if (numSamples < 1 || left == nullptr || right == nullptr || ringK.empty())
        return;

    const double* phases = tpPhases.data();
    double* historyL = tpHistoryLeft.data();
    double* historyR = tpHistoryRight.data();

    for (int i = 0; i < numSamples; ++i)
    {
        const double l = sanitise(left[i]);
        const double r = sanitise(right[i]);
        const double mid = (l + r) * 0.5;

        const double kL = laneLeft.process(l);
        const double kR = laneRight.process(r);
        const double kM = laneMid.process(mid);

        blockSumK += kL * kL + kR * kR;
        blockSumMono += 2.0 * kM * kM; // mid played on both channels

        const double p = std::max(std::abs(l), std::abs(r));
        if (p > blockPeak)
            blockPeak = p;
        if (p >= 1.0)
            ++clipCount; // once per frame, however many channels clip

        blockSumRaw += 0.5 * (l * l + r * r);

        // Interpolate four points between older input samples; the newest sample is at tpPos.
        historyL[tpPos] = l;
        historyR[tpPos] = r;
        double yL[tpPhaseCount] = {};
        double yR[tpPhaseCount] = {};

        for (int j = 0, slot = tpPos; j < tpTaps; ++j, slot = (slot == 0 ? tpTaps - 1 : slot - 1))
        {
            for (int k = 0; k < tpPhaseCount; ++k)
            {
                const double c = phases[k * tpTaps + j];
                yL[k] += c * historyL[slot];
                yR[k] += c * historyR[slot];
            }
        }

        for (int k = 0; k < tpPhaseCount; ++k)
        {
            const double v = std::max(std::abs(yL[k]), std::abs(yR[k]));
            if (v > blockTruePeak)
                blockTruePeak = v;
        }

        tpPos = tpPos == tpTaps - 1 ? 0 : tpPos + 1;

        specBuffer[static_cast<size_t>(specFill++)] = mid;
        if (specFill == fftSize)
        {
            accumulateSpectrum();
            std::copy(specBuffer.begin() + fftHop, specBuffer.end(), specBuffer.begin());
            specFill = fftHop;
        }

        if (++blockFill == blockSamples)
            pushHop();
    }
}

void AnalyzerCore::process(const float* left, const float* right, int numSamples) noexcept
{
    processT(left, right, numSamples);
}

void AnalyzerCore::process(const double* left, const double* right, int numSamples) noexcept
{
    processT(left, right, numSamples);
}

void AnalyzerCore::pushHop() noexcept
{
    const double r = 1.0 / blockSamples;
    const auto slot = static_cast<size_t>(ringPos);

    ringK[slot] = blockSumK * r;
    ringMono[slot] = blockSumMono * r;
    ringPeak[slot] = blockPeak;
    ringRaw[slot] = blockSumRaw * r;
    ringTruePeak[slot] = blockTruePeak;

    ringPos = (ringPos + 1) % ringSize;
    const int previous = blockCount++;

    if (blockTruePeak > truePeakMax)
        truePeakMax = blockTruePeak;
    if (blockPeak > samplePeakMax)
        samplePeakMax = blockPeak;

    // From the fourth block on, the last four blocks form one 400 ms gating block (75 % overlap).
    if (previous >= 3)
    {
        auto k = [this](int back)
        { return ringK[static_cast<size_t>((ringPos - back + ringSize) % ringSize)]; };
        history.push_back(0.25 * (k(1) + k(2) + k(3) + k(4)));
    }

    blockFill = 0;
    blockSumK = blockSumMono = blockPeak = blockSumRaw = blockTruePeak = 0.0;
}
} // namespace velmora::analyzer
