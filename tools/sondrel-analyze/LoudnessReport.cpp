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

void LoudnessMeter::prepare(double sampleRate)
{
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

    stepSum = 0.0;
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
    const auto clean = [](float x) { return std::isfinite(x) ? x : 0.0f; };

    for (int done = 0; done < frames;)
    {
        const int n = std::min(frames - done, step - stepFill);
        const float* l = left + done;
        const float* r = right + done;

        // Locals keep the filter states and the sums in registers.
        auto kLeft = laneLeft, kRight = laneRight;
        double sum = stepSum;
        float peak = stepPeak;
        if (left == right)
        {
            for (int i = 0; i < n; ++i)
            {
                const float x = clean(l[i]);
                const double k = kLeft.process(x);
                sum += 2.0 * k * k;
                peak = std::max(peak, std::abs(x));
            }
            kRight = kLeft;
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const float xl = clean(l[i]);
                const float xr = clean(r[i]);
                const double kl = kLeft.process(xl);
                const double kr = kRight.process(xr);
                sum += kl * kl + kr * kr;
                peak = std::max(peak, std::max(std::abs(xl), std::abs(xr)));
            }
        }
        laneLeft = kLeft;
        laneRight = kRight;
        stepSum = sum;
        stepPeak = peak;

        stepFill += n;
        done += n;
        if (stepFill == step)
            closeStep();
    }
}

void LoudnessMeter::closeStep() noexcept
{
    const auto steps = static_cast<int>(stepSums.size());
    const auto slot = static_cast<size_t>(ringPos);
    const auto leavingMomentary = static_cast<size_t>((ringPos - momentarySteps + steps) % steps);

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

    stepSum = 0.0;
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
