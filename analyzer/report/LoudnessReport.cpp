#include "LoudnessReport.h"

#include "analyzer/Loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace sondrel
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Two doubles in one vector register (GCC and Clang vector extensions).
typedef double Pair __attribute__((vector_size(16)));
typedef long long Mask __attribute__((vector_size(16)));

int framesOf(double seconds, double sampleRate)
{
    return std::max(1, static_cast<int>(std::round(seconds * sampleRate)));
}

// The longest step of at most about 1 ms that divides both windows, so that each window is a whole
// number of steps at any rate (48 frames at 48 kHz, 42 at 44.1 kHz; 1 frame at an odd rate).
int stepFor(int momentary, int shortTerm, double sampleRate)
{
    const int common = std::gcd(momentary, shortTerm);
    const int limit = std::max(1, static_cast<int>(sampleRate / 1000.0));
    for (int d = std::min(limit, common); d > 1; --d)
        if (common % d == 0)
            return d;
    return 1;
}

float lufsOrNan(double windowSum, int frames)
{
    return windowSum < 0.0 ? std::numeric_limits<float>::quiet_NaN()
                           : static_cast<float>(velmora::analyzer::lufsOf(windowSum / frames));
}
} // namespace

void LoudnessMeter::prepare(double sampleRate, bool singleChannel)
{
    channelWeight = singleChannel ? 0.5 : 1.0;
    const double rate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    laneLeft.design(rate);
    laneRight = laneLeft;

    const int momentary = framesOf(0.4, rate);
    const int shortTerm = framesOf(3.0, rate);
    step = stepFor(momentary, shortTerm, rate);
    momentarySteps = momentary / step;
    shortTermSteps = shortTerm / step;
    // At least ten short-term values a second feed the loudness range.
    curveSteps = std::max(1, static_cast<int>(0.1 * rate / step));

    stepSumLeft = stepSumRight = 0.0;
    stepFill = 0;
    stepPeak = 0.0f;
    stepSums.assign(static_cast<size_t>(shortTermSteps), 0.0);
    ringPos = 0;
    stepsDone = 0;
    momentarySum = shortTermSum = 0.0;
    momentaryMax = shortTermMax = -1.0;
    pointMomentary = pointShortTerm = -1.0;
    pointPeak = 0.0f;
    pointSteps = 0;
    shortTermValues.clear();
    curveData = {};
    curveData.secondsPerPoint = curveSteps * step / rate;
}

void LoudnessMeter::process(const float* left, const float* right, int frames) noexcept
{
    using Section = velmora::analyzer::AnalyzerCore::KLane::Section;

    // Left and right side by side in one register. Both lanes have the same coefficients (from
    // KLane::design), so a pair needs half the registers and instructions of two scalar lanes, and
    // it performs KLane::process's operations in the same order: each channel is filtered exactly
    // as the engine filters it.
    struct PairSection
    {
        Pair b0, b1, b2, a1, a2, s1, s2;

        PairSection(const Section& l, const Section& r)
            : b0{l.b0, l.b0}
            , b1{l.b1, l.b1}
            , b2{l.b2, l.b2}
            , a1{l.a1, l.a1}
            , a2{l.a2, l.a2}
            , s1{l.s1, r.s1}
            , s2{l.s2, r.s2}
        {
        }

        Pair process(Pair x) noexcept
        {
            const Pair y = b0 * x + s1;
            s1 = s2 + b1 * x - a1 * y;
            s2 = b2 * x - a2 * y;
            return y;
        }

        void store(Section& l, Section& r) const noexcept
        {
            l.s1 = s1[0];
            l.s2 = s2[0];
            r.s1 = s1[1];
            r.s2 = s2[1];
        }
    };

    PairSection shelf(laneLeft.shelf, laneRight.shelf);
    PairSection highPass(laneLeft.highPass, laneRight.highPass);

    for (int done = 0; done < frames;)
    {
        const int n = std::min(frames - done, step - stepFill);
        const float* l = left + done;
        const float* r = right + done;

        // Peaks ride along in the spare slots of the filters' recursion.
        Pair sum{stepSumLeft, stepSumRight};
        Pair peak{stepPeak, stepPeak};
        const Mask magnitude{0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
        for (int i = 0; i < n; ++i)
        {
            Pair x{l[i], r[i]};
            // As in the engine, samples that are not finite or lie beyond +-1e6 (damaged words, not
            // audio) count as 0; the comparison is false for NaN too.
            Pair size = reinterpret_cast<Pair>(reinterpret_cast<Mask>(x) & magnitude);
            const Mask usable = size <= Pair{1.0e6, 1.0e6};
            x = reinterpret_cast<Pair>(reinterpret_cast<Mask>(x) & usable);
            size = reinterpret_cast<Pair>(reinterpret_cast<Mask>(size) & usable);
            const Pair k = highPass.process(shelf.process(x));
            sum += k * k;
            peak = size > peak ? size : peak;
        }
        stepSumLeft = sum[0];
        stepSumRight = sum[1];
        stepPeak = static_cast<float>(std::max(peak[0], peak[1]));

        stepFill += n;
        done += n;
        if (stepFill == step)
            closeStep();
    }

    shelf.store(laneLeft.shelf, laneRight.shelf);
    highPass.store(laneLeft.highPass, laneRight.highPass);
}

void LoudnessMeter::closeStep() noexcept
{
    const auto steps = static_cast<int>(stepSums.size());
    const auto slot = static_cast<size_t>(ringPos);
    const auto leavingMomentary = static_cast<size_t>((ringPos - momentarySteps + steps) % steps);
    // Halving is exact, so a single-channel reading is the dual reading less 3.01 dB to the bit.
    const double stepSum = (stepSumLeft + stepSumRight) * channelWeight;

    shortTermSum += stepSum - stepSums[slot];
    momentarySum += stepSum - stepSums[leavingMomentary];
    stepSums[slot] = stepSum;
    ringPos = (ringPos + 1) % steps;
    ++stepsDone;

    // Once per turn of the ring both sums are taken afresh, so rounding cannot build up over
    // hours and silence after loud passages reads as silence again.
    if (ringPos == 0)
    {
        shortTermSum = std::accumulate(stepSums.begin(), stepSums.end(), 0.0);
        momentarySum = std::accumulate(stepSums.end() - momentarySteps, stepSums.end(), 0.0);
    }
    shortTermSum = std::max(shortTermSum, 0.0);
    momentarySum = std::max(momentarySum, 0.0);

    if (stepsDone >= momentarySteps)
    {
        momentaryMax = std::max(momentaryMax, momentarySum);
        pointMomentary = std::max(pointMomentary, momentarySum);
    }
    if (stepsDone >= shortTermSteps)
    {
        shortTermMax = std::max(shortTermMax, shortTermSum);
        pointShortTerm = std::max(pointShortTerm, shortTermSum);
    }
    pointPeak = std::max(pointPeak, stepPeak);

    stepSumLeft = stepSumRight = 0.0;
    stepFill = 0;
    stepPeak = 0.0f;

    if (++pointSteps == curveSteps)
        closeCurvePoint();
}

void LoudnessMeter::closeCurvePoint()
{
    // Growing these vectors allocates; the meter runs in the offline tool, never on an audio thread.
    curveData.momentaryLufs.push_back(lufsOrNan(pointMomentary, momentaryFrames()));
    curveData.shortTermLufs.push_back(lufsOrNan(pointShortTerm, shortTermFrames()));
    curveData.samplePeak.push_back(pointPeak);
    if (stepsDone >= shortTermSteps)
        shortTermValues.push_back(shortTermSum / shortTermFrames());

    pointMomentary = pointShortTerm = -1.0;
    pointPeak = 0.0f;
    pointSteps = 0;
}

double LoudnessMeter::momentaryLufs() const noexcept
{
    return stepsDone < momentarySteps ? nan : velmora::analyzer::lufsOf(momentarySum / momentaryFrames());
}

double LoudnessMeter::shortTermLufs() const noexcept
{
    return stepsDone < shortTermSteps ? nan : velmora::analyzer::lufsOf(shortTermSum / shortTermFrames());
}

LoudnessReport LoudnessMeter::report() const
{
    using velmora::analyzer::lufsOf;
    LoudnessReport r;
    r.momentaryMaxLufs = momentaryMax < 0.0 ? nan : lufsOf(momentaryMax / momentaryFrames());
    r.shortTermMaxLufs = shortTermMax < 0.0 ? nan : lufsOf(shortTermMax / shortTermFrames());
    r.loudnessRangeLu = loudnessRange(shortTermValues);
    return r;
}

double loudnessRange(std::vector<double> values)
{
    using velmora::analyzer::lufsOf;

    // Absolute gate, then the relative gate against the power mean of what passed it.
    double sum = 0.0;
    size_t count = 0;
    for (const double m : values)
        if (lufsOf(m) >= -70.0)
        {
            sum += m;
            ++count;
        }
    if (count == 0)
        return nan;
    const double gate = lufsOf(sum / static_cast<double>(count)) - 20.0;

    std::vector<double> levels;
    levels.reserve(count);
    for (const double m : values)
    {
        const double level = lufsOf(m);
        if (level >= -70.0 && level >= gate)
            levels.push_back(level);
    }
    std::sort(levels.begin(), levels.end());

    // Nearest rank: the value at (n - 1) * p, rounded.
    const auto rank = [&](double p)
    { return levels[static_cast<size_t>(static_cast<double>(levels.size() - 1) * p + 0.5)]; };
    return rank(0.95) - rank(0.10);
}
} // namespace sondrel
