// What an open plug-in window costs: the real editor on a processor fed a programme whose levels
// keep changing, refreshed by its 20 Hz tick, and painted the way a host's window paints it with
// JUCE's software renderer (see WindowPainter): every region invalidated during a tick is
// gathered into one clip list and the editor is painted once through it.
#include "BenchSignal.h"

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "WindowPainter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

namespace
{
constexpr int ticksPerSecond = 20;
constexpr int framesPerTick = 48000 / ticksPerSecond;
constexpr int hostBlockFrames = 480;

void initialiseJuceOnce()
{
    // Message manager, fonts and desktop for every benchmark in this executable.
    static juce::ScopedJuceInitialiser_GUI juce;
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The processor, its editor inside a stand-in for the host's window, and the programme.
class OpenWindow
{
public:
    OpenWindow()
    {
        initialiseJuceOnce();
        processor.prepareToPlay(velmora::bench::sampleRate, hostBlockFrames);
        editor = std::make_unique<VelmoraSondrelEditor>(processor);
        window = std::make_unique<velmora::testing::WindowPainter>(*editor);
    }

    // One tick's worth of audio: the bench signal under a slowly swinging level (about -30 to
    // -4 dB over 7.3 s) with a 1.7 s pulse on top, so loudness, peaks and crest keep moving.
    void feedProgramme()
    {
        const auto& signal = velmora::bench::testSignal();
        for (int block = 0; block < framesPerTick / hostBlockFrames; ++block)
        {
            for (int i = 0; i < hostBlockFrames; ++i)
            {
                const double t = double(programmeFrame) / velmora::bench::sampleRate;
                const double db = -17.0 + 13.0 * std::sin(2.0 * juce::MathConstants<double>::pi * t / 7.3) +
                                  (std::fmod(t, 1.7) < 0.4 ? 6.0 : 0.0);
                const auto gain = static_cast<float>(std::pow(10.0, db / 20.0));
                const auto n = static_cast<size_t>(programmeFrame) % signal.frames();
                buffer.setSample(0, i, gain * signal.left[n]);
                buffer.setSample(1, i, gain * signal.right[n]);
                ++programmeFrame;
            }
            processor.processBlock(buffer, midi);
        }
    }

    void tick() { editor->timerCallback(); }

    // Paints what the ticks since the last call invalidated; returns how many pixels that was.
    double paintInvalidated()
    {
        const auto pixels = window->pendingPixels();
        window->paintPending();
        return pixels;
    }

    // The whole window, as after opening it or uncovering it.
    void paintAll()
    {
        window->forgetPending();
        window->invalidateAll();
        window->paintPending();
    }

    void forgetInvalidated() { window->forgetPending(); }

    static double windowPixels() { return 920.0 * 470.0; }

private:
    VelmoraSondrelProcessor processor;
    std::unique_ptr<VelmoraSondrelEditor> editor;
    std::unique_ptr<velmora::testing::WindowPainter> window;
    juce::AudioBuffer<float> buffer{2, hostBlockFrames};
    juce::MidiBuffer midi;
    juce::int64 programmeFrame = 0;
};

// Three seconds of programme and ticks, so every trace holds a full history.
void warmUp(OpenWindow& w)
{
    for (int i = 0; i < 3 * ticksPerSecond; ++i)
    {
        w.feedProgramme();
        w.tick();
    }
    w.paintAll();
}

// One full paint of the 920 x 470 window.
void EditorFullPaint(benchmark::State& state)
{
    OpenWindow w;
    warmUp(w);
    for (auto _ : state)
        w.paintAll();
}
BENCHMARK(EditorFullPaint)->Unit(benchmark::kMicrosecond);

// One refresh tick on its own (readout, policy, widget updates), audio fed outside the timing.
void EditorTick(benchmark::State& state)
{
    OpenWindow w;
    warmUp(w);
    for (auto _ : state)
    {
        w.feedProgramme();
        w.forgetInvalidated();
        const auto start = wallSeconds();
        w.tick();
        state.SetIterationTime(wallSeconds() - start);
    }
}
BENCHMARK(EditorTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One second of an open window: twenty ticks, each followed by the paint of what it invalidated.
// Audio processing runs between the ticks and is not counted. The time is per second of window;
// core_pct is that second's thread CPU time as a share of one core.
void runSeconds(benchmark::State& state, OpenWindow& w, bool playing)
{
    double cpu = 0.0;
    double tickCpu = 0.0;
    double pixels = 0.0;
    for (auto _ : state)
    {
        double wall = 0.0;
        for (int i = 0; i < ticksPerSecond; ++i)
        {
            if (playing)
                w.feedProgramme();

            const auto wall0 = wallSeconds();
            const auto cpu0 = threadCpuSeconds();
            w.tick();
            const auto cpu1 = threadCpuSeconds();
            pixels += w.paintInvalidated();
            const auto cpu2 = threadCpuSeconds();
            wall += wallSeconds() - wall0;
            cpu += cpu2 - cpu0;
            tickCpu += cpu1 - cpu0;
        }
        state.SetIterationTime(wall);
    }

    using C = benchmark::Counter;
    const auto ticks = double(state.iterations()) * ticksPerSecond;
    state.counters["core_pct"] = C(100.0 * cpu / double(state.iterations()));
    state.counters["tick_us"] = C(1e6 * tickCpu / ticks);
    state.counters["paint_us"] = C(1e6 * (cpu - tickCpu) / ticks);
    state.counters["px_per_tick"] = C(pixels / ticks);
    state.counters["window_pct"] = C(100.0 * pixels / ticks / OpenWindow::windowPixels());
}

void EditorLiveSecond(benchmark::State& state)
{
    OpenWindow w;
    warmUp(w);
    runSeconds(state, w, true);
}
BENCHMARK(EditorLiveSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same window once its measurements have stopped changing: the programme stopped and the
// traces have scrolled through a full history of the last values.
void EditorUnchangedSecond(benchmark::State& state)
{
    OpenWindow w;
    warmUp(w);
    for (int i = 0; i < 4 * ticksPerSecond; ++i)
        w.tick();
    w.paintInvalidated();
    runSeconds(state, w, false);
}
BENCHMARK(EditorUnchangedSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A window opened on a track with no audio and left alone: four seconds of ticks after opening,
// then the figure of one idle second. The goal is nothing painted and almost no time spent.
void EditorIdleSecond(benchmark::State& state)
{
    OpenWindow w;
    w.paintAll();
    for (int i = 0; i < 4 * ticksPerSecond; ++i)
    {
        w.tick();
        w.paintInvalidated();
    }
    runSeconds(state, w, false);
}
BENCHMARK(EditorIdleSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
