#include "EngineTestSupport.h"

#include <climits>
#include <limits>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::AnalyzerCoreProbe;
using namespace velmora::test;

namespace
{
AnalyzerCore preparedCore(double sampleRate = 48000.0)
{
    AnalyzerCore core;
    core.prepare(sampleRate);
    return core;
}

void processFrame(AnalyzerCore& core, double left, double right)
{
    core.process(&left, &right, 1);
}
} // namespace

TEST(BlockTiming, HistoryStartsAfterFourBlocksThenGrowsEveryBlock)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    const auto signal = sine(1000.0, 0.5, 48000.0, 19200 + 4800);

    core.process(signal.data(), signal.data(), 19199);
    EXPECT_EQ(probe.blockCount(), 3);
    EXPECT_TRUE(probe.history().empty());

    core.process(signal.data() + 19199, signal.data() + 19199, 1);
    EXPECT_EQ(probe.blockCount(), 4);
    EXPECT_EQ(probe.history().size(), 1u);

    core.process(signal.data() + 19200, signal.data() + 19200, 4799);
    EXPECT_EQ(probe.history().size(), 1u);

    core.process(signal.data() + 23999, signal.data() + 23999, 1);
    EXPECT_EQ(probe.history().size(), 2u);
}

TEST(BlockTiming, BlocksSpanHostBuffersAndCarryTheRemainder)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    const std::vector<double> buffer(512, 0.25);

    for (int call = 1; call <= 9; ++call)
        core.process(buffer.data(), buffer.data(), 512);
    EXPECT_EQ(probe.blockCount(), 0);
    EXPECT_EQ(probe.blockFill(), 9 * 512);

    core.process(buffer.data(), buffer.data(), 512); // frame 4800 lies in the 10th call
    EXPECT_EQ(probe.blockCount(), 1);
    EXPECT_EQ(probe.blockFill(), 10 * 512 - 4800);

    for (int call = 11; call <= 37; ++call) // 18944 frames: still short of 19200
        core.process(buffer.data(), buffer.data(), 512);
    EXPECT_TRUE(probe.history().empty());
    core.process(buffer.data(), buffer.data(), 512);
    EXPECT_EQ(probe.history().size(), 1u);
}

TEST(BlockTiming, OneCallMayFinishSeveralBlocks)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    const std::vector<double> second(48000, 0.25);

    core.process(second.data(), second.data(), 48000);
    EXPECT_EQ(probe.blockCount(), 10);
    EXPECT_EQ(probe.blockFill(), 0);
    EXPECT_EQ(probe.history().size(), 7u);
}

TEST(BlockTiming, ResetEmptiesTheHistory)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};

    feedSilence(core, 48000);
    ASSERT_EQ(probe.historySize(), 7);
    core.reset();
    EXPECT_EQ(probe.historySize(), 0);
    EXPECT_TRUE(probe.history().empty());
}

TEST(BlockTiming, CallsThatCannotBeMeasuredChangeNothing)
{
    const std::vector<double> samples(1024, 0.5);

    AnalyzerCore unprepared;
    unprepared.process(samples.data(), samples.data(), 1024); // nowhere to put results yet
    expectSameReadout(unprepared.readout(), AnalyzerCore{}.readout());

    auto core = preparedCore();
    core.process(samples.data(), samples.data(), 0);
    core.process(samples.data(), samples.data(), -5);
    core.process(nullptr, samples.data(), 1024);
    core.process(samples.data(), static_cast<const double*>(nullptr), 1024);
    AnalyzerCoreProbe probe{core};
    EXPECT_EQ(probe.blockFill(), 0);
    EXPECT_EQ(probe.specFill(), 0);
    EXPECT_EQ(core.readout().samplePeakMaxDbfs, -600.0);
}

struct ClipCase
{
    double left;
    double right;
    std::int64_t expectedCount;
};

std::ostream& operator<<(std::ostream& os, const ClipCase& c)
{
    return os << "left " << c.left << ", right " << c.right;
}

class ClipCounting : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P(ClipCounting, CountsFramesAtOrAboveFullScaleOnce)
{
    auto core = preparedCore();
    processFrame(core, GetParam().left, GetParam().right);
    EXPECT_EQ(AnalyzerCoreProbe{core}.clipCount(), GetParam().expectedCount);
}

INSTANTIATE_TEST_SUITE_P(Frames, ClipCounting,
                         ::testing::Values(ClipCase{1.0, 0.2, 1}, ClipCase{0.999, 0.2, 0},
                                           ClipCase{-1.5, -1.5, 1}, ClipCase{0.2, -1.0, 1},
                                           ClipCase{std::numeric_limits<double>::infinity(), 0.2, 0}));

TEST(ClipCounting, ReadoutSaturatesAtInt32Max)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};

    probe.clipCount() = INT_MAX;
    EXPECT_EQ(core.readout().clipCount, INT_MAX);
    probe.clipCount() = std::int64_t{INT_MAX} * 3;
    EXPECT_EQ(core.readout().clipCount, INT_MAX);
}

class UnusableSample : public ::testing::TestWithParam<double>
{
};

// A value no converter produces (NaN, an infinity, or beyond +-1e6) is measured as silence on its
// channel and its frame is counted. Through the double path 1e200 squared overflows and DBL_MAX
// overflows the filter state: neither may leave a trace in any later readout, so a session with
// them reads exactly as the same session with zeros in their place.
TEST_P(UnusableSample, IsMeasuredAsZeroAndCounted)
{
    const double bad = GetParam();
    auto core = preparedCore();
    auto reference = preparedCore();

    std::vector<double> left = sine(440.0, 0.3, 48000.0, 48000);
    const std::vector<double> right = sine(660.0, 0.5, 48000.0, 48000);
    processFrame(core, bad, 0.5);
    processFrame(reference, 0.0, 0.5);
    EXPECT_EQ(AnalyzerCoreProbe{core}.specBuffer()[0], 0.25); // mid of 0 and 0.5
    EXPECT_EQ(core.readout().nonFiniteFrames, 1);

    std::int64_t damaged = 1;
    for (size_t n = 0; n < left.size() / 2; n += 7, ++damaged)
        left[n] = bad;
    feed(core, left, right);
    for (size_t n = 0; n < left.size() / 2; n += 7)
        left[n] = 0.0;
    feed(reference, left, right);

    auto r = core.readout();
    EXPECT_EQ(r.nonFiniteFrames, damaged);
    EXPECT_TRUE(r.integratedValid);
    r.nonFiniteFrames = 0;
    expectSameReadout(r, reference.readout()); // a NaN anywhere would differ from itself

    // The same on one pointer for both channels: the frame counts once.
    auto mono = preparedCore();
    const double frame[3] = {0.25, bad, bad};
    mono.process(frame, frame, 3);
    EXPECT_EQ(mono.readout().nonFiniteFrames, 2);
    EXPECT_EQ(mono.readout().samplePeakMaxDbfs, 20.0 * std::log10(0.25));

    core.reset();
    EXPECT_EQ(core.readout().nonFiniteFrames, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, UnusableSample,
                         ::testing::Values(std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity(), 1e200, -1e200,
                                           std::numeric_limits<double>::max(),
                                           -std::numeric_limits<double>::max(), 1.000001e6));

// The largest accepted sample is measured as it is.
TEST(UnusableSample, TheLimitItselfIsMeasured)
{
    auto core = preparedCore();
    processFrame(core, -1e6, 0.0);
    const float silent = 0.0f, limit = 1e6f;
    core.process(&silent, &limit, 1);
    const auto r = core.readout();
    EXPECT_EQ(r.nonFiniteFrames, 0);
    EXPECT_DOUBLE_EQ(r.samplePeakMaxDbfs, 120.0);
    EXPECT_EQ(AnalyzerCoreProbe{core}.clipCount(), 2);
}

TEST(SamplePath, FloatAndDoubleInputMeasureAlike)
{
    std::vector<float> left(30000), right(30000);
    for (size_t n = 0; n < left.size(); ++n)
    {
        left[n] = float(0.7 * std::sin(0.03 * double(n)));
        right[n] = float(0.4 * std::sin(0.11 * double(n)));
    }
    left[100] = std::numeric_limits<float>::quiet_NaN();

    auto fromFloat = preparedCore();
    auto fromDouble = preparedCore();
    feed(fromFloat, left, right);
    feed(fromDouble, std::vector<double>(left.begin(), left.end()),
         std::vector<double>(right.begin(), right.end()));

    expectSameReadout(fromFloat.readout(), fromDouble.readout());
}

TEST(SamplePath, IdenticalChannelsLoseNothingInMono)
{
    auto shared = preparedCore();
    auto copies = preparedCore();
    const auto signal = sine(1000.0, 0.5, 48000.0, 4000);

    feedBoth(shared, signal); // one pointer for both channels
    feed(copies, signal, std::vector<double>(signal));

    AnalyzerCoreProbe probe{shared};
    EXPECT_GT(probe.blockSumK(), 0.0);
    EXPECT_EQ(probe.blockSumMono(), probe.blockSumK());
    expectSameReadout(shared.readout(), copies.readout());
}

TEST(SamplePath, OppositeChannelsVanishInMono)
{
    auto core = preparedCore();
    const auto signal = sine(1000.0, 0.5, 48000.0, 48000);
    std::vector<double> inverted(signal.size());
    std::transform(signal.begin(), signal.end(), inverted.begin(), [](double x) { return -x; });
    feed(core, signal, inverted);

    const auto r = core.readout();
    EXPECT_GT(r.monoLossDb, 200.0); // the mono fold-down is digital silence
    EXPECT_TRUE(r.monoFragile);
    EXPECT_EQ(r.widthFactor, 0.6);
}

struct TruePeakCase
{
    double frequencyFraction; // of the sample rate
    double phaseDegrees;
    double samplePeak;
    double truePeak;
    double tolerance;
};

std::ostream& operator<<(std::ostream& os, const TruePeakCase& c)
{
    return os << "fs * " << c.frequencyFraction << " at " << c.phaseDegrees << " degrees";
}

class TruePeak : public ::testing::TestWithParam<TruePeakCase>
{
};

// Full-scale sines, measured in the second block so the interpolator's start-up does not count.
TEST_P(TruePeak, InterpolatesBetweenSamples)
{
    const auto& c = GetParam();
    auto core = preparedCore();
    feedBoth(core,
             sine(c.frequencyFraction * 48000.0, 1.0, 48000.0, 4800 + 960, c.phaseDegrees * pi / 180.0));

    AnalyzerCoreProbe probe{core};
    EXPECT_NEAR(probe.blockPeak(), c.samplePeak, 1e-9);
    EXPECT_NEAR(probe.blockTruePeak(), c.truePeak, c.tolerance);
}

// At fs/4 the interpolated points nearest the crest lie 1/8 sample from it, so they read cos(pi/16)
// of it; the 24-tap phases are accurate to a few 1e-4 there. When the samples fall on the crests,
// the samples themselves are the true peak. At fs/100 the interpolated points come within 1e-4 of
// the crest even when the samples straddle it (1.8 degrees puts the crest half a sample between two).
INSTANTIATE_TEST_SUITE_P(Sines, TruePeak,
                         ::testing::Values(TruePeakCase{0.25, 90.0, 1.0, 1.0, 1e-12},
                                           TruePeakCase{0.25, 45.0, std::sqrt(0.5), std::cos(pi / 16.0),
                                                        1e-3},
                                           TruePeakCase{0.01, 0.0, 1.0, 1.0, 1e-4},
                                           TruePeakCase{0.01, 1.8, std::cos(0.01 * pi), 1.0, 1e-4}));

TEST(Rings, WrapAfterThirtyBlocksOverwritingTheOldest)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};

    // DC blocks: peak and unweighted mean square are known exactly.
    feedBoth(core, std::vector<double>(4800, 0.5));
    EXPECT_NEAR(core.readout().crestDb, 0.0, 1e-9); // one block: n = 1, not 30

    feedBoth(core, std::vector<double>(29 * 4800, 0.2));
    EXPECT_EQ(probe.ringPos(), 0);
    const double meanSquare = (0.25 + 29 * 0.04) / 30.0;
    EXPECT_NEAR(core.readout().crestDb, 20.0 * std::log10(0.5) - 10.0 * std::log10(meanSquare), 1e-9);

    feedBoth(core, std::vector<double>(4800, 0.2));
    EXPECT_EQ(probe.ringPos(), 1);
    EXPECT_EQ(probe.blockCount(), 31);
    EXPECT_EQ(probe.ringPeak()[0], 0.2); // the first block's 0.5 is gone
    EXPECT_NEAR(core.readout().crestDb, 0.0, 1e-9);
    EXPECT_NEAR(core.readout().samplePeakMaxDbfs, 20.0 * std::log10(0.5), 1e-9);
}
