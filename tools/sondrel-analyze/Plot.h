#pragma once

#include "Analysis.h"

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace sondrel
{
// Loudness over time for one input, in the kit's colours and letters: momentary and short-term
// curves, the integrated loudness and the profile's target as lines, the true-peak maximum marked,
// time and LUFS axes labelled.
class Plot
{
public:
    static constexpr int width = 960;
    static constexpr int height = 400;

    // The plotting area inside the picture, where the curves are drawn.
    static juce::Rectangle<int> area();
    static float yFor(double lufs, double topLufs, double bottomLufs);

    static juce::Image render(const std::string& title, const Analysis& analysis);
};
} // namespace sondrel
