// The analyzer's loudness report on signals whose answers follow from the K-weighting's own
// response: momentary and short-term maxima wherever a burst falls, the loudness range of
// two-level sequences, and the inputs that give no value.
#include "LoudnessReport.h"

#include "analyzer/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <cstdint>
#include <vector>

namespace
{
using sondrel::LoudnessMeter;
using velmora::analyzer::AnalyzerCore;

constexpr double pi = 3.14159265358979323846;
constexpr double rate = 48000.0;
constexpr double toneHz = 1000.0;

// Gain of the engine's K-weighting at a frequency, from its coefficients.
double kGain(double frequency, double sampleRate = rate)
{
    AnalyzerCore::KLane lane;
    lane.design(sampleRate);
    const auto z1 = std::polar(1.0, -2.0 * pi * frequency / sampleRate);
    const auto section = [&](const AnalyzerCore::KLane::Section& s)
    { return (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1); };
    return std::abs(section(lane.shelf) * section(lane.highPass));
}

// Peak amplitude of a 1 kHz sine on both channels that reads `lufs` once the filters settle.
double amplitudeFor(double lufs)
{
    return std::sqrt(std::pow(10.0, (lufs + 0.691) / 10.0)) / kGain(toneHz);
}

// Loudness of a steady 1 kHz sine of this peak amplitude on both channels.
double lufsOfTone(double amplitude)
{
    const double g = kGain(toneHz);
    return velmora::analyzer::lufsOf(amplitude * amplitude * g * g);
}

struct Segment
{
    double seconds;
    double amplitude; // peak, 0 for silence
};

std::vector<float> render(const std::vector<Segment>& segments, double sampleRate = rate)
{
    std::vector<float> out;
    for (const auto& s : segments)
    {
        const auto frames = static_cast<size_t>(std::llround(s.seconds * sampleRate));
        for (size_t n = 0; n < frames; ++n)
            out.push_back(
                static_cast<float>(s.amplitude * std::sin(2.0 * pi * toneHz * double(n) / sampleRate)));
    }
    return out;
}

// Feeds the same signal to both channels in host-sized blocks, as the analyzer does.
LoudnessMeter measure(const std::vector<float>& left, const std::vector<float>& right, int block = 512,
                      double sampleRate = rate)
{
    LoudnessMeter meter;
    meter.prepare(sampleRate);
    for (size_t start = 0; start < left.size(); start += size_t(block))
    {
        const int n = static_cast<int>(std::min(size_t(block), left.size() - start));
        meter.process(left.data() + start, right.data() + start, n);
    }
    return meter;
}

LoudnessMeter measure(const std::vector<float>& both, int block = 512, double sampleRate = rate)
{
    return measure(both, both, block, sampleRate);
}
} // namespace

TEST(LoudnessReport, SteadySineReadsItsLevelInBothWindows)
{
    // A window of whole periods holds exactly A²/2 per channel; only the filters' settling at
    // the start differs, and it has decayed long before the last window.
    for (const double rateHz : {44100.0, 48000.0, 96000.0})
    {
        const double a = std::pow(10.0, -23.0 / 20.0);
        const auto signal = render({{6.0, a}}, rateHz);
        const auto report = measure(signal, 512, rateHz).report();
        const double g = kGain(toneHz, rateHz);
        const double expected = velmora::analyzer::lufsOf(a * a * g * g);
        EXPECT_NEAR(report.momentaryMaxLufs, expected, 0.002) << rateHz;
        EXPECT_NEAR(report.shortTermMaxLufs, expected, 0.002) << rateHz;
        EXPECT_NEAR(report.loudnessRangeLu, 0.0, 0.01) << rateHz;
        EXPECT_NEAR(expected, -23.0, 0.1) << "a -23 dBFS 1 kHz sine is about -23 LUFS";
    }
}

TEST(LoudnessReport, MaximaOfBurstsDoNotDependOnWhereTheyStart)
{
    // Bursts start at offsets that fall between 100 ms steps (and between 1 ms steps). A window
    // that covers a 3 s tone exactly exists only at one start; with 1 ms steps the nearest
    // window misses at most 0.5 ms of it, 0.0007 dB. A 100 ms grid could miss 50 ms, 0.07 dB.
    const double a = amplitudeFor(-23.0);
    const double level = lufsOfTone(a);
    struct Case
    {
        double burstSeconds;
        double momentaryDb; // expected maxima relative to the tone's steady level
        double shortTermDb;
    };
    const Case cases[] = {
        {3.0, 0.0, 0.0},
        {0.4, 0.0, 10.0 * std::log10(0.4 / 3.0)},
        {0.2, 10.0 * std::log10(0.2 / 0.4), 10.0 * std::log10(0.2 / 3.0)},
    };
    for (const auto& c : cases)
        for (const double offset : {0.0, 0.0173, 0.0333, 0.05, 0.0731, 0.0999, 1.2345})
        {
            const auto signal = render({{0.5 + offset, 0.0}, {c.burstSeconds, a}, {3.5, 0.0}});
            const auto report = measure(signal, 300).report();
            EXPECT_NEAR(report.momentaryMaxLufs, level + c.momentaryDb, 0.01)
                << c.burstSeconds << " s burst at offset " << offset;
            EXPECT_NEAR(report.shortTermMaxLufs, level + c.shortTermDb, 0.01)
                << c.burstSeconds << " s burst at offset " << offset;
        }
}

TEST(LoudnessReport, LoudnessRangeOfTwoLevelSequences)
{
    // Sequences of the kind EBU Tech 3342 uses: 20 s at one level, then 20 s at another. The
    // 10th percentile lies among the quieter values and the 95th among the louder ones.
    struct Case
    {
        double first, second, range;
    };
    const Case cases[] = {
        {-20.0, -30.0, 10.0}, {-20.0, -15.0, 5.0}, {-40.0, -20.0, 20.0}, {-20.0, -20.0, 0.0}};
    for (const auto& c : cases)
    {
        const auto signal = render({{20.0, amplitudeFor(c.first)}, {20.0, amplitudeFor(c.second)}});
        const auto report = measure(signal).report();
        EXPECT_NEAR(report.loudnessRangeLu, c.range, 0.05) << c.first << " then " << c.second;
        EXPECT_NEAR(report.shortTermMaxLufs, std::max(c.first, c.second), 0.01);
    }
}

TEST(LoudnessReport, LoudnessRangeGatesAndPercentiles)
{
    using velmora::analyzer::lufsOf;
    const auto ms = [](double lufs) { return std::pow(10.0, (lufs + 0.691) / 10.0); };

    // 100 values from -30 to -20.1 LUFS in 0.1 steps: nearest ranks 10 and 94 (rounded from
    // 9.9 and 94.05) give -29.0 and -20.6.
    std::vector<double> ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back(ms(-30.0 + 0.1 * i));
    EXPECT_NEAR(sondrel::loudnessRange(ramp), 8.4, 1e-9);

    // Values below the gates do not count, whatever their number.
    auto gated = ramp;
    gated.insert(gated.end(), 500, ms(-75.0));
    gated.insert(gated.end(), 500, 0.0);
    EXPECT_NEAR(sondrel::loudnessRange(gated), 8.4, 1e-9);

    // The relative gate lies 20 LU below the power mean of what passed the absolute gate: with
    // equal numbers at -20 and at q, the mean is about -23, so -40 stays in and -45 is left out.
    const auto twoLevels = [&](double q)
    {
        std::vector<double> values(100, ms(-20.0));
        values.insert(values.end(), 100, ms(q));
        return sondrel::loudnessRange(values);
    };
    EXPECT_NEAR(twoLevels(-40.0), 20.0, 1e-9);
    EXPECT_NEAR(twoLevels(-45.0), 0.0, 1e-9);

    EXPECT_TRUE(std::isnan(sondrel::loudnessRange({})));
    EXPECT_TRUE(std::isnan(sondrel::loudnessRange({0.0, ms(-71.0)})));
    EXPECT_EQ(sondrel::loudnessRange({ms(-23.0)}), 0.0);
    EXPECT_NEAR(lufsOf(ms(-23.0)), -23.0, 1e-12);
}

TEST(LoudnessReport, SilenceAndShortInputs)
{
    struct Case
    {
        double seconds;
        double amplitude;
        bool momentary, shortTerm, range;
    };
    const Case cases[] = {
        {0.3, 0.1, false, false, false}, // shorter than one momentary window
        {1.0, 0.1, true, false, false},  // a momentary window, no short-term one
        {3.0, 0.1, true, true, true},    // exactly one short-term window
        {5.0, 0.0, true, true, false},   // digital silence: nothing above the gates
        {0.0, 0.0, false, false, false}, // nothing at all
    };
    for (const auto& c : cases)
    {
        const auto report = measure(render({{c.seconds, c.amplitude}})).report();
        EXPECT_EQ(std::isfinite(report.momentaryMaxLufs), c.momentary) << c.seconds << " s";
        EXPECT_EQ(std::isfinite(report.shortTermMaxLufs), c.shortTerm) << c.seconds << " s";
        EXPECT_EQ(std::isfinite(report.loudnessRangeLu), c.range) << c.seconds << " s";
        if (c.amplitude <= 0.0 && c.momentary)
        {
            EXPECT_DOUBLE_EQ(report.momentaryMaxLufs, -300.691) << "silence reads as the engine reads it";
        }
    }
}

TEST(LoudnessReport, WindowsAreExactStepMultiplesAtAnyRate)
{
    for (const double rateHz : {8000.0, 11025.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 44101.0})
    {
        LoudnessMeter meter;
        meter.prepare(rateHz);
        EXPECT_EQ(meter.momentaryFrames(), std::lround(0.4 * rateHz)) << rateHz;
        EXPECT_EQ(meter.shortTermFrames(), std::lround(3.0 * rateHz)) << rateHz;
        EXPECT_LE(meter.stepFrames(), std::max(1.0, rateHz / 1000.0)) << "at least 1000 updates a second";
        EXPECT_LE(meter.curves().secondsPerPoint, 0.1 + 1e-12) << "at least 10 short-term values a second";
    }
}

TEST(LoudnessReport, MonoCountsOnBothChannelsAndNonFiniteSamplesAsZero)
{
    auto signal = render({{4.0, amplitudeFor(-18.0)}});
    auto copy = signal;
    const auto mono = measure(signal).report();         // one pointer for both channels
    const auto stereo = measure(signal, copy).report(); // two identical channels
    EXPECT_DOUBLE_EQ(mono.momentaryMaxLufs, stereo.momentaryMaxLufs);
    EXPECT_DOUBLE_EQ(mono.shortTermMaxLufs, stereo.shortTermMaxLufs);
    EXPECT_DOUBLE_EQ(mono.loudnessRangeLu, stereo.loudnessRangeLu);

    // Left alone carries half the power of both channels: 3.01 dB less.
    std::vector<float> silence(signal.size(), 0.0f);
    EXPECT_NEAR(measure(signal, silence).report().shortTermMaxLufs,
                stereo.shortTermMaxLufs - 10.0 * std::log10(2.0), 1e-9);

    auto damaged = signal;
    damaged[1000] = std::numeric_limits<float>::quiet_NaN();
    damaged[2000] = std::numeric_limits<float>::infinity();
    damaged[3000] = std::numeric_limits<float>::max(); // beyond 1e6: a damaged word, not a level
    damaged[4000] = -2e6f;
    const auto report = measure(damaged).report();
    EXPECT_TRUE(std::isfinite(report.momentaryMaxLufs));
    EXPECT_NEAR(report.momentaryMaxLufs, stereo.momentaryMaxLufs, 0.05);
    EXPECT_NEAR(report.shortTermMaxLufs, stereo.shortTermMaxLufs, 0.01);
}

TEST(LoudnessReport, CurvesFollowTheSignal)
{
    const auto signal = render({{5.0, amplitudeFor(-20.0)}, {5.0, amplitudeFor(-30.0)}});
    const auto meter = measure(signal);
    const auto& c = meter.curves();
    ASSERT_EQ(c.shortTermLufs.size(), 100u);
    EXPECT_TRUE(std::isnan(c.momentaryLufs[2])) << "no 400 ms window before 0.4 s";
    EXPECT_NEAR(c.momentaryLufs[20], -20.0, 0.01);
    EXPECT_NEAR(c.shortTermLufs[45], -20.0, 0.01);
    EXPECT_NEAR(c.momentaryLufs[80], -30.0, 0.01);
    EXPECT_NEAR(c.shortTermLufs[99], -30.0, 0.01);
    EXPECT_NEAR(c.samplePeak[10], amplitudeFor(-20.0), 1e-3);
    EXPECT_NEAR(c.samplePeak[90], amplitudeFor(-30.0), 1e-3);
}

TEST(LoudnessReport, FiltersEachChannelExactlyAsTheEngineDoes)
{
    // One momentary window of different noise on each channel, against the engine's own lanes.
    std::vector<float> left(19200), right(19200);
    std::uint32_t seed = 12345;
    const auto noise = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(double(seed >> 8) / double(1u << 24) - 0.5);
    };
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise();
        right[i] = 0.3f * noise();
    }

    AnalyzerCore::KLane laneL, laneR;
    laneL.design(rate);
    laneR.design(rate);
    double sum = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double kl = laneL.process(left[i]);
        const double kr = laneR.process(right[i]);
        sum += kl * kl + kr * kr;
    }
    const double expected = velmora::analyzer::lufsOf(sum / 19200.0);
    // Only the order of the additions differs.
    EXPECT_NEAR(measure(left, right, 333).report().momentaryMaxLufs, expected, 1e-10);
}

TEST(LoudnessReport, BufferingDoesNotChangeABit)
{
    // Steps of 48 frames split across buffers of every kind of length read exactly as whole ones.
    std::vector<float> left = render({{2.0, amplitudeFor(-30.0)}, {4.0, amplitudeFor(-18.0)}});
    std::vector<float> right(left.size());
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = 0.7f * left[(i * 7919) % left.size()]; // unrelated to the left channel
    const auto whole = measure(left, right, 48 * 1000);
    for (const int block : {1, 47, 48, 300, 512, 4096})
    {
        const auto chunked = measure(left, right, block);
        const auto a = whole.report(), b = chunked.report();
        EXPECT_EQ(a.momentaryMaxLufs, b.momentaryMaxLufs) << block;
        EXPECT_EQ(a.shortTermMaxLufs, b.shortTermMaxLufs) << block;
        EXPECT_EQ(a.loudnessRangeLu, b.loudnessRangeLu) << block;
        EXPECT_EQ(whole.curves().shortTermLufs.size(), chunked.curves().shortTermLufs.size()) << block;
        const auto& x = whole.curves().momentaryLufs;
        const auto& y = chunked.curves().momentaryLufs;
        ASSERT_EQ(x.size(), y.size()) << block;
        EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0) << block; // NaNs too
    }
}
