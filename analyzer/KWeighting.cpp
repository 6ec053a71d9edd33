#include "analyzer/AnalyzerCore.h"
#include "analyzer/SimdLanes.h"
#include "analyzer/Trigonometry.h"
#include "analyzer/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora::analyzer
{
void AnalyzerCore::KLane::design(double rate) noexcept
{
    // High shelf of about +4 dB above 1681.97 Hz (the numerator of K is pi times that frequency).
    {
        const double k = tanOfQuotient(5284.078578647624, rate);
        const double vh = 1.5848647011308556;
        const double vb = 1.2587209302325617;
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;

        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }

    // High-pass at about 38.135 Hz. The numerator is normalised too, so the gain at half the
    // sample rate is exactly 1.
    {
        const double k = tanOfQuotient(119.8061151453059, rate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;

        highPass.b0 = 1.0 / a0;
        highPass.b1 = -2.0 / a0;
        highPass.b2 = 1.0 / a0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }

    clear();
}
} // namespace velmora::analyzer

namespace velmora::analyzer
{
namespace
{
// The coefficients or the state of one section for the three lanes: left, right, mid, and a fourth
// lane that stays silent.
struct SectionLanes
{
    Lanes b0, b1, b2, a1, a2, s1, s2;

    SectionLanes(const AnalyzerCore::KLane::Section& l, const AnalyzerCore::KLane::Section& r,
                 const AnalyzerCore::KLane::Section& m) noexcept
        : b0{l.b0, r.b0, m.b0, 0.0}
        , b1{l.b1, r.b1, m.b1, 0.0}
        , b2{l.b2, r.b2, m.b2, 0.0}
        , a1{l.a1, r.a1, m.a1, 0.0}
        , a2{l.a2, r.a2, m.a2, 0.0}
        , s1{l.s1, r.s1, m.s1, 0.0}
        , s2{l.s2, r.s2, m.s2, 0.0}
    {
    }

    // The very operations of KLane::Section::process, in the same order, on every lane; the input
    // is replaced by the output.
    VELMORA_INLINE_IN_CLONES void process(Lanes& x) noexcept
    {
        const Lanes y = b0 * x + s1;
        s1 = s2 + b1 * x - a1 * y;
        s2 = b2 * x - a2 * y;
        x = y;
    }

    void storeState(AnalyzerCore::KLane::Section& l, AnalyzerCore::KLane::Section& r,
                    AnalyzerCore::KLane::Section& m) const noexcept
    {
        l.s1 = s1[0];
        r.s1 = s1[1];
        m.s1 = s1[2];
        l.s2 = s2[0];
        r.s2 = s2[1];
        m.s2 = s2[2];
    }
};
} // namespace

// The three lanes share one vector, so the six filter recursions of a frame cost two vector
// recursions; their results are bit for bit those of KLane::process.
void AnalyzerCore::measureFrames(const double* left, const double* right, const double* mid,
                                 int frames) noexcept
{
    runVectorised(
        [&]() VELMORA_LOOP_BODY
        {
            SectionLanes shelf(laneLeft.shelf, laneRight.shelf, laneMid.shelf);
            SectionLanes highPass(laneLeft.highPass, laneRight.highPass, laneMid.highPass);
            double sumK = blockSumK, sumMono = blockSumMono, sumRaw = blockSumRaw, peak = blockPeak;
            std::int64_t clips = clipCount;

            for (int i = 0; i < frames; ++i)
            {
                const double l = left[i], r = right[i];
                Lanes k{l, r, mid[i], 0.0};
                shelf.process(k);
                highPass.process(k);
                const double kL = k[0], kR = k[1], kM = k[2];

                sumK += kL * kL + kR * kR;
                sumMono += 2.0 * kM * kM; // mid played on both channels

                const double p = std::max(std::abs(l), std::abs(r));
                if (p > peak)
                    peak = p;
                if (p >= 1.0)
                    ++clips; // once per frame, however many channels clip

                sumRaw += 0.5 * (l * l + r * r);
            }

            shelf.storeState(laneLeft.shelf, laneRight.shelf, laneMid.shelf);
            highPass.storeState(laneLeft.highPass, laneRight.highPass, laneMid.highPass);
            blockSumK = sumK;
            blockSumMono = sumMono;
            blockSumRaw = sumRaw;
            blockPeak = peak;
            clipCount = clips;
        });
}
} // namespace velmora::analyzer
