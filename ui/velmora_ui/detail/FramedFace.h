#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmora::detail
{

// The framed face shared by the chassis and the module cards: a vertical gradient inside a 2-px
// dark frame one pixel in from the edge, with a faint light hairline just inside the frame.
inline void paintFramedFace(juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto area = bounds.toFloat();
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    g.setGradientFill(
        juce::ColourGradient(theme::faceTop, x + w * 0.5f, y, theme::faceBottom, x + w * 0.5f, y + h, false));
    g.fillRect(area);

    g.setColour(theme::faceEdge);
    g.drawRect(juce::Rectangle<float>(x + 1.0f, y + 1.0f, std::max(w - 2.0f, 0.0f), std::max(h - 2.0f, 0.0f)),
               2.0f);

    g.setColour(theme::labelCream.withAlpha(0.07f));
    g.drawRect(juce::Rectangle<float>(x + 2.5f, y + 2.5f, std::max(w - 5.0f, 0.0f), std::max(h - 5.0f, 0.0f)),
               1.0f);
}

} // namespace velmora::detail
