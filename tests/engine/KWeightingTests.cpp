#include "EngineTestSupport.h"

#include <limits>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::AnalyzerCoreProbe;
using namespace velmora::test;

namespace
{
using KLane = AnalyzerCore::KLane;

void expectCoefficientsEqual(const KLane::Section& a, const KLane::Section& b)
{
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.b1, b.b1);
    EXPECT_EQ(a.b2, b.b2);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(a.a2, b.a2);
}

void expectStateClear(const KLane& lane)
{
    EXPECT_EQ(lane.shelf.s1, 0.0);
    EXPECT_EQ(lane.shelf.s2, 0.0);
    EXPECT_EQ(lane.highPass.s1, 0.0);
    EXPECT_EQ(lane.highPass.s2, 0.0);
}

// Steady-state gain of a freshly designed 48 kHz lane, measured over whole periods after 2 s.
double measuredGainDb(double frequency)
{
    KLane lane;
    lane.design(48000.0);
    const auto input = sine(frequency, 0.5, 48000.0, 3 * 48000);
    double inPower = 0.0, outPower = 0.0;

    for (size_t n = 0; n < input.size(); ++n)
    {
        const double y = lane.process(input[n]);
        if (n >= 2 * 48000)
        {
            inPower += input[n] * input[n];
            outPower += y * y;
        }
    }

    return 10.0 * std::log10(outPower / inPower);
}
} // namespace

TEST(KWeighting, CoefficientsAt48kHzMatchTheReferenceFilter)
{
    KLane lane;
    lane.design(48000.0);

    EXPECT_NEAR(lane.shelf.b0, 1.53512486, 1e-8);
    EXPECT_NEAR(lane.shelf.b1, -2.69169619, 1e-8);
    EXPECT_NEAR(lane.shelf.b2, 1.19839281, 1e-8);
    EXPECT_NEAR(lane.shelf.a1, -1.69065929, 1e-8);
    EXPECT_NEAR(lane.shelf.a2, 0.73248077, 1e-8);

    EXPECT_NEAR(lane.highPass.b0, 0.99502993, 1e-8);
    EXPECT_NEAR(lane.highPass.b1, -1.99005985, 1e-8);
    EXPECT_NEAR(lane.highPass.b2, 0.99502993, 1e-8);
    EXPECT_NEAR(lane.highPass.a1, -1.99004745, 1e-8);
    EXPECT_NEAR(lane.highPass.a2, 0.99007225, 1e-8);
    expectStateClear(lane);
}

TEST(KWeighting, DefaultLanePassesSamplesThrough)
{
    KLane lane;
    for (const double x : {0.5, -0.25, 1.0, 0.0, 3.0})
        EXPECT_EQ(lane.process(x), x);
}

struct GainCase
{
    double frequency;
    double expectedDb;
};

std::ostream& operator<<(std::ostream& os, const GainCase& c)
{
    return os << c.frequency << " Hz";
}

class KWeightingGain : public ::testing::TestWithParam<GainCase>
{
};

// Reference points of the BS.1770 K-weighting curve; 0.05 dB covers the rounding of the
// published values.
TEST_P(KWeightingGain, SineGainFollowsTheCurve)
{
    EXPECT_NEAR(measuredGainDb(GetParam().frequency), GetParam().expectedDb, 0.05);
}

INSTANTIATE_TEST_SUITE_P(ReferencePoints, KWeightingGain,
                         ::testing::Values(GainCase{20.0, -13.3}, GainCase{997.0, 0.65},
                                           GainCase{10000.0, 4.0}));

TEST(KWeighting, HighPassHasUnityGainAtNyquist)
{
    KLane lane;
    lane.design(48000.0);
    double y = 0.0;
    for (int n = 0; n < 48000; ++n)
        y = lane.highPass.process(n % 2 == 0 ? 1.0 : -1.0);

    EXPECT_NEAR(std::abs(y), 1.0, 1e-9);
}

TEST(KWeighting, DcSettlesToZero)
{
    KLane lane;
    lane.design(48000.0);
    double y = 1.0;
    for (int n = 0; n < 48000; ++n)
        y = lane.process(1.0);

    EXPECT_NEAR(y, 0.0, 1e-9);
}

struct RateCase
{
    double sampleRate;
    int blockSamples;
};

std::ostream& operator<<(std::ostream& os, const RateCase& c)
{
    return os << c.sampleRate << " Hz";
}

class BlockLength : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(BlockLength, IsATenthOfASecondRoundedHalfAway)
{
    AnalyzerCore core;
    core.prepare(GetParam().sampleRate);
    EXPECT_EQ(AnalyzerCoreProbe{core}.blockSamples(), GetParam().blockSamples);
}

INSTANTIATE_TEST_SUITE_P(CommonRates, BlockLength,
                         ::testing::Values(RateCase{44100.0, 4410}, RateCase{48000.0, 4800},
                                           RateCase{96000.0, 9600}, RateCase{22050.0, 2205},
                                           RateCase{11025.0, 1103}));

TEST(KWeighting, PrepareGivesAllLanesTheSameFilterAndResetKeepsIt)
{
    AnalyzerCore core;
    core.prepare(44100.0);
    feed(core, sine(1000.0, 0.5, 44100.0, 10000), sine(3000.0, 0.3, 44100.0, 10000));

    AnalyzerCoreProbe probe{core};
    ASSERT_NE(probe.laneLeft().shelf.s1, 0.0); // processing moved the state

    core.reset();

    KLane expected;
    expected.design(44100.0);
    for (const KLane* lane : {&probe.laneLeft(), &probe.laneRight(), &probe.laneMid()})
    {
        expectCoefficientsEqual(lane->shelf, expected.shelf);
        expectCoefficientsEqual(lane->highPass, expected.highPass);
        expectStateClear(*lane);
    }
    EXPECT_EQ(probe.blockSamples(), 4410);
}

class UnusableRate : public ::testing::TestWithParam<double>
{
};

// Such a rate would give NaN filters and blocks that never close; the engine keeps measuring at
// its default rate instead.
TEST_P(UnusableRate, FallsBackToTheDefaultRate)
{
    AnalyzerCore core;
    core.prepare(GetParam());
    AnalyzerCoreProbe probe{core};
    EXPECT_EQ(probe.sampleRate(), 48000.0);
    EXPECT_EQ(probe.blockSamples(), 4800);

    feedBoth(core, sine(1000.0, 0.5, 48000.0, 48000));
    const auto r = core.readout();
    EXPECT_TRUE(std::isfinite(r.shortTermLufs));
    EXPECT_TRUE(r.integratedValid);
}

INSTANTIATE_TEST_SUITE_P(Invalid, UnusableRate,
                         ::testing::Values(0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity()));

namespace
{
// The K-weighting as ITU-R BS.1770 publishes it: its 48 kHz table, whose high-pass numerator is
// 1, -2, 1. At other rates the same design with that numerator.
KLane publishedLane(double sampleRate)
{
    KLane lane;
    lane.design(sampleRate);
    if (std::lround(sampleRate) == 48000)
    {
        lane.shelf.b0 = 1.53512485958697;
        lane.shelf.b1 = -2.69169618940638;
        lane.shelf.b2 = 1.19839281085285;
        lane.shelf.a1 = -1.69065929318241;
        lane.shelf.a2 = 0.73248077421585;
        lane.highPass.a1 = -1.99004745483398;
        lane.highPass.a2 = 0.99007225036621;
    }
    lane.highPass.b0 = 1.0;
    lane.highPass.b1 = -2.0;
    lane.highPass.b2 = 1.0;
    return lane;
}

struct OffsetCase
{
    double sampleRate;
    double offsetLu;  // as the README states it
    double tolerance; // half a unit of its last digit
};

std::ostream& operator<<(std::ostream& os, const OffsetCase& c)
{
    return os << c.sampleRate << " Hz";
}

class PublishedTableOffset : public ::testing::TestWithParam<OffsetCase>
{
};
} // namespace

// The high-pass numerator is divided by a0 too (unity gain at half the sample rate), so every
// reading lies 20 log10(1/a0) below one made with the published coefficients. The README states
// the figures; here the engine's own short-term reading of 4 s of noise is compared with the
// published filter's reading of the same last 3 s.
TEST_P(PublishedTableOffset, EngineReadsBelowThePublishedFilterByTheStatedAmount)
{
    const auto& c = GetParam();
    const auto frames = size_t(4.0 * c.sampleRate);
    std::vector<double> left(frames), right(frames);
    std::uint32_t seed = 7;
    for (size_t n = 0; n < frames; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        left[n] = 0.4 * (double(seed >> 8) / double(1u << 24) - 0.5);
        right[n] = 0.5 * left[n] + 0.3 * std::sin(2.0 * pi * 440.0 * double(n) / c.sampleRate);
    }

    AnalyzerCore core;
    core.prepare(c.sampleRate);
    feed(core, left, right);
    const int window = 30 * AnalyzerCoreProbe{core}.blockSamples();
    ASSERT_EQ(AnalyzerCoreProbe{core}.blockFill(), 0); // the signal ends on a block boundary

    KLane publishedLeft = publishedLane(c.sampleRate), publishedRight = publishedLeft;
    double sum = 0.0;
    for (size_t n = 0; n < frames; ++n)
    {
        const double kL = publishedLeft.process(left[n]), kR = publishedRight.process(right[n]);
        if (n >= frames - size_t(window))
            sum += kL * kL + kR * kR;
    }
    const double publishedLufs = -0.691 + 10.0 * std::log10(sum / window);

    EXPECT_NEAR(core.readout().shortTermLufs - publishedLufs, c.offsetLu, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Rates, PublishedTableOffset,
                         ::testing::Values(OffsetCase{48000.0, -0.043, 0.0005},
                                           OffsetCase{44100.0, -0.047, 0.0005},
                                           OffsetCase{96000.0, -0.022, 0.0005},
                                           OffsetCase{8000.0, -0.26, 0.005}));
