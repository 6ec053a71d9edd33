#include "BandShareRow.h"

#include <cmath>

namespace theme = velmora::theme;

namespace
{
constexpr int captionHeight = 11;
constexpr double fullScaleShare = 0.55; // a share this large fills its bar
constexpr double changeThreshold = 0.0001;

constexpr const char* captions[] = {"20-60", "60-150", "150-400", ".4-2k", "2-6k", "6-16k"};
constexpr const char* ranges[] = {"20-60 Hz",     "60-150 Hz", "150-400 Hz",
                                  "400 Hz-2 kHz", "2-6 kHz",   "6-16 kHz"};

// Bar fill in whole pixels, halves away from zero; anything not a finite share fills nothing.
int fillPixels(double share, int barHeight)
{
    const double level = juce::jlimit(0.0, 1.0, share / fullScaleShare);
    if (!std::isfinite(level))
        return 0;
    return static_cast<int>(std::round(level * barHeight));
}

// The level as painted: a fill under one pixel is not drawn.
int levelPixels(double share, int barHeight)
{
    const int fill = juce::jmin(barHeight, fillPixels(share, barHeight));
    return fill >= 1 ? fill : 0;
}
} // namespace

BandShareRow::Geometry BandShareRow::barGeometry() const
{
    Geometry geometry;
    geometry.slot = getWidth() / numBands;
    const int height = juce::jmax(getHeight(), 0);
    geometry.barWidth = juce::jmax(geometry.slot - 6, 0);
    geometry.caption = juce::jmin(height, captionHeight);
    geometry.barHeight = height - geometry.caption;
    return geometry;
}

BandShareRow::BandShareRow()
{
    setInterceptsMouseClicks(true, false);
}

BandShareRow::~BandShareRow() = default;

void BandShareRow::setShares(const double* values)
{
    if (values == nullptr)
        return;

    // Shares drifting in their fifth decimal would otherwise repaint the row at the tick rate;
    // of a stored move, only the rows of pixels that the bar's level crosses are repainted.
    const auto geometry = barGeometry();
    juce::Rectangle<int> changed;
    for (size_t i = 0; i < shares.size(); ++i)
    {
        if (std::abs(shares[i] - values[i]) > changeThreshold)
        {
            const int before = levelPixels(shares[i], geometry.barHeight);
            shares[i] = values[i];
            const int after = levelPixels(shares[i], geometry.barHeight);
            if (before != after)
            {
                const int x = geometry.slot * static_cast<int>(i) + 3;
                const int top = geometry.barHeight - juce::jmax(before, after);
                changed = changed.getUnion({x, top, geometry.barWidth, std::abs(after - before)});
            }
        }
    }
    if (!changed.isEmpty())
        repaint(changed);
}

juce::Rectangle<int> BandShareRow::barArea(int index) const
{
    const int slot = getWidth() / numBands;
    return {index * slot, 0, slot, getHeight()};
}

void BandShareRow::mouseMove(const juce::MouseEvent& event)
{
    const int slot = juce::jmax(getWidth() / numBands, 1);
    const int index = juce::jlimit(0, numBands - 1, event.getEventRelativeTo(this).getPosition().x / slot);
    if (index == hovered)
        return;

    // Built only on entering a bar: the tooltip keeps the share of that moment.
    hovered = index;
    staticLayer.invalidate();
    const auto band = static_cast<size_t>(index);
    setTooltip(juce::String(ranges[band]) + "   " + juce::String(shares[band] * 100.0, 1) + " %");
    repaint();
}

void BandShareRow::mouseExit(const juce::MouseEvent&)
{
    hovered = -1;
    staticLayer.invalidate();
    repaint();
}

void BandShareRow::paint(juce::Graphics& g)
{
    const auto geometry = barGeometry();

    // Tracks and captions change only with the hovered bar: they come from the cached picture.
    staticLayer.draw(g, getWidth(), getHeight(),
                     [this, geometry](juce::Graphics& layer)
                     {
                         layer.setFont(theme::monoTracked(8.0f, true, 0.12f));
                         for (int i = 0; i < numBands; ++i)
                         {
                             const int x = geometry.slot * i + 3;
                             layer.setColour(theme::faceEdge);
                             layer.fillRect(x, 0, geometry.barWidth, geometry.barHeight);

                             layer.setColour(i == hovered ? theme::labelCream : theme::labelDim);
                             layer.drawText(captions[static_cast<size_t>(i)], x, geometry.barHeight,
                                            geometry.barWidth, geometry.caption, juce::Justification::centred,
                                            false);
                         }
                     });

    for (int i = 0; i < numBands; ++i)
    {
        const int fill = levelPixels(shares[static_cast<size_t>(i)], geometry.barHeight);
        if (fill >= 1)
        {
            g.setColour(i == hovered ? theme::amber.brighter(0.2f) : theme::amber);
            g.fillRect(geometry.slot * i + 3, geometry.barHeight - fill, geometry.barWidth, fill);
        }
    }
}
