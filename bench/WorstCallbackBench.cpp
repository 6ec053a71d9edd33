#include "BenchSignal.h"
#include "ClockCpu.h"
#include "EngineProbe.h"

#include "analyzer/AnalyzerCore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::AnalyzerCoreProbe;
using namespace velmora::bench;

// The engine's share of the worst audio callback. The goal for a whole callback is a tenth of a
// 64-frame block at 48 kHz: 133 us. Each benchmark reports the slowest call it saw per iteration
// (manual time, in CPU time of the calling thread), not the mean.
namespace
{
using Clock = ThreadCpuClock;

// A day of gating blocks spread over every level bin from -70 to +26 LUFS: the most a reset
// could have to forget.
void fillADayOfWideLevels(AnalyzerCore& core, std::mt19937& random)
{
    std::uniform_real_distribution<double> level(-69.9, 25.9);
    AnalyzerCoreProbe probe{core};
    for (long b = 0; b < 864000; ++b)
        probe.appendGatingBlock(std::pow(10.0, (level(random) + 0.691) / 10.0));
}

// A reset after a day of wide-ranging levels, then the callback's own 64 frames.
void AnalyzerCoreResetAfterADay(benchmark::State& state)
{
    const auto& signal = testSignal();
    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(sampleRate);
    std::mt19937 random(5);

    for (auto _ : state)
    {
        fillADayOfWideLevels(*core, random);
        const auto start = Clock::now();
        core->reset();
        core->process(signal.left.data(), signal.right.data(), 64);
        state.SetIterationTime(secondsOf(Clock::now() - start));
    }
}
BENCHMARK(AnalyzerCoreResetAfterADay)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// One second measured in a single call: what the first callback after a one-second hold used to
// do.
void AnalyzerCoreOneSecondInOneCall(benchmark::State& state)
{
    const auto& signal = testSignal();
    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(sampleRate);
    size_t position = 0;
    for (auto _ : state)
    {
        core->process(signal.left.data() + position, signal.right.data() + position, 48000);
        position = position + 2 * 48000 <= signal.frames() ? position + 48000 : 0;
    }
    benchmark::DoNotOptimize(core->readout());
}
BENCHMARK(AnalyzerCoreOneSecondInOneCall)->Unit(benchmark::kMicrosecond);

// The slowest of one second of calls of the given length: the one that also completes a spectrum
// frame and a 100 ms block. 64 frames is an ordinary small callback; 64 + 480 one that catches up
// after a hold.
void AnalyzerCoreWorstCall(benchmark::State& state)
{
    const auto slice = static_cast<int>(state.range(0));
    const auto& signal = testSignal();
    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(sampleRate);
    size_t position = 0;
    for (auto _ : state)
    {
        Clock::duration worst{};
        for (int call = 0; call < 48000 / slice + 1; ++call)
        {
            const auto start = Clock::now();
            core->process(signal.left.data() + position, signal.right.data() + position, slice);
            worst = std::max(worst, Clock::now() - start);
            position = position + 2 * size_t(slice) <= signal.frames() ? position + size_t(slice) : 0;
        }
        state.SetIterationTime(secondsOf(worst));
    }
}
BENCHMARK(AnalyzerCoreWorstCall)
    ->ArgName("frames")
    ->Arg(64)
    ->Arg(64 + 480)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace
