// The EQ graph's work on the message thread, which it repeats 30 times a second: one full paint,
// one response design, and one spectrum analysis of a tick's worth of new samples.
#include <velmora_ui/velmora_ui.h>
#include <velmora_ui/support/TreeOnlyProcessor.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// Fonts and the message manager need JUCE's GUI runtime; benchmark_main owns main(), so it starts
// on first use and deliberately stays up until the process ends.
void ensureJuceGui()
{
    [[maybe_unused]] static const auto* runtime = new juce::ScopedJuceInitialiser_GUI();
}

juce::String id(int band, const char* key)
{
    return "b" + juce::String(band) + "_" + key;
}

juce::AudioProcessorValueTreeState::ParameterLayout layout(int bands)
{
    juce::AudioProcessorValueTreeState::ParameterLayout l;
    for (int b = 0; b < bands; ++b)
    {
        l.add(
            std::make_unique<juce::AudioParameterInt>(juce::ParameterID{id(b, "type"), 1}, "type", 0, 5, 0));
        for (const auto* key : {"freq", "gain", "q"})
            l.add(std::make_unique<juce::AudioParameterFloat>(
                juce::ParameterID{id(b, key), 1}, key, juce::NormalisableRange<float>(0.0f, 1.0f), 0.5f));
        l.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{id(b, "on"), 1}, "on", true));
    }
    return l;
}

// A graph of the given size and band count, each band a different shape, spread over the axis,
// with a noise spectrum behind it.
struct Rig
{
    explicit Rig(int bands, int width = 600, int height = 300)
        : owner("Bench", layout(bands))
        , graph(owner.apvts, makeSpec(bands))
    {
        for (int b = 0; b < bands; ++b)
        {
            const auto t = (b + 0.5f) / static_cast<float>(bands);
            owner.apvts.getParameter(id(b, "type"))->setValueNotifyingHost(static_cast<float>(b % 6) / 5.0f);
            owner.apvts.getParameter(id(b, "freq"))->setValueNotifyingHost(t);
            owner.apvts.getParameter(id(b, "gain"))->setValueNotifyingHost(b % 2 == 0 ? 0.65f : 0.4f);
            owner.apvts.getParameter(id(b, "q"))
                ->setValueNotifyingHost(0.3f + 0.1f * static_cast<float>(b % 3));
        }
        graph.setSize(width, height);
        available = 2048;
        graph.pumpSpectrum();
    }

    velmora::EqGraphEditor::Spec makeSpec(int bands)
    {
        velmora::EqGraphEditor::Spec s;
        s.numBands = bands;
        s.paramId = [](int band, const char* key) { return id(band, key); };
        s.freqFromValue = [](double v) { return 20.0 * std::pow(1000.0, v); };
        s.gainFromValue = [](double v) { return -18.0 + 36.0 * v; };
        s.qFromValue = [](double v) { return 0.1 * std::pow(100.0, v); };
        s.pullSamples = [this](float* buffer, int capacity)
        {
            const auto n = std::min(available, capacity);
            for (int i = 0; i < n; ++i)
            {
                state = 0.97f * state + 0.03f * (random.nextFloat() * 2.0f - 1.0f);
                buffer[i] = 2.0f * state;
            }
            available -= n;
            return n;
        };
        return s;
    }

    bool juceRunning = (ensureJuceGui(), true);
    velmora::TreeOnlyProcessor owner;
    int available = 0;
    float state = 0.0f;
    juce::Random random{1};
    velmora::EqGraphEditor graph;
};

using velmora::EqGraphEditor;

void BM_EqGraphPaint(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    juce::Image image(juce::Image::ARGB, 600, 300, true);

    for (auto _ : state)
    {
        juce::Graphics g(image);
        rig.graph.paint(g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EqGraphPaint)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_EqGraphUpdateResponse(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        rig.graph.updateResponse();
        benchmark::DoNotOptimize(rig.graph.responseDbAt(1000.0));
    }
}
BENCHMARK(BM_EqGraphUpdateResponse)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

void BM_EqGraphPumpSpectrum(benchmark::State& state)
{
    Rig rig(0);

    for (auto _ : state)
    {
        rig.available = 2048;
        rig.graph.pumpSpectrum();
    }
}
BENCHMARK(BM_EqGraphPumpSpectrum)->Unit(benchmark::kMicrosecond);

} // namespace
