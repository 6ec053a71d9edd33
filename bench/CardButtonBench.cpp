// Paint cost of the module card and the learn button, each on its own (children excluded) and,
// for the card, with typical children, into an image of the widget's size.
#include "KitBenchSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using velmora::bench::ensureJuce;

struct PaintableLearnButton : velmora::LearnButton
{
    using velmora::LearnButton::paintButton;
};

// Steady paints copy the cached face; a bypass change (or a resize) draws it afresh.
void BM_ModuleCardPaint(benchmark::State& state)
{
    ensureJuce();
    velmora::ModuleCard card("Drive");
    card.setBounds(0, 0, 240, 120);
    const auto redrawFace = state.range(0) != 0;

    juce::Image image(juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
    juce::Graphics g(image);

    for (auto _ : state)
    {
        if (redrawFace)
            card.setBypassed(!card.isBypassed());

        card.paint(g);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(BM_ModuleCardPaint)->ArgName("redrawFace")->Arg(0)->Arg(1);

void BM_ModuleCardPaintWithChildren(benchmark::State& state)
{
    ensureJuce();
    velmora::ModuleCard card("Drive");
    velmora::VelmoraToggle bypass("BYPASS"), low("LOW"), mid("MID"), high("HIGH");
    for (auto* c : {&low, &mid, &high})
        card.addControl(*c);
    card.setBypassComponent(&bypass, 56);
    card.setBounds(0, 0, 240, 120);
    card.setBypassed(state.range(0) != 0); // greyed children are composited through a layer

    juce::Image image(juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
    juce::Graphics g(image);

    for (auto _ : state)
    {
        card.paintEntireComponent(g, true);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(BM_ModuleCardPaintWithChildren)->ArgName("bypassed")->Arg(0)->Arg(1);

void BM_LearnButtonPaint(benchmark::State& state)
{
    ensureJuce();
    PaintableLearnButton button;
    button.setSize(120, 28);
    button.setState(static_cast<velmora::LearnButton::State>(state.range(0)), 0.6);

    juce::Image image(juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g(image);

    for (auto _ : state)
    {
        button.paintButton(g, false, false);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
// idle, listening at 60 %, setting levels, learned (flashing)
BENCHMARK(BM_LearnButtonPaint)->ArgName("state")->DenseRange(0, 3);

} // namespace
