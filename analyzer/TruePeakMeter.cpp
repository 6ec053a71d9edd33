#include "analyzer/TruePeakMeter.h"
#include "analyzer/SimdLanes.h"
#include "analyzer/Trigonometry.h"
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
        // t = (i - 47.5) / 4 = (4i - 190) / 16 input samples; never 0, and sin(pi t) is a turn of t / 2.
        const double t = (i - 47.5) * 0.25;
        const double sinc = sinOfTurns(4 * i - 190, 32) / (pi * t);
        const double w = 0.5 - 0.5 * cosOfTurns(i, prototypeLength - 1);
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
            std::fill_n(sumTaps[pair][j], batch, 0.5 * (near + far));
            std::fill_n(differenceTaps[pair][j], batch, 0.5 * (near - far));
        }
    }

    vectorLevel(); // chosen now, while preparing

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
// Frames side by side have windows one sample apart, so a batch of eight neighbouring frames fills
// one vector of eight or two of four, which share each tap load, and every step is a plain vector
// operation; sums and peaks stay in registers for the whole call.
template <typename V>
VELMORA_INLINE_IN_CLONES double TruePeakMeter::scanWith(int frames, double peak, double* framePeaks) noexcept
{
    constexpr int width = laneCount<V>;
    constexpr int vectors = batch / width;
    constexpr auto vectorSlots = static_cast<std::size_t>(vectors); // array bounds
    constexpr auto widthSlots = static_cast<std::size_t>(width);
    const double* leftEnd = left.data() + taps - 1;
    const double* rightEnd = right.data() + taps - 1;
    V best{};

    for (int base = 0; base < frames; base += batch)
    {
        V y[2][vectorSlots][phases]; // [channel][vector][phase]
        const double* newest[2] = {leftEnd + base, rightEnd + base};

        for (int channel = 0; channel < 2; ++channel)
        {
            const double* x = newest[channel];
            V sum[vectorSlots][mirrorPairs], difference[vectorSlots][mirrorPairs];

            for (int j = 0; j < folded; ++j)
            {
                V pairSum[vectorSlots], pairDifference[vectorSlots];
                for (int v = 0; v < vectors; ++v)
                {
                    V a, b;
                    loadLanes(a, x + width * v - j);
                    loadLanes(b, x + width * v - (taps - 1) + j);
                    pairSum[v] = a + b;
                    pairDifference[v] = a - b;
                }

                for (int pair = 0; pair < mirrorPairs; ++pair)
                {
                    V sumTap, differenceTap;
                    loadLanes(sumTap, sumTaps[pair][j]);
                    loadLanes(differenceTap, differenceTaps[pair][j]);
                    for (int v = 0; v < vectors; ++v)
                    {
                        const V s = sumTap * pairSum[v];
                        const V d = differenceTap * pairDifference[v];
                        sum[v][pair] = j == 0 ? s : sum[v][pair] + s;
                        difference[v][pair] = j == 0 ? d : difference[v][pair] + d;
                    }
                }
            }

            for (int v = 0; v < vectors; ++v)
                for (int pair = 0; pair < mirrorPairs; ++pair)
                {
                    y[channel][v][pair] = sum[v][pair] + difference[v][pair];
                    y[channel][v][phases - 1 - pair] = sum[v][pair] - difference[v][pair];
                }
        }

        for (int v = 0; v < vectors; ++v)
        {
            // The larger of the two channels per phase (std::max), then the running peak over the
            // phases; v > m ? v : m passes over NaN, as a comparison with a running peak does.
            V highest{};
            for (int k = 0; k < phases; ++k)
            {
                V level = y[0][v][k], other = y[1][v][k];
                absLanes(level);
                absLanes(other);
                maxLanes(level, other);
                keepGreater(highest, level);
            }

            // Frames past the last one were computed from stale samples and are dropped.
            const int first = base + width * v;
            const int count = frames - first;
            if (count < width)
                keepFirstLanes(highest, count);

            keepGreater(best, highest);
            if (framePeaks != nullptr && count > 0)
            {
                double out[widthSlots];
                storeLanes(out, highest);
                std::copy(out, out + std::min(width, count), framePeaks + first);
            }
        }
    }

    for (int f = 0; f < width; ++f)
        peak = best[f] > peak ? best[f] : peak;
    return peak;
}

double TruePeakMeter::scan(int frames, double peak, double* framePeaks) noexcept
{
    // Each width is a loop of its own: compiled side by side in one body, the wide loop lost a sixth
    // of its speed.
    if (vectorLevel() == VectorLevel::avx512)
        peak =
            runVectorised([&]() VELMORA_LOOP_BODY { return scanWith<WideLanes>(frames, peak, framePeaks); });
    else
        peak = runVectorised([&]() VELMORA_LOOP_BODY { return scanWith<Lanes>(frames, peak, framePeaks); });

    const auto keep = static_cast<std::ptrdiff_t>(taps - 1);
    std::copy(left.begin() + frames, left.begin() + frames + keep, left.begin());
    std::copy(right.begin() + frames, right.begin() + frames + keep, right.begin());
    return peak;
}

void TruePeakMeter::interpolate(int frames, double* framePeaks) noexcept
{
    scan(frames, 0.0, framePeaks);
}

double TruePeakMeter::process(int frames, double peak) noexcept
{
    return scan(frames, peak, nullptr);
}

// Every point whose window holds one of the last taps - 1 samples waits for later input; that many
// silent frames complete them all. Called with less room than that (maxFrames), it runs in steps.
double TruePeakMeter::flush(double peak) noexcept
{
    constexpr int keep = taps - 1;
    const int room = static_cast<int>(left.size()) - keep - (batch - 1);
    if (room < 1)
        return peak;

    double savedLeft[keep], savedRight[keep];
    std::copy_n(left.data(), keep, savedLeft);
    std::copy_n(right.data(), keep, savedRight);

    for (int done = 0; done < keep;)
    {
        const int frames = std::min(room, keep - done);
        std::fill_n(leftInput(), frames, 0.0);
        std::fill_n(rightInput(), frames, 0.0);
        peak = scan(frames, peak, nullptr);
        done += frames;
    }

    std::copy_n(savedLeft, keep, left.data());
    std::copy_n(savedRight, keep, right.data());
    return peak;
}
} // namespace velmora::analyzer
