/*
 * Tests AnalyzerCore's readout and applyVerdicts. Covered: empty and silent readouts, loudness
 * gating, peaks including the flush by finish(), spectrum band shares and tilt, verdict thresholds
 * and loudness targets. Many tests write internal accumulators directly through AnalyzerCoreProbe
 * and then call readout(), so the result depends only on how readout() turns those sums into
 * figures. Others feed generated sines through process(). The verdict tests start from the neutral
 * readout built by measured(), change one field, and call applyVerdicts.
 */
#include "EngineTestSupport.h"

#include "analyzer/Verdicts.h"

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::AnalyzerCoreProbe;
using velmora::analyzer::applyVerdicts;
using velmora::analyzer::Profile;
using velmora::analyzer::profileReel;
using velmora::analyzer::profileStudio;
using velmora::analyzer::Readout;
using namespace velmora::test;

namespace
{
double lufs(double meanSquare)
{
    // Applies the loudness formula to a mean square. The 1e-30 keeps the log finite at zero, for
    // example lufs(0.01) = -20.691 and lufs(0) = -300.691.
    return -0.691 + 10.0 * std::log10(meanSquare + 1e-30);
}

// Mean square (left plus right) that reads the given loudness.
double meanSquareFor(double loudness)
{
    // Inverse of lufs() apart from the 1e-30. meanSquareFor(-10) = 10^-0.9309, about 0.1173.
    return std::pow(10.0, (loudness + 0.691) / 10.0);
}

AnalyzerCore preparedCore(double sampleRate = 48000.0)
{
    AnalyzerCore core;
    core.prepare(sampleRate);
    return core;
}

// The values of a readout with nothing measured: -100 for loudness and -600 for the maxima.
// Staging and gain are worked out from -100, so each is the profile target plus 100. Every verdict
// stays off and widthFactor is 1.
void expectEmpty(const Readout& r, const Profile& profile)
{
    EXPECT_EQ(r.integratedLufs, -100.0);
    EXPECT_EQ(r.shortTermLufs, -100.0);
    EXPECT_EQ(r.truePeakMaxDbtp, -600.0);
    EXPECT_EQ(r.truePeakShortDbtp, -100.0);
    EXPECT_EQ(r.samplePeakMaxDbfs, -600.0);
    EXPECT_EQ(r.clipCount, 0);
    EXPECT_EQ(r.crestDb, 0.0);
    EXPECT_EQ(r.tiltDb, 0.0);
    for (const double share : r.bandShares)
        EXPECT_EQ(share, 0.0);
    EXPECT_EQ(r.monoLossDb, 0.0);
    EXPECT_FALSE(r.spectrumValid);
    EXPECT_FALSE(r.integratedValid);
    EXPECT_FALSE(r.signalPresent);
    EXPECT_EQ(r.subLevel, 0);
    EXPECT_FALSE(r.preClipped);
    EXPECT_FALSE(r.alreadyDense);
    EXPECT_FALSE(r.monoFragile);
    EXPECT_EQ(r.subShare, 0.0);
    EXPECT_EQ(r.stagingDb, profile.stagingLufs + 100.0);
    EXPECT_EQ(r.gainToTargetDb, profile.targetLufs + 100.0);
    EXPECT_EQ(r.tiltDeltaDb, 0.0);
    EXPECT_EQ(r.subTrimDb, 0.0);
    EXPECT_EQ(r.widthFactor, 1.0);
    EXPECT_EQ(r.ceilingDbtp, profile.ceilingDbtp);
}
} // namespace

TEST(Profiles, BuiltInTargets)
{
    const auto studio = profileStudio();
    EXPECT_STREQ(studio.name, "studio");
    EXPECT_EQ(studio.targetLufs, -9.5);
    EXPECT_EQ(studio.ceilingDbtp, -1.5);
    EXPECT_EQ(studio.tiltTargetDb, -15.0);
    EXPECT_EQ(studio.stagingLufs, -16.0);

    const auto reel = profileReel();
    EXPECT_STREQ(reel.name, "reel");
    EXPECT_EQ(reel.targetLufs, -8.5);
    EXPECT_EQ(reel.ceilingDbtp, -1.0);
    EXPECT_EQ(reel.tiltTargetDb, -13.0);
    EXPECT_EQ(reel.stagingLufs, -14.0);

    // A default-constructed core carries the studio profile.
    EXPECT_STREQ(AnalyzerCore{}.profile.name, "studio");
}

namespace velmora::analyzer
{
// Lets gtest print a Profile parameter by its name, not as raw bytes.
void PrintTo(const Profile& profile, std::ostream* os)
{
    *os << profile.name;
}
} // namespace velmora::analyzer

class EmptyReadout : public ::testing::TestWithParam<Profile>
{
};

// Three states must all read empty: a core never prepared, a prepared one, and one reset after
// audio was fed. reset() must also leave the profile as it was.
TEST_P(EmptyReadout, BeforeAnythingIsMeasured)
{
    const Profile profile = GetParam();

    AnalyzerCore constructed;
    constructed.profile = profile;
    expectEmpty(constructed.readout(), profile);

    auto prepared = preparedCore();
    prepared.profile = profile;
    expectEmpty(prepared.readout(), profile);

    // 1 kHz on the left and 50 Hz on the right for 30000 frames. This fills peaks, loudness and
    // spectrum before the reset.
    feed(prepared, sine(1000.0, 1.2, 48000.0, 30000), sine(50.0, 0.9, 48000.0, 30000));
    prepared.reset();
    expectEmpty(prepared.readout(), profile);
    EXPECT_STREQ(prepared.profile.name, profile.name); // reset keeps the profile
}

// The name generator turns the parameter names into test names, "studio" and "reel".
INSTANTIATE_TEST_SUITE_P(Profiles, EmptyReadout, ::testing::Values(profileStudio(), profileReel()),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Studio staging is -16 - (-100) = 84, and gain to target is -9.5 - (-100) = 90.5.
TEST(Readout, StudioEmptyTargetsAreMeasuredFromMinus100)
{
    const auto r = AnalyzerCore{}.readout();
    EXPECT_EQ(r.stagingDb, 84.0);
    EXPECT_EQ(r.gainToTargetDb, 90.5);
    EXPECT_EQ(r.ceilingDbtp, -1.5);
}

TEST(Readout, DigitalSilenceReadsTheFloorValues)
{
    auto core = preparedCore();
    feedSilence(core, 48000);
    const auto r = core.readout();

    // -300.691 is lufs() of a zero mean square. The peaks sit at -600, and crest reads their -300
    // dB difference.
    EXPECT_NEAR(r.shortTermLufs, -300.691, 1e-9);
    EXPECT_NEAR(r.truePeakShortDbtp, -600.0, 1e-9);
    EXPECT_NEAR(r.truePeakMaxDbtp, -600.0, 1e-9);
    EXPECT_NEAR(r.samplePeakMaxDbfs, -600.0, 1e-9);
    EXPECT_NEAR(r.crestDb, -300.0, 1e-9);
    EXPECT_EQ(r.monoLossDb, 0.0);
    EXPECT_FALSE(r.integratedValid); // every gating block lies below -70
    EXPECT_EQ(r.integratedLufs, -100.0);
    EXPECT_FALSE(r.signalPresent);
    EXPECT_FALSE(r.alreadyDense); // crest is below 9, but nothing is playing
    EXPECT_FALSE(r.monoFragile);
    EXPECT_NEAR(r.gainToTargetDb, -9.5 + 300.691, 1e-9); // falls back to short-term loudness
}

TEST(Readout, ShortTermLoudnessOfOneBlock)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    probe.blockSumK() = 0.02 * probe.blockSamples(); // K-weighted mean square 0.01 per channel
    probe.pushHop();

    const auto r = core.readout();
    EXPECT_NEAR(r.shortTermLufs, -17.681, 1e-3);
    EXPECT_FALSE(r.integratedValid);
    EXPECT_TRUE(r.signalPresent);
    EXPECT_NEAR(r.gainToTargetDb, -9.5 - r.shortTermLufs, 1e-12);
}

// 50 blocks at mean square 0.01 (-20.691 LUFS) all pass the absolute and relative gates, so
// integrated equals that block level.
TEST(Gating, SteadyMaterialPassesBothGates)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    probe.appendHistory(0.01, 50);

    const auto r = core.readout();
    EXPECT_TRUE(r.integratedValid);
    EXPECT_NEAR(r.integratedLufs, lufs(0.01), 1e-9);
}

// 20 blocks at -75, one at zero and one pushed block at -80 all lie at or below -70. Integrated
// stays at -100, and the gain target falls back on short-term loudness.
TEST(Gating, BlocksAtOrBelowMinus70LeaveIntegratedInvalid)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    probe.appendHistory(meanSquareFor(-75.0), 20);
    probe.appendHistory(0.0);
    probe.blockSumK() = 2.0 * meanSquareFor(-80.0) * probe.blockSamples();
    probe.pushHop();

    const auto r = core.readout();
    EXPECT_FALSE(r.integratedValid);
    EXPECT_EQ(r.integratedLufs, -100.0);
    EXPECT_NEAR(r.gainToTargetDb, -9.5 - r.shortTermLufs, 1e-12);
}

TEST(Gating, QuietPassagesBelowTheRelativeGateAreExcluded)
{
    // 10 s at -10 LUFS, then 10 s at -40: the relative gate lands near -23.
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};
    // The mean energy of all 200 blocks is about 0.0587, which is about -13 LUFS, so the gate 10
    // LU lower sits near -23. The -40 blocks drop out, integrated is -10, and the gain is -9.5 -
    // (-10) = 0.5.
    probe.appendHistory(meanSquareFor(-10.0), 100);
    probe.appendHistory(meanSquareFor(-40.0), 100);

    const auto r = core.readout();
    EXPECT_TRUE(r.integratedValid);
    EXPECT_NEAR(r.integratedLufs, -10.0, 1e-9);
    EXPECT_NEAR(r.gainToTargetDb, 0.5, 1e-9); // targets follow the integrated value once valid
}

// A true peak of exactly 1.0 reads 0 dBTP and is not pre-clipped. 1.0001 is about +0.0009 dBTP and
// must count.
TEST(Peaks, TruePeakExactlyAtFullScaleIsNotPreClipped)
{
    auto core = preparedCore();
    AnalyzerCoreProbe probe{core};

    probe.truePeakMax() = 1.0;
    EXPECT_EQ(core.readout().truePeakMaxDbtp, 0.0);
    EXPECT_FALSE(core.readout().preClipped);

    probe.truePeakMax() = 1.0001;
    EXPECT_TRUE(core.readout().preClipped);
}

struct EndingCase
{
    const char* name;
    int overshootFrames; // at the end of 10 s of a -9.5 dBFS sine
};

std::ostream& operator<<(std::ostream& os, const EndingCase& c)
{
    return os << c.name;
}

class PeaksAtTheEnd : public ::testing::TestWithParam<EndingCase>
{
};

// A file whose last moments overshoot: the readout after finish() must hold every sample's peak
// and clip, and the true peak of the file as played with silence after it, which is exactly what
// the same file padded with a second of silence reads. Before, the open 100 ms block's peaks and
// the interpolator's last 23 points were missing, and the file read -9.5 dBTP.
TEST_P(PeaksAtTheEnd, CountInTheFinalReadout)
{
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    // 480000 frames is 10 s at 48 kHz. loud is a +0.5 dBFS sine of the same length, used only for
    // the frames copied into the tail.
    auto file = sine(997.0, dbToGain(-9.5), rate, 480000);
    const auto loud = sine(997.0, dbToGain(0.5), rate, file.size(), 0.3);
    double samplePeak = 0.0;
    std::int64_t clips = 0;
    // Overwrites the last overshootFrames frames, for example 2400 frames for 50 ms.
    for (size_t n = file.size() - size_t(c.overshootFrames); n < file.size(); ++n)
        file[n] = loud[n];
    file.back() = -dbToGain(0.5); // the last sample itself reaches +0.5 dBFS in every case
    // Works out the expected sample peak and clip count straight from the samples, with |x| ≥ 1 as
    // a clip. Both channels carry the same file, and one count per frame is expected.
    for (const double x : file)
    {
        samplePeak = std::max(samplePeak, std::abs(x));
        clips += std::abs(x) >= 1.0 ? 1 : 0;
    }

    auto core = preparedCore(rate);
    // Feeds the file in 1000-frame buffers.
    feed(core, file, file, 1000);
    // Before finish(), the sample peak and clips must already be complete. The true peak must be
    // at least the sample peak.
    const auto between = core.readout(); // the interpolator still waits for later samples
    EXPECT_DOUBLE_EQ(between.samplePeakMaxDbfs, 20.0 * std::log10(samplePeak));
    EXPECT_GE(between.truePeakMaxDbtp, between.samplePeakMaxDbfs);
    EXPECT_EQ(AnalyzerCoreProbe{core}.clipCount(), clips);
    EXPECT_EQ(between.clipCount, clips);

    // finish() flushes the tail. The readout must then match a second core fed the same file
    // followed by 48000 zero frames.
    core.finish();
    const auto r = core.readout();

    auto padded = preparedCore(rate);
    auto withSilence = file;
    withSilence.resize(file.size() + size_t(rate), 0.0);
    feed(padded, withSilence, withSilence, 1000);
    const auto reference = padded.readout();

    EXPECT_DOUBLE_EQ(r.samplePeakMaxDbfs, 20.0 * std::log10(samplePeak));
    EXPECT_DOUBLE_EQ(r.truePeakMaxDbtp, reference.truePeakMaxDbtp);
    // The last sample is -dbToGain(0.5), so the true peak is at least +0.5 dBTP, less a rounding
    // margin.
    EXPECT_GE(r.truePeakMaxDbtp, 0.5 - 1e-9);
    EXPECT_EQ(r.clipCount, reference.clipCount);
    EXPECT_TRUE(r.preClipped);

    // The flush leaves the interpolator's input as it was: the session can go on.
    const auto more = sine(997.0, dbToGain(-9.5), rate, 4800);
    feed(core, more, more, 1000);
    EXPECT_DOUBLE_EQ(core.readout().truePeakMaxDbtp, r.truePeakMaxDbtp);
}

// Tails of 2400, 240, 12 and 1 frames.
INSTANTIATE_TEST_SUITE_P(Overshoots, PeaksAtTheEnd,
                         ::testing::Values(EndingCase{"Last50ms", 2400}, EndingCase{"Last5ms", 240},
                                           EndingCase{"LastDozenSamples", 12}, EndingCase{"LastSample", 1}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A readout in the middle of a 100 ms block (the plug-in's display between blocks) already
// holds the peak and the clip of a sample just measured, and changes nothing of the running state.
TEST(PeaksAtTheEnd, ReadoutBetweenBlocksHoldsTheLatestSample)
{
    // Both cores get the same input, but only core is read in the middle of a block. The final
    // comparison shows that reading changed nothing.
    auto core = preparedCore();
    auto reference = preparedCore();
    // 49000 frames is not a multiple of 4800 (100 ms at 48 kHz), so the spike lands inside an open
    // block.
    const auto quiet = sine(997.0, dbToGain(-20.0), 48000.0, 48000 + 1000);
    feedBoth(core, quiet);
    feedBoth(reference, quiet);

    const double spike[1] = {1.25};
    core.process(spike, spike, 1);
    reference.process(spike, spike, 1);
    const auto r = core.readout();
    EXPECT_DOUBLE_EQ(r.samplePeakMaxDbfs, 20.0 * std::log10(1.25));
    // The samples after the spike have not arrived yet, so the true peak reads the spike's sample
    // value.
    EXPECT_DOUBLE_EQ(r.truePeakMaxDbtp, r.samplePeakMaxDbfs);
    EXPECT_EQ(r.clipCount, 1);
    EXPECT_TRUE(r.preClipped);

    feedBoth(core, quiet);
    feedBoth(reference, quiet);
    expectSameReadout(core.readout(), reference.readout());
}

namespace
{
// A prepared engine whose long-term spectrum holds exactly the given bin powers.
struct SpectrumFixture
{
    // At 40960 Hz the band edges 20, 60, 150, 400, 2000, 6000 and 16000 Hz are all multiples of 5,
    // so each edge is one exact bin.
    AnalyzerCore core = preparedCore(40960.0); // 5 Hz per bin: every band edge falls on a bin

    // specFrames is set to 2 so the spectrum counts as valid. Each power is written to bin
    // frequency/5, so 1000 Hz goes to bin 200.
    explicit SpectrumFixture(std::initializer_list<std::pair<double, double>> binPowers)
    {
        AnalyzerCoreProbe probe{core};
        probe.specFrames() = 2;
        for (const auto& [frequency, power] : binPowers)
            probe.specSum()[size_t(frequency / 5.0)] = power;
    }
};
} // namespace

struct EdgeCase
{
    double frequency;
    int band; // -1: counted in the total but in no band; -2: outside the total
};

std::ostream& operator<<(std::ostream& os, const EdgeCase& c)
{
    return os << c.frequency << " Hz";
}

class BandEdges : public ::testing::TestWithParam<EdgeCase>
{
};

// With a single bin of power 1, its band's share is 1.0 and every other share is 0. Outside the
// bands, all six read 0.
TEST_P(BandEdges, EachBandIncludesItsLowerEdgeOnly)
{
    SpectrumFixture fixture{{GetParam().frequency, 1.0}};
    const auto r = fixture.core.readout();

    ASSERT_TRUE(r.spectrumValid);
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(r.bandShares[size_t(b)], b == GetParam().band ? 1.0 : 0.0) << "band " << b;
}

// Each edge frequency falls in the band above it, and the bin 5 Hz below falls in the band
// beneath. 16000 Hz counts in the total but in no band. 15 Hz and 16005 Hz are outside the total.
INSTANTIATE_TEST_SUITE_P(Edges, BandEdges,
                         ::testing::Values(EdgeCase{15.0, -2}, EdgeCase{20.0, 0}, EdgeCase{55.0, 0},
                                           EdgeCase{60.0, 1}, EdgeCase{145.0, 1}, EdgeCase{150.0, 2},
                                           EdgeCase{395.0, 2}, EdgeCase{400.0, 3}, EdgeCase{1995.0, 3},
                                           EdgeCase{2000.0, 4}, EdgeCase{5995.0, 4}, EdgeCase{6000.0, 5},
                                           EdgeCase{15995.0, 5}, EdgeCase{16000.0, -1},
                                           EdgeCase{16005.0, -2}));

TEST(BandShares, BinAt16kHzDilutesTheShares)
{
    SpectrumFixture fixture{{1000.0, 3.0}, {16000.0, 1.0}};
    // The 16 kHz bin adds to the total only, so band 3 holds 3 / (3 + 1) = 0.75.
    EXPECT_DOUBLE_EQ(fixture.core.readout().bandShares[3], 0.75);
}

TEST(BandShares, ExactSubThresholdsFallToTheMilderCase)
{
    // 40 Hz is in band 0, so the sub share is 2 / (2 + 3) = 0.4. That is exactly the level 2
    // threshold, so the milder level 1 and trim -2.5 apply.
    SpectrumFixture atLeaning{{40.0, 2.0}, {3000.0, 3.0}}; // share exactly 0.4
    auto r = atLeaning.core.readout();
    EXPECT_EQ(r.subShare, 0.4);
    EXPECT_EQ(r.subLevel, 1);
    EXPECT_EQ(r.subTrimDb, -2.5);

    // 3 / (3 + 17) = 0.15 sits exactly on the lowest threshold, so the level is 0 and there is no
    // trim.
    SpectrumFixture atNone{{40.0, 3.0}, {3000.0, 17.0}}; // share exactly 0.15
    r = atNone.core.readout();
    EXPECT_EQ(r.subShare, 0.15);
    EXPECT_EQ(r.subLevel, 0);
    EXPECT_EQ(r.subTrimDb, 0.0);
}

TEST(BandShares, ValidSpectrumWithNothingInRangeHasZeroShares)
{
    // Both bins lie outside the total, so it is zero. The spectrum still reads valid with every
    // share at 0.
    SpectrumFixture fixture{{10.0, 5.0}, {18000.0, 5.0}};
    const auto r = fixture.core.readout();
    EXPECT_TRUE(r.spectrumValid);
    for (const double share : r.bandShares)
        EXPECT_EQ(share, 0.0);
}

TEST(Tilt, IsTheHighMeanLevelMinusTheLowMeanLevel)
{
    AnalyzerCore core = preparedCore(40960.0);
    AnalyzerCoreProbe probe{core};
    probe.specFrames() = 2;
    for (size_t k = 0; k < probe.specSum().size(); ++k)
    {
        const double f = 5.0 * double(k);
        // High bins (2000 to 12000 Hz) are at 1e-3, which is -30 dB. Low bins (100 to 500 Hz) are
        // at 1, which is 0 dB. Everything else is set to 7 to show it is left out. Tilt is -30 - 0
        // = -30.
        probe.specSum()[k] = f >= 2000.0 && f <= 12000.0 ? 1e-3 : (f >= 100.0 && f <= 500.0 ? 1.0 : 7.0);
    }

    const auto r = core.readout();
    EXPECT_NEAR(r.tiltDb, -30.0, 1e-9);
    // The delta is target minus tilt, -15 - (-30) = 15, limited to 6.
    EXPECT_EQ(r.tiltDeltaDb, 6.0); // studio wants -15: 15 dB short, limited to 6
}

namespace
{
// A readout loud enough for signal, with a crest of 12 and peaks at -3. The dense and pre-clipped
// verdicts stay off unless a test changes a field.
Readout measured(double shortTermLufs = -20.0)
{
    Readout r;
    r.shortTermLufs = shortTermLufs;
    r.truePeakMaxDbtp = -3.0;
    r.samplePeakMaxDbfs = -3.0;
    r.crestDb = 12.0;
    return r;
}
} // namespace

struct SubCase
{
    double subShare;
    int subLevel;
    double subTrimDb;
};

std::ostream& operator<<(std::ostream& os, const SubCase& c)
{
    return os << "subShare " << c.subShare;
}

class SubRules : public ::testing::TestWithParam<SubCase>
{
};

TEST_P(SubRules, ThresholdsAreStrict)
{
    auto r = measured();
    r.subShare = GetParam().subShare;
    // The third argument says a block was measured, which signalPresent requires.
    applyVerdicts(r, profileStudio(), true);
    EXPECT_EQ(r.subLevel, GetParam().subLevel);
    EXPECT_EQ(r.subTrimDb, GetParam().subTrimDb);
}

// Level goes up after 0.15 and after 0.4. The trim steps after 0.15, 0.25 and 0.5, through 0,
// -1.5, -2.5 and -4.0. Each exact threshold value stays on the milder side.
INSTANTIATE_TEST_SUITE_P(Shares, SubRules,
                         ::testing::Values(SubCase{0.0, 0, 0.0}, SubCase{0.15, 0, 0.0},
                                           SubCase{0.1501, 1, -1.5}, SubCase{0.25, 1, -1.5},
                                           SubCase{0.2501, 1, -2.5}, SubCase{0.4, 1, -2.5},
                                           SubCase{0.4001, 2, -2.5}, SubCase{0.5, 2, -2.5},
                                           SubCase{0.5001, 2, -4.0}));

struct MonoCase
{
    double monoLossDb;
    double widthFactor;
    bool monoFragile;
};

std::ostream& operator<<(std::ostream& os, const MonoCase& c)
{
    return os << "monoLossDb " << c.monoLossDb;
}

class MonoRules : public ::testing::TestWithParam<MonoCase>
{
};

TEST_P(MonoRules, ThresholdsAreStrict)
{
    auto r = measured();
    r.monoLossDb = GetParam().monoLossDb;
    applyVerdicts(r, profileStudio(), true);
    EXPECT_EQ(r.widthFactor, GetParam().widthFactor);
    EXPECT_EQ(r.monoFragile, GetParam().monoFragile);
}

// Loss up to 2 keeps width 1.0. Above 2 and up to 4 gives 0.75 and mono-fragile. Above 4 gives
// 0.6.
INSTANTIATE_TEST_SUITE_P(Losses, MonoRules,
                         ::testing::Values(MonoCase{0.0, 1.0, false}, MonoCase{2.0, 1.0, false},
                                           MonoCase{2.5, 0.75, true}, MonoCase{4.0, 0.75, true},
                                           MonoCase{4.5, 0.6, true}));

TEST(Verdicts, NeedASignalToBeDenseOrMonoFragile)
{
    // Signal needs short-term strictly above -70 and a measured block. Density (crest 5) and mono
    // fragility (loss 3) are flagged only with signal. Width follows the loss either way.
    for (const auto& [shortTerm, blockMeasured, present] :
         {std::tuple{-69.99, true, true}, std::tuple{-70.0, true, false}, std::tuple{-20.0, false, false}})
    {
        auto r = measured(shortTerm);
        r.crestDb = 5.0;
        r.monoLossDb = 3.0;
        applyVerdicts(r, profileStudio(), blockMeasured);
        EXPECT_EQ(r.signalPresent, present) << shortTerm;
        EXPECT_EQ(r.alreadyDense, present) << shortTerm;
        EXPECT_EQ(r.monoFragile, present) << shortTerm;
        EXPECT_EQ(r.widthFactor, 0.75) << shortTerm; // width follows the loss regardless
    }
}

TEST(Verdicts, DenseBelowNineDbCrest)
{
    // Dense needs a crest strictly below 9 dB.
    for (const auto& [crest, dense] : {std::pair{8.99, true}, std::pair{9.0, false}, std::pair{9.5, false}})
    {
        auto r = measured();
        r.crestDb = crest;
        applyVerdicts(r, profileStudio(), true);
        EXPECT_EQ(r.alreadyDense, dense) << crest;
    }
}

TEST(Verdicts, PreClippedAboveZeroDbtp)
{
    // Pre-clipped needs a true peak strictly above 0 dBTP.
    for (const auto& [peak, clipped] : {std::pair{0.0, false}, std::pair{0.01, true}, std::pair{-0.5, false}})
    {
        auto r = measured();
        r.truePeakMaxDbtp = peak;
        applyVerdicts(r, profileReel(), true);
        EXPECT_EQ(r.preClipped, clipped) << peak;
    }
}

TEST(Targets, TiltDeltaIsLimitedToZeroToSix)
{
    // Studio tilt target is -15 dB.
    for (const auto& [tilt, delta] : {std::pair{-23.0, 6.0}, std::pair{-21.0, 6.0}, std::pair{-17.0, 2.0},
                                      std::pair{-15.0, 0.0}, std::pair{-10.0, 0.0}})
    {
        auto r = measured();
        r.tiltDb = tilt;
        applyVerdicts(r, profileStudio(), true);
        EXPECT_EQ(r.tiltDeltaDb, delta) << tilt;
    }
}

TEST(Targets, FollowTheProfileAndTheBestLoudness)
{
    auto r = measured(-20.0);
    applyVerdicts(r, profileReel(), true);
    EXPECT_EQ(r.stagingDb, 6.0);       // -14 - (-20)
    EXPECT_EQ(r.gainToTargetDb, 11.5); // -8.5 - (-20)
    EXPECT_EQ(r.ceilingDbtp, -1.0);

    // Once integratedValid is set, the targets use -12 in place of short-term: staging -16 + 12 =
    // -4 and gain -9.5 + 12 = 2.5. The ceiling comes from the profile.
    r.integratedValid = true;
    r.integratedLufs = -12.0;
    applyVerdicts(r, profileStudio(), true);
    EXPECT_EQ(r.stagingDb, -4.0);
    EXPECT_EQ(r.gainToTargetDb, 2.5);
    EXPECT_EQ(r.ceilingDbtp, -1.5);
}
