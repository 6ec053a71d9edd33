#pragma once

#include <vector>

namespace velmora::analyzer
{
// Four-times oversampled peak of a stereo signal. The interpolator is a 96-tap Hann-windowed sinc
// split into four phases of 24 taps, each normalised to unit gain at 0 Hz; phase k applied at input
// sample n estimates the signal at n - 11.875 + k/4, so no phase reproduces an input sample (the
// engine counts the samples themselves as well).
//
// The prototype is symmetric, so phase 3 - k is phase k reversed. Pairing the samples j and 23 - j
// of a window, the sum and the difference of two mirrored phases each need 12 products instead of
// 24 (see interpolateBatch()). Each channel's input sits in one linear buffer, the last 23 samples of the
// previous call followed by the new ones, so every window is contiguous.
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

    // Interpolates the `frames` samples just written to leftInput() and rightInput() (at most
    // maxFrames) and returns the larger of `peak` (not negative) and the highest absolute
    // interpolated value of either channel.
    double process(int frames, double peak) noexcept;

    // The input has ended: returns the larger of `peak` and the interpolated points that still wait
    // for later samples, as a player reconstructs them when silence follows the last sample. The
    // input history is left as it was, so a later call continues where the last one ended.
    double flush(double peak) noexcept;

    // The same, frame by frame: framePeaks[i] receives the highest absolute value of the four
    // phases of both channels at frame i (NaN results are passed over, as a running peak does).
    void interpolate(int frames, double* framePeaks) noexcept;

private:
    static constexpr int batch = 8;         // frames interpolated side by side
    static constexpr int folded = taps / 2; // sample pairs per window
    static constexpr int mirrorPairs = phases / 2;

    // Interpolates the frames batch by batch; returns the larger of `peak` and every frame peak, and
    // stores the frame peaks to `framePeaks` unless it is null.
    double scan(int frames, double peak, double* framePeaks) noexcept;
    // The same with vectors of V, without moving the history.
    template <typename V> double scanWith(int frames, double peak, double* framePeaks) noexcept;

    // Per pair of mirrored phases (0 and 3, 1 and 2), half the sum and half the difference of the
    // taps j and 23 - j of the lower phase, each repeated once per frame of a batch.
    double sumTaps[mirrorPairs][folded][batch] = {};
    double differenceTaps[mirrorPairs][folded][batch] = {};
    std::vector<double> left, right;
};
} // namespace velmora::analyzer
