// The engine's numbers must not depend on the machine: every vector version of the hot loops gives
// the same bits, and the designed coefficients do not come from the C library's per-processor
// sine and tangent.
#include "EngineTestSupport.h"

#include "analyzer/Logarithm.h"
#include "analyzer/TruePeakMeter.h"
#include "analyzer/Trigonometry.h"
#include "analyzer/VectorClones.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using namespace velmora::analyzer;
using velmora::test::pi;

namespace
{
std::uint64_t bitsOf(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

std::vector<std::uint64_t> bitsOf(const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits;
    for (const double v : values)
        bits.push_back(bitsOf(v));
    return bits;
}

// Everything the engine measures from one stereo signal, as bits: the readout, the gating history,
// the spectrum sums, the running sums of the open block, and the true peak frame by frame.
struct Measured
{
    std::vector<std::uint64_t> values;

    static Measured of(const std::vector<float>& left, const std::vector<float>& right, int bufferSize)
    {
        AnalyzerCore core;
        core.prepare(44100.0);
        velmora::test::feed(core, left, right, bufferSize);
        AnalyzerCoreProbe probe{core};
        const Readout r = core.readout();

        std::vector<double> all{r.integratedLufs,
                                r.shortTermLufs,
                                r.truePeakMaxDbtp,
                                r.truePeakShortDbtp,
                                r.samplePeakMaxDbfs,
                                r.crestDb,
                                r.tiltDb,
                                r.monoLossDb,
                                probe.blockSumK(),
                                probe.blockSumMono(),
                                probe.blockSumRaw(),
                                probe.blockTruePeak(),
                                probe.truePeakMax()};
        all.insert(all.end(), r.bandShares.begin(), r.bandShares.end());
        for (const auto& part : {probe.history(), probe.specSum()})
            all.insert(all.end(), part.begin(), part.end());

        TruePeakMeter meter;
        meter.prepare(bufferSize);
        std::vector<double> framePeaks(static_cast<size_t>(bufferSize));
        for (size_t start = 0; start < left.size(); start += size_t(bufferSize))
        {
            const int frames = int(std::min(size_t(bufferSize), left.size() - start));
            std::copy_n(left.begin() + std::ptrdiff_t(start), frames, meter.leftInput());
            std::copy_n(right.begin() + std::ptrdiff_t(start), frames, meter.rightInput());
            meter.interpolate(frames, framePeaks.data());
            all.insert(all.end(), framePeaks.begin(), framePeaks.begin() + frames);
        }
        return {bitsOf(all)};
    }
};

struct Signal
{
    const char* name;
    std::vector<float> left, right;
    int bufferSize;
};

std::vector<Signal> signals()
{
    std::mt19937 random(20);
    std::normal_distribution<float> noise(0.0f, 0.25f);
    const size_t length = 3 * 44100;
    Signal music{"noise and tones", {}, {}, 512}, extremes{"huge, tiny and non-finite samples", {}, {}, 37};
    for (size_t n = 0; n < length; ++n)
    {
        music.left.push_back(noise(random) + float(0.5 * std::sin(0.031 * double(n))));
        music.right.push_back(0.7f * noise(random) - float(0.2 * std::sin(0.4 * double(n))));
        const float special[] = {
            1e30f, -1e-38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
            1.0f,  -1.0f};
        extremes.left.push_back(n % 97 == 0 ? special[(n / 97) % 6] : noise(random));
        extremes.right.push_back(n % 89 == 0 ? special[(n / 89) % 6] : noise(random));
    }
    return {music, extremes};
}

// Runs each test at a chosen vector level and puts the machine's own choice back afterwards.
class VectorVersions : public ::testing::TestWithParam<VectorLevel>
{
protected:
    void TearDown() override { forceVectorLevel(before); }

    VectorLevel before = vectorLevel();
};
} // namespace

TEST_P(VectorVersions, GiveTheBaselineBitsForEverySignal)
{
    const VectorLevel level = GetParam();
    if (!vectorLevelSupported(level))
        GTEST_SKIP() << "this processor has no " << vectorLevelName(level)
                     << ": that version is not run here";

    for (const auto& s : signals())
    {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(forceVectorLevel(VectorLevel::baseline));
        const Measured baseline = Measured::of(s.left, s.right, s.bufferSize);
        ASSERT_TRUE(forceVectorLevel(level));
        ASSERT_EQ(vectorLevel(), level);
        const Measured wider = Measured::of(s.left, s.right, s.bufferSize);
        ASSERT_EQ(wider.values.size(), baseline.values.size());
        for (size_t i = 0; i < baseline.values.size(); ++i)
            ASSERT_EQ(wider.values[i], baseline.values[i]) << vectorLevelName(level) << ", value " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, VectorVersions, ::testing::Values(VectorLevel::avx2, VectorLevel::avx512),
                         [](const auto& param) { return std::string(vectorLevelName(param.param)); });

// The test command runs the exact-reference suites once per level named in VELMORA_VECTOR_LEVEL;
// this makes sure the named version is the one that ran.
TEST(VectorVersions, TheNamedLevelIsTheOneRunning)
{
    const char* named = std::getenv("VELMORA_VECTOR_LEVEL");
    if (named == nullptr)
        GTEST_SKIP() << "VELMORA_VECTOR_LEVEL is not set";
    for (const auto level : {VectorLevel::baseline, VectorLevel::avx2, VectorLevel::avx512})
        if (std::strcmp(named, vectorLevelName(level)) == 0)
        {
            if (!vectorLevelSupported(level))
                GTEST_SKIP() << "this processor has no " << named << ": the widest version ran instead";
            EXPECT_EQ(vectorLevel(), level);
            return;
        }
    ADD_FAILURE() << "unknown vector level " << named;
}

// Values whose correctly rounded doubles are known exactly.
TEST(PortableTrigonometry, ExactAtKnownAngles)
{
    struct Case
    {
        double value, expected;
    } cases[] = {
        {sinOfTurns(1, 4), 1.0},
        {cosOfTurns(1, 4), 0.0},
        {sinOfTurns(1, 2), 0.0},
        {cosOfTurns(1, 2), -1.0},
        {sinOfTurns(-1, 4), -1.0},
        {cosOfTurns(5, 4), 0.0},
        {cosOfTurns(1, 6), 0.5},
        {sinOfTurns(1, 12), 0.5},
        {sinOfTurns(5, 12), 0.5},
        {cosOfTurns(1, 3), -0.5},
        {sinOfTurns(1, 8), 0x1.6a09e667f3bcdp-1},  // sqrt(2)/2
        {cosOfTurns(1, 12), 0x1.bb67ae8584caap-1}, // sqrt(3)/2
        {sinOfTurns(-3, 8), -0x1.6a09e667f3bcdp-1},
        {tanOfQuotient(0.0, 48000.0), 0.0},
        // Where long double cos() rounds the other way (checked with 200-bit arithmetic).
        {cosOfTurns(1184, 8191), 0x1.3af42db753d35p-1},
        {cosOfTurns(2037, 8191), 0x1.0e34f6c68a6d2p-7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bitsOf(c.value), bitsOf(c.expected)) << c.value << " for " << c.expected;
}

// Against the C library's long double functions (arguments and results carry 11 more bits): the
// windows, twiddles and interpolator angles the engine uses, and the K-weighting tangents over the
// rates it meets. The double functions would not do: their argument alone is rounded.
TEST(PortableTrigonometry, WithinAnUlpOfLongDoubleResults)
{
    const long double turn = 2.0L * 3.141592653589793238462643383279502884L;
    // Within an ulp of the reference, or of a few 1e-19 near a zero of the function, where the
    // reference's own argument error shows.
    const auto close = [](double value, long double reference)
    {
        const double ulp = std::nextafter(std::fabs(value), HUGE_VAL) - std::fabs(value);
        return std::fabs(static_cast<long double>(value) - reference) <= std::max<long double>(ulp, 1e-18L);
    };
    for (std::int64_t n = 1; n < 8191; ++n)
    {
        ASSERT_TRUE(close(cosOfTurns(n, 8191), std::cos(turn * n / 8191.0L))) << n;
        ASSERT_TRUE(close(sinOfTurns(n, 8191), std::sin(turn * n / 8191.0L))) << n;
    }
    for (std::int64_t length = 8; length <= (1 << 20); length *= 2)
    {
        EXPECT_TRUE(close(cosOfTurns(1, length), std::cos(turn / length))) << length;
        EXPECT_TRUE(close(sinOfTurns(-1, length), std::sin(-turn / length))) << length;
    }
    for (double rate = 8000.0; rate <= 768000.0; rate += 50.0)
        for (const double numerator : {5284.078578647624, 119.8061151453059})
            ASSERT_TRUE(
                close(tanOfQuotient(numerator, rate), std::tan(static_cast<long double>(numerator) / rate)))
                << rate;
}

// The K-weighting filters at the two most common rates, bit for bit: the same file must give the
// same numbers on every machine and with every build.
TEST(PortableTrigonometry, KWeightingCoefficientsAtCommonRates)
{
    struct Case
    {
        double rate;
        double shelf[5], highPass[5];
    } cases[] = {
        {48000.0,
         {0x1.88fdf15b33df8p+0, -0x1.5889803022554p+1, 0x1.32c9df0a5fdf9p+0, -0x1.b0cf0c24e59d1p+0,
          0x1.7707b85469636p-1},
         {0x1.fd748fffffff3p-1, -0x1.fd748fffffff3p+0, 0x1.fd748fffffff3p-1, -0x1.fd73bffffffebp+0,
          0x1.faeabfffffff7p-1}},
        {44100.0,
         {0x1.87e535fa6f45cp+0, -0x1.53534ffec5185p+1, 0x1.2b48c43eb373fp+0, -0x1.a9e54d2f41fe3p+0,
          0x1.6cd94ed5b50e4p-1},
         {0x1.fd3b2f9530012p-1, -0x1.fd3b2f9530012p+0, 0x1.fd3b2f9530012p-1, -0x1.fd3a39466f5ap+0,
          0x1.fa784bc7e1508p-1}},
    };
    for (const auto& c : cases)
    {
        AnalyzerCore::KLane lane;
        lane.design(c.rate);
        const auto& s = lane.shelf;
        const auto& h = lane.highPass;
        const double designed[] = {s.b0, s.b1, s.b2, s.a1, s.a2, h.b0, h.b1, h.b2, h.a1, h.a2};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(bitsOf(designed[i]), bitsOf(i < 5 ? c.shelf[i] : c.highPass[i - 5]))
                << c.rate << " Hz, coefficient " << i;
    }
}

// Levels in dB and LUFS come from this logarithm: within an ulp of the long double one over the
// whole range of levels, and exact where the answer is (the -600 dB of silence among them).
TEST(PortableLogarithm, CloseToLongDoubleAndExactAtKnownValues)
{
    std::mt19937_64 random(10);
    std::uniform_real_distribution<double> exponent(-320.0, 300.0);
    for (int i = 0; i < 200000; ++i)
    {
        const double x = std::pow(10.0, exponent(random));
        const long double reference = std::log10(static_cast<long double>(x));
        const double value = portableLog10(x);
        const double ulp = std::nextafter(std::fabs(value), HUGE_VAL) - std::fabs(value);
        ASSERT_LE(std::fabs(static_cast<long double>(value) - reference), ulp) << x;
    }

    EXPECT_EQ(bitsOf(portableLog10(1.0)), bitsOf(0.0));
    EXPECT_EQ(portableLog10(0.0), -HUGE_VAL);
    EXPECT_EQ(portableLog10(HUGE_VAL), HUGE_VAL);
    EXPECT_TRUE(std::isnan(portableLog10(-1.0)));
    EXPECT_TRUE(std::isnan(portableLog10(std::nan(""))));
    for (int power = -300; power <= 300; ++power)
        EXPECT_EQ(portableLog10(std::pow(10.0, power)), double(power)) << power;
}
