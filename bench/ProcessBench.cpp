#include "BenchSignal.h"

#include "analyzer/AnalyzerCore.h"
#include "analyzer/VectorClones.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <memory>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::VectorLevel;
using namespace velmora::bench;

namespace
{
void reportFrames(benchmark::State& state)
{
    const auto frames = double(state.iterations()) * hostBlock;
    state.SetItemsProcessed(state.iterations() * hostBlock);
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// The whole per-frame path: K-weighting, block sums, peaks, true peak and the spectrum feed and
// analysis, in host-sized calls of stereo float.
void AnalyzerCoreProcess(benchmark::State& state)
{
    const auto& signal = testSignal();
    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(sampleRate);

    size_t position = 0;
    for (auto _ : state)
    {
        core->process(signal.left.data() + position, signal.right.data() + position, hostBlock);
        position = position + 2 * hostBlock <= signal.frames() ? position + hostBlock : 0;
    }
    benchmark::DoNotOptimize(core->readout());
    reportFrames(state);
}
BENCHMARK(AnalyzerCoreProcess);

// The same with each vector version of the hot loops forced, to tell whether a wider one pays.
void AnalyzerCoreProcessAt(benchmark::State& state, VectorLevel level)
{
    const VectorLevel before = velmora::analyzer::vectorLevel();
    if (!velmora::analyzer::forceVectorLevel(level))
    {
        state.SkipWithError("the processor lacks this instruction set");
        return;
    }
    AnalyzerCoreProcess(state);
    velmora::analyzer::forceVectorLevel(before);
}
BENCHMARK_CAPTURE(AnalyzerCoreProcessAt, sse2, VectorLevel::baseline);
BENCHMARK_CAPTURE(AnalyzerCoreProcessAt, avx2, VectorLevel::avx2);
BENCHMARK_CAPTURE(AnalyzerCoreProcessAt, avx512, VectorLevel::avx512);

// The reference: libebur128 measuring integrated and short-term loudness, sample peak and true peak
// of the same input, interleaved as it expects.
void Ebur128AddFrames(benchmark::State& state)
{
    const auto& signal = testSignal();
    const int mode = EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK;
    ebur128_state* meter = ebur128_init(2, static_cast<unsigned long>(sampleRate), mode);
    if (meter == nullptr)
    {
        state.SkipWithError("ebur128_init failed");
        return;
    }

    size_t position = 0;
    for (auto _ : state)
    {
        ebur128_add_frames_float(meter, signal.interleaved.data() + 2 * position, hostBlock);
        position = position + 2 * hostBlock <= signal.frames() ? position + hostBlock : 0;
    }

    double loudness = 0.0;
    ebur128_loudness_global(meter, &loudness);
    benchmark::DoNotOptimize(loudness);
    ebur128_destroy(&meter);
    reportFrames(state);
}
BENCHMARK(Ebur128AddFrames);
} // namespace
