// What the kit's self-refreshing widgets cost once nothing happens: an EQ graph whose spectrum
// source has gone quiet, a needle meter on a steady value and a learn button after its flash, in
// one panel painted the way a host's window paints it (see WindowPainter). Each second runs the
// widgets' 30 Hz ticks and then paints what they invalidated. The goal is nothing painted and
// almost no time spent.
#include <velmora_ui/support/TreeOnlyProcessor.h>
#include <velmora_ui/velmora_ui.h>
#include "WindowPainter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

namespace
{
constexpr int ticksPerSecond = 30;
constexpr int numBands = 4;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Fonts, timers and the message manager need JUCE's GUI runtime. It stays up until the process
// ends, as in the EQ graph's benchmarks: shut down by a static destructor after these widgets had
// run, it ended the program with a double free.
void startJuceForGood()
{
    [[maybe_unused]] static const auto* runtime = new juce::ScopedJuceInitialiser_GUI();
}

juce::String bandId(int band, const char* key)
{
    return "b" + juce::String(band) + "_" + key;
}

juce::AudioProcessorValueTreeState::ParameterLayout eqLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    for (int b = 0; b < numBands; ++b)
    {
        l.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID{bandId(b, "type"), 1}, "type", 0, 5,
                                                        b % 3));
        for (const auto* key : {"freq", "gain", "q"})
            l.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{bandId(b, key), 1}, key,
                                                              juce::NormalisableRange<float>(0.0f, 1.0f),
                                                              key[0] == 'f' ? 0.2f + 0.2f * float(b) : 0.6f));
        l.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{bandId(b, "on"), 1}, "on", true));
    }
    return l;
}

// The panel: a 600 x 300 EQ graph, a 200 x 120 needle meter and a learn button.
class IdlePanel : public juce::Component
{
public:
    IdlePanel()
        : graph(owner.apvts, spec())
    {
        addAndMakeVisible(graph);
        addAndMakeVisible(meter);
        addAndMakeVisible(learn);
        graph.setBounds(10, 10, 600, 300);
        meter.setBounds(620, 10, 200, 120);
        learn.setBounds(620, 140, 120, 28);
        learn.setClock([this] { return nowMs; });
        setSize(830, 320);
    }

    // One 30 Hz tick of every widget that refreshes itself.
    void tick()
    {
        nowMs += 1000.0 / ticksPerSecond;
        available = playing ? 1600 : 0; // 48 kHz
        graph.timerCallback();
        meter.timerCallback();
        if (learn.isTimerRunning())
            learn.timerCallback();
    }

    void play(bool shouldPlay) { playing = shouldPlay; }

    // A completed learn: the button flashes and returns to idle 900 ms later.
    void finishLearning() { learn.setState(velmora::LearnButton::learned, 1.0); }

private:
    velmora::EqGraphEditor::Spec spec()
    {
        velmora::EqGraphEditor::Spec s;
        s.numBands = numBands;
        s.paramId = bandId;
        s.freqFromValue = [](double v) { return 20.0 * std::pow(1000.0, v); };
        s.gainFromValue = [](double v) { return -18.0 + 36.0 * v; };
        s.qFromValue = [](double v) { return 0.1 * std::pow(100.0, v); };
        s.pullSamples = [this](float* buffer, int capacity)
        {
            const auto n = std::min(available, capacity);
            for (int i = 0; i < n; ++i)
            {
                noise = 0.97f * noise + 0.03f * (random.nextFloat() * 2.0f - 1.0f);
                buffer[i] = 2.0f * noise;
            }
            available -= n;
            return n;
        };
        return s;
    }

    bool juceUp = (startJuceForGood(), true);
    velmora::TreeOnlyProcessor owner{"IdleBench", eqLayout()};
    bool playing = false;
    int available = 0;
    double nowMs = 0.0;
    float noise = 0.0f;
    juce::Random random{7};
    velmora::EqGraphEditor graph;
    velmora::NeedleMeter meter{[] { return -6.0; }, velmora::NeedleMeter::Mode::reversed, {0.0, -20.0}, "GR"};
    velmora::LearnButton learn;
};

// Once still: a second of programme, a finished learn, then four seconds of ticks for the
// spectrum to fall away and one more at the real pace for the needle to settle.
void KitIdleSecond(benchmark::State& state)
{
    IdlePanel panel;
    velmora::testing::WindowPainter window{panel};
    panel.play(true);
    panel.finishLearning();
    for (int i = 0; i < ticksPerSecond; ++i)
    {
        panel.tick();
        window.paintPending();
    }
    panel.play(false);
    for (int i = 0; i < 4 * ticksPerSecond; ++i)
    {
        panel.tick();
        window.paintPending();
    }

    // The needle follows the wall clock: a second at the real pace lets it settle too.
    for (int i = 0; i < ticksPerSecond; ++i)
    {
        juce::Thread::sleep(1000 / ticksPerSecond);
        panel.tick();
        window.paintPending();
    }

    double cpu = 0.0;
    double pixels = 0.0;
    for (auto _ : state)
    {
        const auto cpu0 = threadCpuSeconds();
        for (int i = 0; i < ticksPerSecond; ++i)
        {
            panel.tick();
            pixels += window.pendingPixels();
            window.paintPending();
        }
        const auto seconds = threadCpuSeconds() - cpu0;
        cpu += seconds;
        state.SetIterationTime(seconds);
    }

    using C = benchmark::Counter;
    const auto ticks = double(state.iterations()) * ticksPerSecond;
    state.counters["core_pct"] = C(100.0 * cpu / double(state.iterations()));
    state.counters["px_per_second"] = C(pixels / double(state.iterations()));
    state.counters["px_per_tick"] = C(pixels / ticks);
}
BENCHMARK(KitIdleSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
