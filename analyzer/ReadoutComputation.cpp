#include "analyzer/Logarithm.h"
#include "analyzer/AnalyzerCore.h"
#include "analyzer/Loudness.h"
#include "analyzer/Verdicts.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace velmora::analyzer
{
namespace
{
// The 1e-30 keeps digital silence finite: -600 dB peaks.
double peakDb(double linear) noexcept
{
    return 20.0 * portableLog10(linear + 1e-30);
}

double powerDb(double power) noexcept
{
    return 10.0 * portableLog10(power + 1e-30);
}
} // namespace

Readout AnalyzerCore::readout() const noexcept
{
    Readout r; // starts as the empty state

    // Short-term window: the newest blocks, at most 30.
    if (blockCount > 0)
    {
        const int n = std::min(blockCount, ringSize);
        double sumK = 0.0, sumMono = 0.0, sumRaw = 0.0, maxPeak = 0.0, maxTruePeak = 0.0;

        for (int i = 1; i <= n; ++i)
        {
            const auto slot = static_cast<size_t>((ringPos - i + ringSize) % ringSize);
            sumK += ringK[slot];
            sumMono += ringMono[slot];
            sumRaw += ringRaw[slot];
            maxPeak = std::max(maxPeak, ringPeak[slot]);
            maxTruePeak = std::max(maxTruePeak, ringTruePeak[slot]);
        }

        r.shortTermLufs = lufsOf(sumK / n);
        r.monoLossDb = r.shortTermLufs - lufsOf(sumMono / n);
        r.crestDb = peakDb(maxPeak) - powerDb(sumRaw / n);
        r.truePeakShortDbtp = peakDb(maxTruePeak);
    }

    // Integrated loudness, two-stage gating: absolute at -70 LUFS, then 10 LU below the
    // absolute-gated loudness. The history keeps its blocks sorted into level bins, so this costs the
    // same after a day as after a minute.
    if (history.gatedLoudness(r.integratedLufs))
        r.integratedValid = true;

    // The block in progress counts as well: a peak in the last part of a file, or one a moment ago,
    // must not wait for its 100 ms block to close.
    r.truePeakMaxDbtp = peakDb(std::max(truePeakMax, blockTruePeak));
    r.samplePeakMaxDbfs = peakDb(std::max(samplePeakMax, blockPeak));
    r.clipCount = static_cast<int>(std::min<std::int64_t>(clipCount, INT_MAX));
    r.nonFiniteFrames = nonFiniteFrames;

    // Long-term spectrum, once two frames carried signal.
    if (specFrames >= 2 && specSum.size() == static_cast<size_t>(spectrumBins))
    {
        const double binHz = sampleRate * 0.0001220703125; // 1 / 8192
        double highSum = 0.0, lowSum = 0.0, total = 0.0;
        int highCount = 0, lowCount = 0;
        double bands[6] = {};
        static constexpr double edges[7] = {20.0, 60.0, 150.0, 400.0, 2000.0, 6000.0, 16000.0};

        for (int k = 0; k < spectrumBins; ++k)
        {
            const double f = binHz * k;
            const double power = specSum[static_cast<size_t>(k)];

            if (f >= 2000.0 && f <= 12000.0)
            {
                highSum += powerDb(power);
                ++highCount;
            }
            else if (f >= 100.0 && f <= 500.0)
            {
                lowSum += powerDb(power);
                ++lowCount;
            }

            // Each band includes its lower edge; a bin at exactly 16 kHz counts only in the total.
            if (f >= 20.0 && f <= 16000.0)
            {
                total += power;
                for (int b = 0; b < 6; ++b)
                {
                    if (f >= edges[b] && f < edges[b + 1])
                    {
                        bands[b] += power;
                        break;
                    }
                }
            }
        }

        const double high = highCount > 0 ? highSum / highCount : -300.0;
        const double low = lowCount > 0 ? lowSum / lowCount : -300.0;
        r.tiltDb = high - low;

        if (total > 0.0)
            for (size_t b = 0; b < 6; ++b)
                r.bandShares[b] = bands[b] / total;

        r.subShare = r.bandShares[0];
        r.spectrumValid = true;
    }

    applyVerdicts(r, profile, blockCount > 0);
    return r;
}
} // namespace velmora::analyzer
