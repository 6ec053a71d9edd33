#include "BenchSignal.h"
#include "ClockCpu.h"
#include "EngineProbe.h"

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

// Reaches the engine, its lock and the kept audio, as the processor tests do.
struct ProcessorProbe
{
    static juce::SpinLock& engineLock(VelmoraSondrelProcessor& p) { return p.coreLock; }
    static velmora::analyzer::AnalyzerCore& engine(VelmoraSondrelProcessor& p) { return p.core; }
    static int keptFrames(VelmoraSondrelProcessor& p) { return p.deferredFloat.fill; }
};

using namespace velmora::bench;

// The plug-in's worst audio callback at 64 frames and 48 kHz, whose goal is a tenth of the block:
// 133 us. Each iteration reports its slowest callback in the audio thread's CPU time (manual
// time), not the mean.
namespace
{
constexpr int smallBlock = 64;

class Host
{
public:
    Host()
    {
        processor.prepareToPlay(sampleRate, smallBlock);
        block.setSize(2, smallBlock);
    }

    // One callback of the test signal; returns its CPU time.
    ThreadCpuClock::duration callback()
    {
        const auto& signal = testSignal();
        if (position + smallBlock > signal.frames())
            position = 0;
        block.copyFrom(0, 0, signal.left.data() + position, smallBlock);
        block.copyFrom(1, 0, signal.right.data() + position, smallBlock);
        position += smallBlock;

        const auto start = ThreadCpuClock::now();
        processor.processBlock(block, midi);
        return ThreadCpuClock::now() - start;
    }

    VelmoraSondrelProcessor processor;

private:
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    size_t position = 0;
};

// Ordinary callbacks: the slowest of one second's worth (one completes a spectrum frame).
void ProcessorWorstCallback(benchmark::State& state)
{
    Host host;
    for (auto _ : state)
    {
        ThreadCpuClock::duration worst{};
        for (int i = 0; i < 48000 / smallBlock; ++i)
            worst = std::max(worst, host.callback());
        state.SetIterationTime(secondsOf(worst));
    }
}
BENCHMARK(ProcessorWorstCallback)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

// A reader held the engine for one second of callbacks; the slowest of the callbacks that follow
// until the kept second is measured, and one second more.
void ProcessorWorstCallbackAfterOneSecondHold(benchmark::State& state)
{
    Host host;
    long catchUpCallbacks = 0;
    for (auto _ : state)
    {
        {
            const juce::SpinLock::ScopedLockType reader(ProcessorProbe::engineLock(host.processor));
            for (int i = 0; i < 48000 / smallBlock; ++i)
                host.callback();
        }

        ThreadCpuClock::duration worst{};
        catchUpCallbacks = 0;
        while (ProcessorProbe::keptFrames(host.processor) > 0)
        {
            worst = std::max(worst, host.callback());
            ++catchUpCallbacks;
        }
        for (int i = 0; i < 48000 / smallBlock; ++i)
            worst = std::max(worst, host.callback());
        state.SetIterationTime(secondsOf(worst));
    }
    state.counters["catch_up_callbacks"] = double(catchUpCallbacks);
    state.counters["frames_dropped"] = double(host.processor.framesDropped());
}
BENCHMARK(ProcessorWorstCallbackAfterOneSecondHold)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMicrosecond);

// The host resets (on the audio thread, as a VST3 host's setProcessing(false) may) after a day of
// levels spread over the whole range, and the next callback follows: both are timed together.
void ProcessorResetAfterADayThenCallback(benchmark::State& state)
{
    Host host;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> level(-69.9, 25.9);
    for (auto _ : state)
    {
        velmora::analyzer::AnalyzerCoreProbe probe{ProcessorProbe::engine(host.processor)};
        for (long b = 0; b < 864000; ++b)
            probe.appendGatingBlock(std::pow(10.0, (level(random) + 0.691) / 10.0));

        const auto start = ThreadCpuClock::now();
        host.processor.reset();
        const auto reset = ThreadCpuClock::now() - start;
        state.SetIterationTime(secondsOf(reset + host.callback()));
    }
}
BENCHMARK(ProcessorResetAfterADayThenCallback)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
} // namespace
