#include "analyzer/TruePeakMeter.h"
#include "analyzer/VectorClones.h"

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

    for (int pair = 0; pair < mirrorPairs; ++pair)
    {
        // Phase `pair` and its mirror share their taps in reverse order; the mirror's own taps differ
        // from these only by rounding (about 1e-16 relative).
        double gain = 0.0;
        for (int j = 0; j < taps; ++j)
            gain += prototype[pair + 4 * j];

        for (int j = 0; j < folded; ++j)
        {
            const double near = prototype[pair + 4 * j] / gain;
            const double far = prototype[pair + 4 * (taps - 1 - j)] / gain;
            sumTaps[pair][j] = 0.5 * (near + far);
            differenceTaps[pair][j] = 0.5 * (near - far);
        }
    }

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

// With a = x[n - j] and b = x[n - 23 + j], phase k is the sum over j < 12 of p a + q b (p, q its taps
// j and 23 - j) and its mirror is the sum of q a + p b. Half their sum is the sum of (p + q)/2 (a + b)
// and half their difference the sum of (p - q)/2 (a - b): 24 products per pair of phases, not 48.
// Frames side by side have windows one sample apart, so every step is a short vector operation.
VELMORA_VECTOR_CLONES void TruePeakMeter::interpolateBatch(const double* newest,
                                                           double (&y)[phases][batch]) const noexcept
{
    // Sums and differences of the mirrored samples, shared by both pairs of phases.
    double pairSum[folded][batch], pairDifference[folded][batch];
    for (int j = 0; j < folded; ++j)
    {
        const double* a = newest - j;
        const double* b = newest - (taps - 1) + j;
        for (int f = 0; f < batch; ++f)
        {
            pairSum[j][f] = a[f] + b[f];
            pairDifference[j][f] = a[f] - b[f];
        }
    }

    for (int pair = 0; pair < mirrorPairs; ++pair)
    {
        double sum[batch] = {};
        double difference[batch] = {};

        for (int j = 0; j < folded; ++j)
        {
            const double sumTap = sumTaps[pair][j];
            const double differenceTap = differenceTaps[pair][j];
            for (int f = 0; f < batch; ++f)
            {
                sum[f] += sumTap * pairSum[j][f];
                difference[f] += differenceTap * pairDifference[j][f];
            }
        }

        double* phase = y[pair];
        double* mirror = y[phases - 1 - pair];
        for (int f = 0; f < batch; ++f)
            phase[f] = sum[f] + difference[f];
        for (int f = 0; f < batch; ++f)
            mirror[f] = sum[f] - difference[f];
    }
}

template <typename Consumer> void TruePeakMeter::interpolateFrames(int frames, Consumer&& consume) noexcept
{
    for (int base = 0; base < frames; base += batch)
    {
        double yL[phases][batch], yR[phases][batch];
        interpolateBatch(left.data() + base + taps - 1, yL);
        interpolateBatch(right.data() + base + taps - 1, yR);

        // v > m ? v : m passes over NaN, as a comparison with a running peak does.
        double highest[batch] = {};
        for (int k = 0; k < phases; ++k)
            for (int f = 0; f < batch; ++f)
            {
                const double v = std::max(std::abs(yL[k][f]), std::abs(yR[k][f]));
                highest[f] = v > highest[f] ? v : highest[f];
            }

        // Frames past the last one were computed from stale samples and are dropped.
        consume(base, highest, std::min(batch, frames - base));
    }

    const auto keep = static_cast<std::ptrdiff_t>(taps - 1);
    std::copy(left.begin() + frames, left.begin() + frames + keep, left.begin());
    std::copy(right.begin() + frames, right.begin() + frames + keep, right.begin());
}

void TruePeakMeter::interpolate(int frames, double* framePeaks) noexcept
{
    interpolateFrames(frames, [framePeaks](int base, const double* highest, int count)
                      { std::copy(highest, highest + count, framePeaks + base); });
}

double TruePeakMeter::process(int frames, double peak) noexcept
{
    interpolateFrames(frames,
                      [&peak](int, const double* highest, int count)
                      {
                          for (int f = 0; f < count; ++f)
                              peak = highest[f] > peak ? highest[f] : peak;
                      });
    return peak;
}
} // namespace velmora::analyzer
