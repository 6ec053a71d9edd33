#include "EngineTestSupport.h"

using velmora::analyzer::AnalyzerCore;
using namespace velmora::test;

namespace
{
constexpr double fs = 48000.0;

// Appends a 1 kHz sine of the given peak level, continuing the phase of what is already there.
void appendTone(std::vector<double>& signal, double peakDbfs, double seconds, double sampleRate = fs)
{
    const double amplitude = dbToGain(peakDbfs);
    const size_t start = signal.size();
    const size_t length = size_t(seconds * sampleRate);
    for (size_t n = start; n < start + length; ++n)
        signal.push_back(amplitude * std::sin(2.0 * pi * 1000.0 * double(n) / sampleRate));
}

struct LevelCase
{
    double peakDbfs;
    double sampleRate;
};

std::ostream& operator<<(std::ostream& os, const LevelCase& c)
{
    return os << c.peakDbfs << " dBFS at " << c.sampleRate << " Hz";
}

class SteadyTone : public ::testing::TestWithParam<LevelCase>
{
};
} // namespace

// A stereo 1 kHz sine reads its peak level in LUFS: the K-weighting's +0.691 dB at 1 kHz and the
// -0.691 offset cancel, and two channels of mean square a^2/2 sum to a^2.
TEST_P(SteadyTone, StereoSineReadsItsPeakLevel)
{
    const auto& c = GetParam();
    AnalyzerCore core;
    core.prepare(c.sampleRate);
    std::vector<double> signal;
    appendTone(signal, c.peakDbfs, 20.0, c.sampleRate);
    feedBoth(core, signal);

    const auto r = core.readout();
    ASSERT_TRUE(r.integratedValid);
    EXPECT_NEAR(r.integratedLufs, c.peakDbfs, 0.1);
    EXPECT_NEAR(r.shortTermLufs, c.peakDbfs, 0.1);
    EXPECT_NEAR(r.samplePeakMaxDbfs, c.peakDbfs, 0.01);
    EXPECT_NEAR(r.crestDb, 3.01, 0.02); // sine: peak over RMS is sqrt 2
    EXPECT_NEAR(r.monoLossDb, 0.0, 1e-9);
    EXPECT_TRUE(r.signalPresent);
}

INSTANTIATE_TEST_SUITE_P(Levels, SteadyTone,
                         ::testing::Values(LevelCase{-23.0, fs}, LevelCase{-33.0, fs},
                                           LevelCase{-23.0, 44100.0}, LevelCase{-18.0, 96000.0}));

TEST(KnownAnswers, QuietLeadInAndTailAreGatedOut)
{
    AnalyzerCore core;
    core.prepare(fs);
    std::vector<double> signal;
    appendTone(signal, -36.0, 10.0);
    appendTone(signal, -23.0, 60.0);
    appendTone(signal, -36.0, 10.0);
    feedBoth(core, signal);

    const auto r = core.readout();
    ASSERT_TRUE(r.integratedValid);
    EXPECT_NEAR(r.integratedLufs, -23.0, 0.1);
    EXPECT_NEAR(r.shortTermLufs, -36.0, 0.1);
}

TEST(KnownAnswers, LoudThenVeryQuietStaysAtTheLoudLevel)
{
    AnalyzerCore core;
    core.prepare(fs);
    std::vector<double> signal;
    appendTone(signal, -10.0, 10.0);
    appendTone(signal, -40.0, 10.0);
    feedBoth(core, signal);

    // The three gating blocks that straddle the change are still mostly loud and pass both gates;
    // they pull the mean about 0.07 dB down, on top of the 0.04 dB of the tone itself.
    EXPECT_NEAR(core.readout().integratedLufs, -10.0, 0.15);
}

class QuarterRateTruePeak : public ::testing::TestWithParam<double>
{
};

// Half-scale sine at fs/4: -6.02 dB peak, and the interpolation reads it within +0.2/-0.4 dB
// whether the samples hit the crests or straddle them.
TEST_P(QuarterRateTruePeak, ReadsMinusSixDbtp)
{
    AnalyzerCore core;
    core.prepare(fs);
    feedBoth(core, sine(fs / 4.0, 0.5, fs, 48000, GetParam() * pi / 180.0));

    const double truePeak = core.readout().truePeakMaxDbtp;
    EXPECT_LE(truePeak, -6.0 + 0.2);
    EXPECT_GE(truePeak, -6.0 - 0.4);
}

INSTANTIATE_TEST_SUITE_P(StartPhases, QuarterRateTruePeak, ::testing::Values(0.0, 45.0));

struct CrestSineCase
{
    double loudDbfs;  // the first second
    double quietDbfs; // the four seconds after it, which fill the 3-second window
    double sampleRate;
};

std::ostream& operator<<(std::ostream& os, const CrestSineCase& c)
{
    return os << c.loudDbfs << " then " << c.quietDbfs << " dBFS at " << c.sampleRate << " Hz";
}

class TruePeakAgainstSamplePeak : public ::testing::TestWithParam<CrestSineCase>
{
};

// A quarter-rate sine sampled on its crests: every interpolated point lies 1/8 sample or more from a
// crest and reads 0.17 dB below it, but the samples are the crests. The true peak of the session and
// of the last 3 s must each be at least the sample peak of the same span, and on this signal they
// are exactly the sample peak. (The sine fades in over half a second: an abrupt start would ring in
// the interpolator and read high.)
TEST_P(TruePeakAgainstSamplePeak, NeverReadsBelowIt)
{
    const auto& c = GetParam();
    const auto crests = [&c](double dbfs, double seconds) {
        return sine(c.sampleRate / 4.0, dbToGain(dbfs), c.sampleRate, size_t(seconds * c.sampleRate),
                    pi / 2.0);
    };

    auto loud = crests(c.loudDbfs, 4.0);
    const size_t fade = size_t(0.5 * c.sampleRate);
    for (size_t n = 0; n < fade; ++n)
        loud[n] *= 0.5 - 0.5 * std::cos(pi * double(n) / double(fade));

    AnalyzerCore core;
    core.prepare(c.sampleRate);
    feedBoth(core, loud);
    auto r = core.readout();
    EXPECT_NEAR(r.samplePeakMaxDbfs, c.loudDbfs, 1e-9);
    EXPECT_NEAR(r.truePeakMaxDbtp, c.loudDbfs, 1e-9);
    EXPECT_NEAR(r.truePeakShortDbtp, c.loudDbfs, 1e-9);

    // Four quieter seconds: the 3-second window holds only their crests. (The step between the two
    // levels rings, so the session's true peak may now exceed its sample peak.)
    feedBoth(core, crests(c.quietDbfs, 4.0));
    r = core.readout();
    EXPECT_GE(r.truePeakMaxDbtp, r.samplePeakMaxDbfs);
    EXPECT_NEAR(r.truePeakShortDbtp, c.quietDbfs, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Levels, TruePeakAgainstSamplePeak,
                         ::testing::Values(CrestSineCase{-6.0, -12.0, fs}, CrestSineCase{0.0, -20.0, fs},
                                           CrestSineCase{-6.0, -9.0, 44100.0},
                                           CrestSineCase{-1.0, -3.0, 96000.0}));
