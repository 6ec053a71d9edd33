/*
 * Gives engine tests direct access to AnalyzerCore's block accumulators, gating history, peak ring
 * and spectrum buffers, and lets them call pushHop() and accumulateSpectrum() directly. It also
 * provides helpers to synthesise sine input and convert decibels to gain. The feed helpers drive
 * core.process() in fixed-size buffers as a host would, with the last buffer allowed to be short.
 */
#pragma once

#include "analyzer/AnalyzerCore.h"
#include "../common/ReadoutExpectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace velmora::analyzer
{
// Test seam: reaches the engine's private state without widening its public interface.
struct AnalyzerCoreProbe
{
    // Held by reference, so the probe must not outlive the engine it was built on.
    AnalyzerCore& core;

    const AnalyzerCore::KLane& laneLeft() const { return core.laneLeft; }
    const AnalyzerCore::KLane& laneRight() const { return core.laneRight; }
    const AnalyzerCore::KLane& laneMid() const { return core.laneMid; }
    int blockSamples() const { return core.blockSamples; }
    double sampleRate() const { return core.sampleRate; }

    int blockFill() const { return core.blockFill; }
    // Returned as mutable references so a test can plant a value and then observe what the engine
    // does with it.
    double& blockSumK() { return core.blockSumK; }
    double blockSumMono() const { return core.blockSumMono; }
    double blockSumRaw() const { return core.blockSumRaw; }
    double blockPeak() const { return core.blockPeak; }
    double blockTruePeak() const { return core.blockTruePeak; }

    // The gating blocks kept one by one (all of them in sessions shorter than an hour), oldest first.
    std::vector<double> history() const
    {
        // Only the blocks still kept one by one are listed, so after long sessions this is shorter
        // than historySize().
        std::vector<double> blocks(core.history.keptCount());
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = core.history.keptMeanSquare(i);
        return blocks;
    }
    // Counts every block ever appended since the last clear, kept or not.
    std::int64_t historySize() const { return core.history.size(); }
    // Appends gating blocks through the engine's own append step, as pushHop() does.
    void appendHistory(double meanSquare, size_t count = 1)
    {
        for (size_t i = 0; i < count; ++i)
            core.history.append(meanSquare);
    }
    const std::vector<double>& ringPeak() const { return core.ringPeak; }
    int ringPos() const { return core.ringPos; }
    int blockCount() const { return core.blockCount; }

    double& truePeakMax() { return core.truePeakMax; }
    std::int64_t& clipCount() { return core.clipCount; }

    std::vector<double>& specBuffer() { return core.specBuffer; }
    int specFill() const { return core.specFill; }
    std::vector<double>& specSum() { return core.specSum; }
    int& specFrames() { return core.specFrames; }
    const std::vector<double>& window() const { return core.window; }

    void pushHop() { core.pushHop(); }
    void accumulateSpectrum() { core.accumulateSpectrum(); }
};
} // namespace velmora::analyzer

namespace velmora::test
{
constexpr double pi = 3.14159265358979323846;

inline std::vector<double> sine(double frequency, double amplitude, double sampleRate, size_t length,
                                double phaseRadians = 0.0)
{
    std::vector<double> out(length);
    for (size_t n = 0; n < length; ++n)
        out[n] = amplitude * std::sin(2.0 * pi * frequency * double(n) / sampleRate + phaseRadians);
    return out;
}

inline double dbToGain(double db)
{
    // Converts decibels to amplitude: 20 dB gives 10 and -6 dB gives about 0.501.
    return std::pow(10.0, db / 20.0);
}

// Delivers the samples the way a host would: in buffers of a fixed size.
template <typename Sample>
void feed(analyzer::AnalyzerCore& core, const std::vector<Sample>& left, const std::vector<Sample>& right,
          int bufferSize = 512)
{
    // Feeds only as many frames as the shorter channel holds.
    const size_t length = std::min(left.size(), right.size());
    for (size_t start = 0; start < length; start += size_t(bufferSize))
    {
        // The last buffer may be short: 1000 frames at 512 go through as 512 and then 488.
        const int count = int(std::min(size_t(bufferSize), length - start));
        core.process(left.data() + start, right.data() + start, count);
    }
}

// Same signal on both channels, through one pointer.
template <typename Sample>
void feedBoth(analyzer::AnalyzerCore& core, const std::vector<Sample>& signal, int bufferSize = 512)
{
    feed(core, signal, signal, bufferSize);
}

inline void feedSilence(analyzer::AnalyzerCore& core, size_t frames)
{
    // All zeros on both channels, delivered in the default 512-frame buffers.
    feedBoth(core, std::vector<double>(frames, 0.0));
}

} // namespace velmora::test
