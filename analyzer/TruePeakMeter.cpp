#include "analyzer/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace velmora::analyzer
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int prototypeLength = TruePeakMeter::taps * TruePeakMeter::phases;
} // namespace

void TruePeakMeter::prepare(int maxFrames)
{
    // Hann-windowed sinc at a quarter of the input spacing.
    double prototype[prototypeLength];
    for (int i = 0; i < prototypeLength; ++i)
    {
        const double t = (i - 47.5) * 0.25;
        const double sinc = std::abs(t) < 1e-12 ? 1.0 : std::sin(pi * t) / (pi * t);
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * i / (prototypeLength - 1));
        prototype[i] = w * sinc;
    }

    coefficients.assign(static_cast<size_t>(prototypeLength), 0.0);
    windowGain = 0.0;

    for (int k = 0; k < phases; ++k)
    {
        double sum = 0.0;
        for (int j = 0; j < taps; ++j)
            sum += prototype[k + 4 * j];

        double absoluteSum = 0.0;
        for (int j = 0; j < taps; ++j)
        {
            const double c = prototype[k + 4 * j] / sum;
            coefficients[static_cast<size_t>(j * phases + k)] = c;
            absoluteSum += std::abs(c);
        }
        windowGain = std::max(windowGain, absoluteSum);
    }

    // No phase output exceeds the sum of its absolute taps times the largest input in its window;
    // the margin covers the rounding of the 24-term sums (far below 1e-12 relative).
    windowGain *= 1.0 + 1e-12;

    // A batch may read up to batch - 1 samples past the newest one.
    const auto length = static_cast<size_t>(taps - 1 + std::max(maxFrames, 1) + batch - 1);
    left.assign(length, 0.0);
    right.assign(length, 0.0);
}

void TruePeakMeter::reset() noexcept
{
    std::fill(left.begin(), left.end(), 0.0);
    std::fill(right.begin(), right.end(), 0.0);
}

double TruePeakMeter::interpolateFrom(int first, int end, double peak) const noexcept
{
    const double* c = coefficients.data();

    // Eight neighbouring frames at a time: their windows are one sample apart, so one tap of one
    // phase is a coefficient times eight adjacent samples, a plain vector product. Each accumulator
    // still sums its taps newest first, as the definition does, so every interpolated value is the
    // same to the last bit; only the order in which the maxima are taken differs, which does not
    // change a maximum.
    for (int base = first; base < end; base += batch)
    {
        const int count = std::min(batch, end - base);
        const double* newestL = left.data() + base + taps - 1;
        const double* newestR = right.data() + base + taps - 1;

        for (int k = 0; k < phases; ++k)
        {
            double yL[batch] = {};
            double yR[batch] = {};

            for (int j = 0; j < taps; ++j)
            {
                const double ck = c[j * phases + k];
                const double* xL = newestL - j;
                const double* xR = newestR - j;
                for (int f = 0; f < batch; ++f)
                {
                    yL[f] += ck * xL[f];
                    yR[f] += ck * xR[f];
                }
            }

            // Frames past `end` were computed from stale samples and are ignored.
            for (int f = 0; f < count; ++f)
            {
                const double v = std::max(std::abs(yL[f]), std::abs(yR[f]));
                if (v > peak)
                    peak = v;
            }
        }
    }

    return peak;
}

double TruePeakMeter::process(int frames, double peak) noexcept
{
    peak = interpolateFrom(0, frames, peak);

    const auto keep = static_cast<std::ptrdiff_t>(taps - 1);
    std::copy(left.begin() + frames, left.begin() + frames + keep, left.begin());
    std::copy(right.begin() + frames, right.begin() + frames + keep, right.begin());
    return peak;
}
} // namespace velmora::analyzer
