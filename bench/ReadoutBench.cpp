#include "BenchSignal.h"
#include "EngineProbe.h"

#include "analyzer/AnalyzerCore.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::AnalyzerCoreProbe;
using namespace velmora::bench;

namespace
{
// An engine that has heard one minute of the test signal (so every readout section has data),
// followed by gating blocks up to the requested duration. The extra blocks wander like programme
// material: a slowly moving level around -14 LUFS with block-to-block spread and occasional quiet
// passages, so the relative gate lands among real blocks.
double meanSquareFor(double lufs)
{
    return std::pow(10.0, (lufs + 0.691) / 10.0);
}

std::unique_ptr<AnalyzerCore> engineAfterOneMinute()
{
    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(sampleRate);

    const auto& signal = testSignal();
    for (int second = 0; second < 60; second += 4)
        for (size_t start = 0; start + hostBlock <= signal.frames(); start += hostBlock)
            core->process(signal.left.data() + start, signal.right.data() + start, hostBlock);
    return core;
}

std::unique_ptr<AnalyzerCore> engineAfter(long minutes)
{
    auto core = engineAfterOneMinute();
    std::mt19937 random(1234);
    std::normal_distribution<double> spread(0.0, 3.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    AnalyzerCoreProbe probe{*core};
    const long blocks = minutes * 600 - 600;
    for (long b = 0; b < blocks; ++b)
    {
        const double drift = 6.0 * std::sin(double(b) * 1e-4);
        double level = -14.0 + drift + spread(random);
        if (chance(random) < 0.05)
            level -= 30.0;
        probe.appendGatingBlock(meanSquareFor(level));
    }
    return core;
}

void AnalyzerCoreReadout(benchmark::State& state)
{
    const auto core = engineAfter(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(core->readout());
    state.counters["history_blocks"] = AnalyzerCoreProbe{*core}.historyBlocks();
}
BENCHMARK(AnalyzerCoreReadout)
    ->ArgName("minutes")
    ->Arg(1)
    ->Arg(60)
    ->Arg(24 * 60)
    ->Unit(benchmark::kMicrosecond);

// The worst case of the binned gating: a day of material in which half of all blocks sit within a
// hundredth of a LU of the relative gate (loud blocks at -10 LUFS, the others tuned to land on the
// gate they produce), so that the bin holding the gate, compared block by block, holds most of them.
// Real programme material spreads its blocks over tens of LU.
void AnalyzerCoreReadoutCrowdedGate(benchmark::State& state)
{
    auto core = engineAfterOneMinute();
    double quiet = -23.0;
    for (int i = 0; i < 50; ++i)
        quiet = 10.0 * std::log10(0.5 * (0.1 + std::pow(10.0, quiet / 10.0))) - 10.0;

    std::mt19937 random(99);
    std::uniform_real_distribution<double> jitter(-0.005, 0.005);
    AnalyzerCoreProbe probe{*core};
    for (long b = 0; b < 864000 - 600; ++b)
        probe.appendGatingBlock(meanSquareFor(b % 2 == 0 ? -10.0 : quiet + jitter(random)));

    for (auto _ : state)
        benchmark::DoNotOptimize(core->readout());
    state.counters["history_blocks"] = probe.historyBlocks();
}
BENCHMARK(AnalyzerCoreReadoutCrowdedGate)->Unit(benchmark::kMicrosecond);
} // namespace
