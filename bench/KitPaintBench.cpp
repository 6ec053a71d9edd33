// Paint costs of the kit's knob and needle meter, rendered in software into an image as JUCE does
// for a window on Linux. The needle meter's face is cached: a warm paint draws the cached image and
// the needle, a rebuild draws the whole face again.
#include <velmora_ui/support/TreeOnlyProcessor.h>
#include "KitBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using velmora::NeedleMeter;
using velmora::VelmoraKnob;
using velmora::bench::ensureJuce;

struct Canvas
{
    Canvas(int width, int height, float scale)
        : image(juce::Image::ARGB, juce::roundToInt(width * scale), juce::roundToInt(height * scale), true)
        , g(image)
    {
        g.addTransform(juce::AffineTransform::scale(scale));
    }

    juce::Image image;
    juce::Graphics g;
};

NeedleMeter makeMeter()
{
    return {[] { return -6.0; }, NeedleMeter::Mode::reversed, {0.0, -20.0}, "Gain reduction"};
}

// A paint with the face already built for this size and scale.
void NeedlePaintWarm(benchmark::State& state)
{
    ensureJuce();
    const auto scale = static_cast<float>(state.range(0));
    auto meter = makeMeter();
    meter.setSize(200, 120);
    meter.timerCallback();
    Canvas canvas(200, 120, scale);
    meter.paint(canvas.g);

    for (auto _ : state)
    {
        meter.paint(canvas.g);
        benchmark::ClobberMemory();
    }
}

// A paint after a resize: the face is built again, then drawn with the needle. The height
// alternates between 120 and 121 so that every paint finds the cache stale.
void NeedlePaintAfterResize(benchmark::State& state)
{
    ensureJuce();
    const auto scale = static_cast<float>(state.range(0));
    auto meter = makeMeter();
    meter.timerCallback();
    Canvas canvas(200, 121, scale);
    int height = 120;

    for (auto _ : state)
    {
        meter.setSize(200, height);
        meter.paint(canvas.g);
        benchmark::ClobberMemory();
        height = height == 120 ? 121 : 120;
    }
}

// The whole knob: caption, value text and the dial, 84 x 91 with a 64-px dial.
void KnobPaint(benchmark::State& state)
{
    ensureJuce();
    velmora::TreeOnlyProcessor processor("Bench",
                                         {std::make_unique<juce::AudioParameterFloat>(
                                             juce::ParameterID{"gain", 1}, "Gain",
                                             juce::NormalisableRange<float>(-24.0f, 24.0f, 0.1f), 6.0f)});
    VelmoraKnob knob(processor.apvts, "gain", "Gain",
                     [](double v) { return juce::String::formatted("%.1f dB", v); });
    knob.setSize(84, 91);
    const auto scale = static_cast<float>(state.range(0));
    Canvas canvas(84, 91, scale);

    for (auto _ : state)
    {
        knob.paintEntireComponent(canvas.g, true);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(NeedlePaintWarm)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(NeedlePaintAfterResize)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(KnobPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
