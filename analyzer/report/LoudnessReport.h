#pragma once

#include "analyzer/AnalyzerCore.h"

#include <cstdint>
#include <vector>

namespace sondrel
{
// What a delivery check asks beyond the plug-in's readout. A value that the material cannot give
// (no complete window, nothing above the absolute gate) is NaN and is written as null.
struct LoudnessReport
{
    double momentaryMaxLufs = 0.0; // highest 400 ms loudness
    double shortTermMaxLufs = 0.0; // highest 3 s loudness
    double loudnessRangeLu = 0.0;  // loudness range of the short-term values
};

// Loudness over time, one point per curve step (about 100 ms): the highest momentary and
// short-term loudness within the step (NaN before the first complete window) and the highest
// sample magnitude within it.
struct LoudnessCurves
{
    double secondsPerPoint = 0.1;
    std::vector<float> momentaryLufs;
    std::vector<float> shortTermLufs;
    std::vector<float> samplePeak;
};

// Momentary (400 ms) and short-term (3 s) loudness over sliding windows, measured beside the
// engine with the engine's own K-weighting and channel sum (left plus right; a mono input counts
// on both channels, as the plug-in measures it, or once with `singleChannel`, as BS.1770 weights
// a single channel).
//
// The windows slide in steps of about 1 ms: a whole number of steps makes up each window, so
// every window is an exact sum of step sums, and a maximum is missed by at most half a step at
// either edge instead of by wherever a 100 ms grid happens to fall.
class LoudnessMeter
{
public:
    // Sizes everything for the rate and forgets what was measured. Allocates. With `singleChannel`,
    // a mono input (right == left) is counted once: every energy, and so every level, halves
    // before any window or gate sees it.
    void prepare(double sampleRate, bool singleChannel = false);

    // `right` may equal `left` (a mono input). Non-finite samples count as 0.
    void process(const float* left, const float* right, int frames) noexcept;

    LoudnessReport report() const;
    const LoudnessCurves& curves() const noexcept { return curveData; }

    // Loudness of the windows that end with the last whole step measured (NaN before the first
    // complete window), and the frames up to that step: a series read between buffers.
    double momentaryLufs() const noexcept;
    double shortTermLufs() const noexcept;
    std::int64_t framesThroughLastStep() const noexcept { return stepsDone * step; }

    int stepFrames() const noexcept { return step; }
    int momentaryFrames() const noexcept { return step * momentarySteps; }
    int shortTermFrames() const noexcept { return step * shortTermSteps; }

private:
    void closeStep() noexcept;
    void closeCurvePoint();

    velmora::analyzer::AnalyzerCore::KLane laneLeft, laneRight;
    int step = 1;           // frames per step
    int momentarySteps = 1; // steps per 400 ms window
    int shortTermSteps = 1; // steps per 3 s window
    int curveSteps = 1;     // steps per curve point
    double channelWeight = 1.0;

    // K-weighted left² and right² of the step in progress, summed frame by frame whatever the
    // buffers it arrives in, so that every buffering gives the same step sums bit for bit.
    double stepSumLeft = 0.0, stepSumRight = 0.0;
    int stepFill = 0;
    float stepPeak = 0.0f;

    std::vector<double> stepSums; // the last shortTermSteps step sums, a ring
    int ringPos = 0;
    std::int64_t stepsDone = 0;
    double momentarySum = 0.0, shortTermSum = 0.0;
    double momentaryMax = -1.0, shortTermMax = -1.0; // window sums; negative: no window yet

    double pointMomentary = -1.0, pointShortTerm = -1.0;
    float pointPeak = 0.0f;
    int pointSteps = 0;
    std::vector<double> shortTermValues; // window mean squares, one per curve point, for the range
    LoudnessCurves curveData;
};

// Loudness range of short-term mean squares: absolute gate at -70 LUFS, relative gate 20 LU below
// the power mean of what passed, then the spread from the 10th to the 95th percentile. NaN when
// nothing passes the absolute gate.
double loudnessRange(std::vector<double> shortTermMeanSquares);
} // namespace sondrel
