/*
 * Checks TruePeakMeter, a four-phase stereo interpolator, against a scalar reference written
 * straight from its definition. It then checks how the meter's running maximum and reset behave,
 * and how the block peak inside AnalyzerCore behaves. The meter is used by writing frames into its
 * left and right input buffers, then calling interpolate for per-frame peaks or process for a
 * running maximum. Its 24-sample history carries over from one call to the next, so the tests
 * split the signals into chunks of many sizes.
 */
#include "EngineTestSupport.h"

#include "analyzer/TruePeakMeter.h"

#include <functional>
#include <limits>
#include <memory>
#include <random>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::AnalyzerCoreProbe;
using velmora::analyzer::TruePeakMeter;
using velmora::test::pi;

namespace
{
// The interpolator as defined: four 24-tap phases of a Hann-windowed sinc, each normalised to unit
// gain at 0 Hz, over circular histories of the last 24 samples of each channel.
class ReferenceTruePeak
{
public:
    ReferenceTruePeak()
    {
        // The 96 taps sit at t = (i - 47.5) / 4 input samples. Phase k therefore lands at
        // fractional offsets 1/8, 3/8, 5/8 and 7/8 between samples, and no phase falls on an input
        // sample itself.
        double prototype[96];
        for (int i = 0; i < 96; ++i)
        {
            const double t = (i - 47.5) * 0.25;
            const double sinc = std::abs(t) < 1e-12 ? 1.0 : std::sin(pi * t) / (pi * t);
            // The Hann over 96 taps divides by 95, so taps 0 and 95 are zero.
            prototype[i] = (0.5 - 0.5 * std::cos(2.0 * pi * i / 95.0)) * sinc;
        }
        for (int k = 0; k < 4; ++k)
        {
            // Dividing by each phase's tap sum gives a DC gain of one, so a constant input
            // interpolates to itself in every phase.
            double sum = 0.0;
            for (int j = 0; j < 24; ++j)
                sum += prototype[k + 4 * j];
            for (int j = 0; j < 24; ++j)
                coefficients[k][j] = prototype[k + 4 * j] / sum;
        }
    }

    // The largest absolute interpolated value of either channel at this frame.
    double frame(double left, double right)
    {
        // The new sample overwrites the oldest slot before convolving, so slot pos holds the
        // current frame (j = 0).
        historyLeft[pos] = left;
        historyRight[pos] = right;
        double peak = 0.0;
        for (int k = 0; k < 4; ++k)
        {
            double yL = 0.0, yR = 0.0;
            for (int j = 0; j < 24; ++j)
            {
                // Adding 24 keeps the index non-negative. For example, pos = 2 and j = 5 gives
                // slot 21.
                const int slot = (pos - j + 24) % 24;
                yL += coefficients[k][j] * historyLeft[slot];
                yR += coefficients[k][j] * historyRight[slot];
            }
            const double v = std::max(std::abs(yL), std::abs(yR));
            if (v > peak)
                peak = v;
        }
        // Advancing after the read makes the next write replace the sample that is now 23 frames
        // old.
        pos = (pos + 1) % 24;
        return peak;
    }

private:
    double coefficients[4][24] = {};
    // Histories start at zero, so the first 23 frames interpolate against zeros, as a freshly
    // prepared meter must.
    double historyLeft[24] = {}, historyRight[24] = {};
    int pos = 0;
};

constexpr size_t signalLength = 2000;

struct Stereo
{
    std::vector<double> left, right;
};

Stereo quarterRate(double phaseDegrees)
{
    // 12 kHz at 48 kHz is four samples per cycle. With phase 0 the samples hit 0, 1, 0 and -1.
    // With 45° they are ±0.707 and the true peak lies between samples.
    const auto s = velmora::test::sine(12000.0, 1.0, 48000.0, signalLength, phaseDegrees * pi / 180.0);
    return {s, std::vector<double>(signalLength, 0.0)};
}

Stereo randomNoise(double amplitude)
{
    // A fixed seed makes every case that calls make() get the same noise.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    Stereo s{std::vector<double>(signalLength), std::vector<double>(signalLength)};
    for (size_t n = 0; n < signalLength; ++n)
    {
        s.left[n] = uniform(random);
        s.right[n] = uniform(random);
    }
    return s;
}

// Full-scale impulses on alternating channels and signs: every output is one tap, so every
// coefficient of every phase shows up on its own.
Stereo impulses()
{
    Stereo s{std::vector<double>(signalLength, 0.0), std::vector<double>(signalLength, 0.0)};
    // Impulses are 37 frames apart, more than the 24 taps, so each output sees at most one nonzero
    // sample. Even frames go left, and multiples of 3 are negative.
    for (size_t n = 5; n < signalLength; n += 37)
        (n % 2 == 0 ? s.left : s.right)[n] = n % 3 == 0 ? -1.0 : 1.0;
    return s;
}

// Alternating full-scale samples (half the sample rate) on the left, a step on the right.
Stereo nyquistAndStep()
{
    Stereo s{std::vector<double>(signalLength), std::vector<double>(signalLength)};
    for (size_t n = 0; n < signalLength; ++n)
    {
        s.left[n] = n % 2 == 0 ? 1.0 : -1.0;
        s.right[n] = n < signalLength / 2 ? 0.0 : -1.0;
    }
    return s;
}

struct SignalCase
{
    const char* name;
    std::function<Stereo()> make;
    int framesPerCall;
};

std::ostream& operator<<(std::ostream& os, const SignalCase& c)
{
    return os << c.name << " in calls of " << c.framesPerCall;
}

class FastTruePeak : public ::testing::TestWithParam<SignalCase>
{
};
} // namespace

// Every frame's interpolated peak, whatever the call sizes (so windows span calls and the 24-sample
// history wraps at every position), within 1e-12 of the plain circular-buffer definition.
TEST_P(FastTruePeak, EveryFrameMatchesTheScalarDefinition)
{
    const auto signal = GetParam().make();
    const int perCall = GetParam().framesPerCall;
    TruePeakMeter meter;
    // 256 covers the largest chunk any case writes.
    meter.prepare(256);
    ReferenceTruePeak reference;
    std::vector<double> peaks(256);

    for (size_t start = 0; start < signalLength; start += size_t(perCall))
    {
        // The last chunk may be shorter. With 7-frame calls, 2000 = 285 × 7 + 5, so the final call
        // has 5 frames.
        const int frames = int(std::min(size_t(perCall), signalLength - start));
        std::copy_n(signal.left.begin() + std::ptrdiff_t(start), frames, meter.leftInput());
        std::copy_n(signal.right.begin() + std::ptrdiff_t(start), frames, meter.rightInput());
        meter.interpolate(frames, peaks.data());

        for (int f = 0; f < frames; ++f)
        {
            const double expected =
                reference.frame(signal.left[start + size_t(f)], signal.right[start + size_t(f)]);
            // The tolerance grows with the value, since with noise up to 1e6 an absolute 1e-12 is
            // below double rounding.
            ASSERT_NEAR(peaks[size_t(f)], expected, 1e-12 * std::max(1.0, expected))
                << "frame " << start + size_t(f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, FastTruePeak,
    ::testing::Values(SignalCase{"noise", [] { return randomNoise(1.0); }, 256},
                      SignalCase{"noise", [] { return randomNoise(1.0); }, 1},
                      SignalCase{"noise", [] { return randomNoise(1.0); }, 7},
                      SignalCase{"noise", [] { return randomNoise(1.0); }, 23},
                      SignalCase{"noise", [] { return randomNoise(1.0); }, 24},
                      SignalCase{"noise", [] { return randomNoise(1.0); }, 25},
                      SignalCase{"loud noise", [] { return randomNoise(1e6); }, 100},
                      SignalCase{"quarter rate on the samples", [] { return quarterRate(0.0); }, 64},
                      SignalCase{"quarter rate between the samples", [] { return quarterRate(45.0); }, 9},
                      SignalCase{"impulses", impulses, 1}, SignalCase{"impulses", impulses, 256},
                      SignalCase{"nyquist and step", nyquistAndStep, 31}));

TEST(FastTruePeak, ProcessKeepsTheLargerOfItsArgumentAndTheFrames)
{
    const auto signal = randomNoise(0.5);
    TruePeakMeter first, second;
    first.prepare(256);
    second.prepare(256);
    ReferenceTruePeak reference;
    double expected = 0.0;

    std::copy_n(signal.left.begin(), 200, first.leftInput());
    std::copy_n(signal.right.begin(), 200, first.rightInput());
    std::copy_n(signal.left.begin(), 200, second.leftInput());
    std::copy_n(signal.right.begin(), 200, second.rightInput());
    for (size_t n = 0; n < 200; ++n)
        expected = std::max(expected, reference.frame(signal.left[n], signal.right[n]));

    // Starting from 0.0, process returns the largest frame peak. Given 7.5, far above this
    // 0.5-amplitude noise, it returns the argument unchanged.
    EXPECT_NEAR(first.process(200, 0.0), expected, 1e-12);
    EXPECT_EQ(second.process(200, 7.5), 7.5);
}

TEST(FastTruePeak, ResetForgetsThePreviousInput)
{
    TruePeakMeter meter;
    meter.prepare(16);
    std::fill_n(meter.leftInput(), 16, 1.0);
    std::fill_n(meter.rightInput(), 16, -1.0);
    EXPECT_GT(meter.process(16, 0.0), 0.5);

    // Without reset, the old ±1 samples left in the history would give nonzero peaks for the next
    // 23 frames.
    meter.reset();
    std::fill_n(meter.leftInput(), 16, 0.0);
    std::fill_n(meter.rightInput(), 16, 0.0);
    EXPECT_EQ(meter.process(16, 0.0), 0.0);
}

// Through the engine: chunks end at block and spectrum boundaries and at host buffer edges; the
// block's true peak is the largest interpolated frame peak or sample since the block began.
TEST(FastTruePeak, EngineBlockPeakMatchesTheScalarDefinition)
{
    const auto signal = randomNoise(0.8);
    auto core = std::make_unique<AnalyzerCore>();
    // Blocks here are 100 samples, so block ends fall inside 33-frame calls, and an assertion
    // after a call sees a partial block.
    core->prepare(1000.0); // 100-sample blocks: many block ends within the signal
    ReferenceTruePeak reference;
    AnalyzerCoreProbe probe{*core};

    double blockPeak = 0.0;
    for (size_t start = 0; start < signalLength; start += 33)
    {
        const int frames = int(std::min(size_t(33), signalLength - start));
        core->process(signal.left.data() + start, signal.right.data() + start, frames);
        for (size_t n = start; n < start + size_t(frames); ++n)
        {
            // The block peak takes both interpolated values and plain sample magnitudes.
            blockPeak = std::max({blockPeak, reference.frame(signal.left[n], signal.right[n]),
                                  std::abs(signal.left[n]), std::abs(signal.right[n])});
            // The block that ends at this frame starts afresh. The final call covers frames 1980
            // to 1999, so after it the expected block peak is exactly 0.
            if ((n + 1) % 100 == 0)
                blockPeak = 0.0;
        }
        ASSERT_NEAR(probe.blockTruePeak(), blockPeak, 1e-12) << "after frame " << start + size_t(frames);
    }
}
