// The analyzer's loudness report beside the engine: its own per-frame cost, and a 10-minute
// stereo file measured by the engine alone, by the engine with the report, and by libebur128
// computing I, S, LRA, sample and true peak, all in the same run.
#include "BenchSignal.h"

#include "LoudnessReport.h"
#include "analyzer/AnalyzerCore.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <memory>

using velmora::analyzer::AnalyzerCore;
using namespace velmora::bench;

namespace
{
// Ten minutes at 48 kHz is 600 × 48000 = 28,800,000 frames, the count each ten-minute iteration
// feeds and reports.
constexpr size_t tenMinutes = 600 * 48000;

// Walks the looping test signal in host-sized blocks until `frames` have gone by.
template <typename Consumer> void forEachBlock(size_t frames, Consumer&& consume)
{
    const auto& signal = testSignal();
    size_t position = 0;
    // `done` grows by whole blocks, so when `frames` is not a multiple of hostBlock the last block
    // overshoots it by less than one block, while the rate still counts exactly `frames`.
    for (size_t done = 0; done < frames; done += hostBlock)
    {
        consume(signal, position);
        // Wraps to the start when the block after this one would run past the end, so every block
        // read is whole: with 1000 frames and 256-frame blocks the positions go 0, 256, 512, then
        // 0, and frames 768 to 999 are never fed.
        position = position + 2 * hostBlock <= signal.frames() ? position + hostBlock : 0;
    }
}

void reportRate(benchmark::State& state, size_t framesPerIteration)
{
    // kIsRate divides this total by the elapsed time, giving frames per second.
    const auto frames = double(state.iterations()) * double(framesPerIteration);
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

void LoudnessMeterProcess(benchmark::State& state)
{
    const auto& signal = testSignal();
    sondrel::LoudnessMeter meter;
    // Prepared once, outside the loop, so the meter's state carries across iterations.
    meter.prepare(sampleRate);
    size_t position = 0;
    for (auto _ : state)
    {
        meter.process(signal.left.data() + position, signal.right.data() + position, hostBlock);
        position = position + 2 * hostBlock <= signal.frames() ? position + hostBlock : 0;
    }
    benchmark::DoNotOptimize(meter.report());
    reportRate(state, hostBlock);
}
BENCHMARK(LoudnessMeterProcess);

void TenMinutesEngine(benchmark::State& state)
{
    auto core = std::make_unique<AnalyzerCore>();
    for (auto _ : state)
    {
        // Re-prepared inside the timed loop so each iteration measures a fresh ten minutes; the
        // preparation's cost is counted too.
        core->prepare(sampleRate);
        forEachBlock(tenMinutes, [&](const StereoSignal& s, size_t at)
                     { core->process(s.left.data() + at, s.right.data() + at, hostBlock); });
        benchmark::DoNotOptimize(core->readout());
    }
    reportRate(state, tenMinutes);
}
BENCHMARK(TenMinutesEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

void TenMinutesEngineAndReport(benchmark::State& state)
{
    auto core = std::make_unique<AnalyzerCore>();
    sondrel::LoudnessMeter meter;
    for (auto _ : state)
    {
        core->prepare(sampleRate);
        meter.prepare(sampleRate);
        forEachBlock(tenMinutes,
                     [&](const StereoSignal& s, size_t at)
                     {
                         // Both consumers get the same block in turn, so this run's time minus
                         // TenMinutesEngine's is the report's share.
                         meter.process(s.left.data() + at, s.right.data() + at, hostBlock);
                         core->process(s.left.data() + at, s.right.data() + at, hostBlock);
                     });
        benchmark::DoNotOptimize(core->readout());
        benchmark::DoNotOptimize(meter.report());
    }
    reportRate(state, tenMinutes);
}
BENCHMARK(TenMinutesEngineAndReport)->Unit(benchmark::kMillisecond)->Iterations(3);

void TenMinutesEbur128(benchmark::State& state)
{
    // Adds LRA to the modes Ebur128AddFrames uses.
    const int mode = EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK |
                     EBUR128_MODE_TRUE_PEAK;
    for (auto _ : state)
    {
        // Created and destroyed inside the timed loop, so each iteration starts from an empty
        // meter and includes its setup.
        ebur128_state* meter = ebur128_init(2, static_cast<unsigned long>(sampleRate), mode);
        if (meter == nullptr)
        {
            state.SkipWithError("ebur128_init failed");
            return;
        }
        forEachBlock(tenMinutes, [&](const StereoSignal& s, size_t at)
                     { ebur128_add_frames_float(meter, s.interleaved.data() + 2 * at, hostBlock); });
        double loudness = 0.0, range = 0.0;
        ebur128_loudness_global(meter, &loudness);
        ebur128_loudness_range(meter, &range);
        benchmark::DoNotOptimize(loudness + range);
        ebur128_destroy(&meter);
    }
    reportRate(state, tenMinutes);
}
BENCHMARK(TenMinutesEbur128)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
