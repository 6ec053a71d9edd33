#include "EngineTestSupport.h"
#include "analyzer/Trigonometry.h"

#include <complex>
#include <limits>
#include <memory>
#include <random>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::AnalyzerCoreProbe;
using velmora::analyzer::cosOfTurns;
using velmora::analyzer::sinOfTurns;
using velmora::test::pi;

namespace
{
// The measurement path as defined, one frame at a time: K-weighted and unweighted sums, sample
// peak and clips, gating blocks, and the long-term spectrum with the textbook in-place FFT (its
// twiddle advanced by repeated multiplication). The engine measures in chunks, on reordered data;
// it must produce the very same numbers.
class ReferencePath
{
public:
    explicit ReferencePath(double sampleRate)
        : blockSamples(int(std::round(0.1 * sampleRate)))
    {
        laneLeft.design(sampleRate);
        laneRight.design(sampleRate);
        laneMid.design(sampleRate);
        for (int n = 0; n < 8192; ++n)
            window[size_t(n)] = 0.5 - 0.5 * cosOfTurns(n, 8191);
    }

    void frame(double left, double right)
    {
        // Beyond +-1e6 (NaN and infinities included) a sample is damaged and measured as 0.
        const double l = std::abs(left) <= 1e6 ? left : 0.0;
        const double r = std::abs(right) <= 1e6 ? right : 0.0;
        const double mid = (l + r) * 0.5;
        const double kL = laneLeft.process(l), kR = laneRight.process(r), kM = laneMid.process(mid);
        sumK += kL * kL + kR * kR;
        sumMono += 2.0 * kM * kM;
        const double p = std::max(std::abs(l), std::abs(r));
        if (p > peak)
            peak = p;
        if (p >= 1.0)
            ++clips;
        sumRaw += 0.5 * (l * l + r * r);

        buffer[size_t(fill++)] = mid;
        if (fill == 8192)
        {
            analyse();
            std::copy(buffer.begin() + 4096, buffer.end(), buffer.begin());
            fill = 4096;
        }

        if (++blockFill == blockSamples)
        {
            ringK[size_t(blocks % 30)] = sumK * (1.0 / blockSamples);
            if (++blocks >= 4)
                history.push_back(0.25 *
                                  (ringK[size_t((blocks - 1) % 30)] + ringK[size_t((blocks - 2) % 30)] +
                                   ringK[size_t((blocks - 3) % 30)] + ringK[size_t((blocks - 4) % 30)]));
            blockFill = 0;
            sumK = sumMono = sumRaw = peak = 0.0;
        }
    }

    std::vector<double> history, specSum = std::vector<double>(4097, 0.0);
    double sumK = 0.0, sumMono = 0.0, sumRaw = 0.0, peak = 0.0;
    std::int64_t clips = 0;
    int specFrames = 0;

private:
    void analyse()
    {
        std::vector<std::complex<double>> x(8192);
        double energy = 0.0;
        for (size_t n = 0; n < 8192; ++n)
        {
            const double v = buffer[n] * window[n];
            x[n] = {v, 0.0};
            energy += v * v;
        }
        if (energy > 8.192e-5)
            ++specFrames;

        for (int i = 1, j = 0; i < 8192; ++i)
        {
            int bit = 4096;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap(x[size_t(i)], x[size_t(j)]);
        }

        for (int length = 2; length <= 8192; length <<= 1)
        {
            const double stepRe = cosOfTurns(1, length), stepIm = sinOfTurns(-1, length);
            for (int g = 0; g < 8192; g += length)
            {
                double wRe = 1.0, wIm = 0.0;
                for (int j = 0; j < length / 2; ++j)
                {
                    auto& u = x[size_t(g + j)];
                    auto& v = x[size_t(g + j + length / 2)];
                    const double tRe = wRe * v.real() - wIm * v.imag();
                    const double tIm = wRe * v.imag() + wIm * v.real();
                    const auto a = u;
                    u = {a.real() + tRe, a.imag() + tIm};
                    v = {a.real() - tRe, a.imag() - tIm};
                    const double nextRe = wRe * stepRe - wIm * stepIm;
                    wIm = wRe * stepIm + wIm * stepRe;
                    wRe = nextRe;
                }
            }
        }

        for (size_t k = 0; k < 4097; ++k)
            specSum[k] += std::isinf(x[k].real()) || std::isinf(x[k].imag())
                              ? std::numeric_limits<double>::infinity()
                              : x[k].real() * x[k].real() + x[k].imag() * x[k].imag();
    }

    AnalyzerCore::KLane laneLeft, laneRight, laneMid;
    int blockSamples;
    int blockFill = 0, blocks = 0, fill = 0;
    std::vector<double> ringK = std::vector<double>(30, 0.0);
    std::vector<double> buffer = std::vector<double>(8192, 0.0), window = std::vector<double>(8192, 0.0);
};

class ChunkedSamplePath : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P(ChunkedSamplePath, MeasuresExactlyAsTheFrameByFrameDefinition)
{
    const int bufferSize = GetParam();
    std::mt19937 random(17);
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<float> left(60000), right(left.size());
    for (size_t n = 0; n < left.size(); ++n)
    {
        left[n] = float(noise(random) + 0.4 * std::sin(0.05 * double(n)));
        right[n] = float(0.5 * noise(random) - 0.3 * std::sin(0.011 * double(n)));
    }
    left[1234] = 1.5f; // a clipped frame
    right[40000] = std::numeric_limits<float>::infinity();

    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(48000.0);
    velmora::test::feed(*core, left, right, bufferSize);

    ReferencePath reference(48000.0);
    for (size_t n = 0; n < left.size(); ++n)
        reference.frame(left[n], right[n]);

    AnalyzerCoreProbe probe{*core};
    EXPECT_EQ(probe.blockSumK(), reference.sumK);
    EXPECT_EQ(probe.blockSumMono(), reference.sumMono);
    EXPECT_EQ(probe.blockSumRaw(), reference.sumRaw);
    EXPECT_EQ(probe.blockPeak(), reference.peak);
    EXPECT_EQ(probe.clipCount(), reference.clips);
    EXPECT_EQ(probe.history(), reference.history);
    EXPECT_EQ(probe.specFrames(), reference.specFrames);
    EXPECT_EQ(probe.specSum(), reference.specSum);
}

// Host buffers that end before, across and exactly on block (4800) and spectrum (4096) boundaries.
INSTANTIATE_TEST_SUITE_P(BufferSizes, ChunkedSamplePath, ::testing::Values(1, 37, 512, 4096, 4800, 60000));

// Damaged samples far beyond any converter's range (1e200 would overflow a frame's windowed energy,
// DBL_MAX the filters) are measured as silence, so the long-term spectrum stays finite; the largest
// accepted samples, +-1e6, go through the transform as they are. Every bin must be what the
// textbook transform gives. (Before the limit, the spectrum's sums took the infinities in.)
TEST(ChunkedSamplePathExtremes, HugeSamplesGiveTheTextbookSpectrum)
{
    std::mt19937 random(23);
    std::normal_distribution<double> noise(0.0, 0.3);
    std::vector<double> left(40000), right(left.size());
    for (size_t n = 0; n < left.size(); ++n)
    {
        left[n] = noise(random);
        right[n] = noise(random);
    }
    left[15000] = 1e200;
    right[15001] = -1e300;
    left[15002] = std::numeric_limits<double>::max();
    right[15002] = std::numeric_limits<double>::max();
    left[15003] = 1e6;
    right[15004] = -1e6;

    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(48000.0);
    velmora::test::feed(*core, left, right, 300);

    ReferencePath reference(48000.0);
    for (size_t n = 0; n < left.size(); ++n)
        reference.frame(left[n], right[n]);

    AnalyzerCoreProbe probe{*core};
    EXPECT_EQ(probe.specFrames(), reference.specFrames);
    const auto& sums = probe.specSum();
    ASSERT_EQ(sums.size(), reference.specSum.size());
    for (size_t k = 0; k < sums.size(); ++k)
    {
        EXPECT_TRUE(std::isfinite(sums[k])) << "bin " << k;
        EXPECT_EQ(sums[k], reference.specSum[k]) << "bin " << k;
    }
    EXPECT_GT(*std::max_element(sums.begin(), sums.end()), 1e6); // the accepted extremes did reach the sums
    EXPECT_EQ(core->readout().nonFiniteFrames, 3);
}
