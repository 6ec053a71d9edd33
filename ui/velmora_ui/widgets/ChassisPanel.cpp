/*
 * Paints the window's face through a LayerCache and divides the window into the panel, its header
 * and the content area inside fixed margins.
 */
#include "../velmora_ui.h"
#include "../detail/FramedFace.h"

namespace velmora
{

ChassisPanel::ChassisPanel()
{
    // The face sits behind everything; clicks belong to the controls placed over it.
    setInterceptsMouseClicks(false, false);
}

// Example: bounds of 400 x 300 at the origin give a header of 360 x 26 at (20, 14) and content of
// 360 x 238 at (20, 48). Bounds that are too short shrink the header and then the gap, down to an
// empty content rectangle.
juce::Rectangle<int> ChassisPanel::layoutFrame(juce::Rectangle<int> bounds, ChassisPanel& panel,
                                               juce::Component& header)
{
    constexpr int marginX = 20;
    constexpr int marginY = 14;
    constexpr int headerHeight = 26;
    constexpr int headerGap = 8;

    panel.setBounds(bounds);

    const auto innerX = bounds.getX() + marginX;
    const auto innerY = bounds.getY() + marginY;
    const auto innerW = std::max(bounds.getWidth() - 2 * marginX, 0);
    const auto innerH = std::max(bounds.getHeight() - 2 * marginY, 0);

    const auto hh = std::min(innerH, headerHeight);
    header.setBounds(innerX, innerY, innerW, hh);

    const auto rest = innerH - hh;
    const auto gap = std::min(rest, headerGap);
    return {innerX, innerY + hh + gap, innerW, rest - gap};
}

void ChassisPanel::paint(juce::Graphics& g)
{
    if (getWidth() < 4 || getHeight() < 4)
        return;

    face.draw(g, getWidth(), getHeight(),
              [this](juce::Graphics& layer) { detail::paintFramedFace(layer, getLocalBounds()); });
}

} // namespace velmora
