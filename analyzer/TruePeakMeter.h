#pragma once

#include <cstddef>
#include <vector>

namespace velmora::analyzer
{
// Four-times oversampled peak of a stereo signal. The interpolator is a 96-tap Hann-windowed sinc
// split into four phases of 24 taps, each normalised to unit gain at 0 Hz; phase k applied at input
// sample n estimates the signal at n - 11.875 + k/4, so no phase reproduces an input sample.
//
// Each channel's input sits in one linear buffer: the last 23 samples of the previous call followed
// by the new ones. Every 24-tap window is then contiguous (no wrap-around per tap), and the taps are
// stored phase-interleaved so the four phases of one tap form one short vector.
class TruePeakMeter
{
public:
    static constexpr int taps = 24;
    static constexpr int phases = 4;

    // Designs the interpolator and makes room for calls of up to `maxFrames` frames. Allocates.
    void prepare(int maxFrames);
    // Forgets the previous input.
    void reset() noexcept;

    // Where the next call's samples go; room for maxFrames samples each.
    double* leftInput() noexcept { return left.data() + taps - 1; }
    double* rightInput() noexcept { return right.data() + taps - 1; }

    // Interpolates the `frames` samples just written to leftInput() and rightInput() and returns the
    // larger of `peak` and the highest absolute interpolated value of either channel.
    double process(int frames, double peak) noexcept;

    double coefficient(int phase, int tap) const noexcept
    {
        return coefficients[static_cast<std::size_t>(tap * phases + phase)];
    }

private:
    static constexpr int batch = 8; // frames interpolated side by side

    double interpolateFrom(int first, int end, double peak) const noexcept;

    std::vector<double> coefficients; // tap-major: the four phases of tap 0, then of tap 1, ...
    std::vector<double> left, right;
    double windowGain = 0.0; // bounds |output| / largest |input| in the window, rounding included
};
} // namespace velmora::analyzer
