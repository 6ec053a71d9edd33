/*
 * Checks the analyzer's spectrum path. Frames of 8192 samples are Hann-windowed. Each frame's
 * power spectrum is added into a running sum. A frame counter grows only for frames above a
 * silence threshold. A readout of validity, tilt and six band shares is derived from that sum. The
 * probe reads the window, the frame buffer, the summed bins and the counter straight from a core
 * prepared at 48 kHz.
 */
#include "EngineTestSupport.h"

#include <complex>
#include <random>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::AnalyzerCoreProbe;
using namespace velmora::test;

namespace
{
// At 48 kHz the bin spacing is 48000 / 8192 = 5.859375 Hz, which the sine tests below rely on.
constexpr size_t frameSize = 8192;

// Every test starts from a prepared core, at 48 kHz unless a rate is given.
AnalyzerCore preparedCore(double sampleRate = 48000.0)
{
    AnalyzerCore core;
    core.prepare(sampleRate);
    return core;
}
} // namespace

TEST(Spectrum, WindowIsASymmetricHann)
{
    auto core = preparedCore();
    const auto& w = AnalyzerCoreProbe{core}.window();
    ASSERT_EQ(w.size(), frameSize);

    EXPECT_NEAR(w.front(), 0.0, 1e-15);
    EXPECT_NEAR(w.back(), 0.0, 1e-15);
    for (size_t n = 0; n < frameSize; n += 97)
        EXPECT_NEAR(w[n], w[frameSize - 1 - n], 1e-12);
    // A symmetric Hann divides by N - 1 = 8191, so both the first and the last sample are exactly
    // zero.
    EXPECT_NEAR(w[2048], 0.5 - 0.5 * std::cos(2.0 * pi * 2048.0 / 8191.0), 1e-12);
}

TEST(Spectrum, FrameTransformMatchesADirectDft)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (auto& x : probe.specBuffer())
        x = uniform(random);

    // On a fresh core the summed bins hold just this one frame's squared magnitudes, so each can
    // be compared with one direct DFT.
    probe.accumulateSpectrum();

    const auto& w = probe.window();
    double energy = 0.0;
    for (size_t n = 0; n < frameSize; ++n)
        energy += std::pow(probe.specBuffer()[n] * w[n], 2.0);

    // The bins cover DC (0), Nyquist (4096) and interior bins, so the sum has at least 4097
    // entries.
    for (const size_t k :
         {size_t{0}, size_t{1}, size_t{7}, size_t{1000}, size_t{2731}, size_t{4095}, size_t{4096}})
    {
        std::complex<double> sum;
        // Reducing k*n modulo 8192 keeps the angle within one turn. For example, k = 4095 and n =
        // 8191 would otherwise give an angle of about 2e8 radians, where rounding of the angle
        // itself exceeds the tolerance.
        for (size_t n = 0; n < frameSize; ++n)
            sum += probe.specBuffer()[n] * w[n] *
                   std::polar(1.0, -2.0 * pi * double(k * n % frameSize) / 8192.0);

        // Round-off of either transform is far below 1e-9 of the frame's energy.
        EXPECT_NEAR(probe.specSum()[k], std::norm(sum), 1e-9 * energy) << "bin " << k;
    }
}

TEST(Spectrum, SineAtABinCentrePeaksInThatBin)
{
    auto core = preparedCore();
    // 1000 × 5.859375 = 5859.375 Hz lies exactly on bin 1000, and 8192 samples fill exactly one
    // frame.
    feedBoth(core, sine(1000.0 * 5.859375, 0.5, 48000.0, 8192)); // bin 1000, one frame

    const auto& sum = AnalyzerCoreProbe{core}.specSum();
    const auto peak = std::max_element(sum.begin(), sum.end()) - sum.begin();
    EXPECT_EQ(peak, 1000);
    // Hann main lobe: the neighbours carry half the amplitude, a quarter of the power.
    EXPECT_NEAR(sum[999] / sum[1000], 0.25, 1e-3);
    EXPECT_NEAR(sum[1001] / sum[1000], 0.25, 1e-3);
}

struct ValidityCase
{
    double amplitude;
    int expectedFrames; // non-silent frames after three analysed frames
};

std::ostream& operator<<(std::ostream& os, const ValidityCase& c)
{
    return os << "amplitude " << c.amplitude;
}

class SpectrumValidity : public ::testing::TestWithParam<ValidityCase>
{
};

TEST_P(SpectrumValidity, NeedsTwoFramesAboveTheSilenceThreshold)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    // Frames complete at 8192 samples and then every 4096 samples: at 8192, 12288 and 16384.
    const auto signal = sine(1000.0, GetParam().amplitude, 48000.0, 16384);

    // 12287 = 8192 + 4095 samples: the first frame is done, but the second is one sample short, so
    // even a loud signal is not yet valid.
    core.process(signal.data(), signal.data(), 12287);
    EXPECT_FALSE(core.readout().spectrumValid);
    core.process(signal.data() + 12287, signal.data() + 12287, 1); // second frame complete
    // For 0.001: 1e-6 / 2 × 3/8 = 1.875e-7, above 1e-8, so it is counted. For 0.0001 the value is
    // 1.875e-9, so it is not counted.
    EXPECT_EQ(core.readout().spectrumValid, GetParam().expectedFrames >= 2);

    core.process(signal.data() + 12288, signal.data() + 12288, 4096);
    EXPECT_EQ(probe.specFrames(), GetParam().expectedFrames);
    // 1000 Hz / 5.859375 ≈ 170.7, so bin 171 is the nearest bin to the sine.
    EXPECT_GT(probe.specSum()[171], 0.0); // every frame is summed, counted or not
}

// Windowed mean square of a sine: a^2/2 times the Hann power 3/8, against the threshold 1e-8.
INSTANTIATE_TEST_SUITE_P(Levels, SpectrumValidity,
                         ::testing::Values(ValidityCase{0.001, 3}, ValidityCase{0.0001, 0}));

TEST(Spectrum, SilenceIsSummedButNeverCounted)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    // 48000 samples complete ten frames (8192 + 9 × 4096 = 45056). All of them are zero, so the
    // sum stays exactly zero and the readout reports zero tilt and zero sub share.
    feedSilence(core, 48000);

    EXPECT_EQ(probe.specFrames(), 0);
    EXPECT_EQ(*std::max_element(probe.specSum().begin(), probe.specSum().end()), 0.0);
    const auto r = core.readout();
    EXPECT_FALSE(r.spectrumValid);
    EXPECT_EQ(r.tiltDb, 0.0);
    EXPECT_EQ(r.subShare, 0.0);
}

struct BandCase
{
    double frequency;
    size_t band;
};

std::ostream& operator<<(std::ostream& os, const BandCase& c)
{
    return os << c.frequency << " Hz";
}

class SineBand : public ::testing::TestWithParam<BandCase>
{
};

TEST_P(SineBand, PutsItsPowerInOneBand)
{
    auto core = preparedCore();
    // One second gives several counted frames, enough for the two that validity needs.
    feedBoth(core, sine(GetParam().frequency, 0.5, 48000.0, 48000));

    const auto r = core.readout();
    ASSERT_TRUE(r.spectrumValid);
    // The bands run between the edges 20, 60, 150, 400, 2000, 6000 and 16000 Hz. Each test
    // frequency sits well inside one band, such as 40 Hz in band 0.
    for (size_t b = 0; b < 6; ++b)
        EXPECT_NEAR(r.bandShares[b], b == GetParam().band ? 1.0 : 0.0, 0.01) << "band " << b;
    EXPECT_EQ(r.subShare, r.bandShares[0]);
}

INSTANTIATE_TEST_SUITE_P(BandCentres, SineBand,
                         ::testing::Values(BandCase{40.0, 0}, BandCase{100.0, 1}, BandCase{250.0, 2},
                                           BandCase{1000.0, 3}, BandCase{4000.0, 4}, BandCase{10000.0, 5}));

TEST(Spectrum, WhiteNoiseIsFlatAndSharesFollowBandwidth)
{
    auto core = preparedCore();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(-0.5, 0.5);
    std::vector<double> noise(20 * 48000);
    for (auto& x : noise)
        x = uniform(random);
    feedBoth(core, noise);

    const auto r = core.readout();
    ASSERT_TRUE(r.spectrumValid);
    // Noise with equal power per hertz reads as zero tilt.
    EXPECT_NEAR(r.tiltDb, 0.0, 0.5);

    // About 230 averaged frames: even the narrowest band (7 bins) is within a few per cent.
    const double edges[7] = {20.0, 60.0, 150.0, 400.0, 2000.0, 6000.0, 16000.0};
    for (size_t b = 0; b < 6; ++b)
    {
        // A flat spectrum puts power in proportion to bandwidth. Band 0 gets 40 / 15980 ≈ 0.0025
        // of the total, and band 4 gets 4000 / 15980 ≈ 0.25.
        const double expected = (edges[b + 1] - edges[b]) / (16000.0 - 20.0);
        EXPECT_NEAR(r.bandShares[b], expected, 0.15 * expected) << "band " << b;
    }
}
