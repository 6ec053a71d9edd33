#include "PluginEditor.h"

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
} // namespace

VelmoraSondrelEditor::BandShareRow::BandShareRow()
{
    setInterceptsMouseClicks(true, false);
}

VelmoraSondrelEditor::BandShareRow::~BandShareRow() = default;

void VelmoraSondrelEditor::BandShareRow::setShares(const double* values)
{
    if (values == nullptr)
        return;

    // Shares drifting in their fifth decimal would otherwise repaint the row at the tick rate.
    bool changed = false;
    for (size_t i = 0; i < shares.size(); ++i)
    {
        if (std::abs(shares[i] - values[i]) > changeThreshold)
        {
            shares[i] = values[i];
            changed = true;
        }
    }
    if (changed)
        repaint();
}

juce::Rectangle<int> VelmoraSondrelEditor::BandShareRow::barArea(int index) const
{
    const int slot = getWidth() / numBands;
    return {index * slot, 0, slot, getHeight()};
}

void VelmoraSondrelEditor::BandShareRow::mouseMove(const juce::MouseEvent& event)
{
    const int slot = juce::jmax(getWidth() / numBands, 1);
    const int index = juce::jlimit(0, numBands - 1, event.getEventRelativeTo(this).getPosition().x / slot);
    if (index == hovered)
        return;

    // Built only on entering a bar: the tooltip keeps the share of that moment.
    hovered = index;
    const auto band = static_cast<size_t>(index);
    setTooltip(juce::String(ranges[band]) + "   " + juce::String(shares[band] * 100.0, 1) + " %");
    repaint();
}

void VelmoraSondrelEditor::BandShareRow::mouseExit(const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void VelmoraSondrelEditor::BandShareRow::paint(juce::Graphics& g)
{
    const int slot = getWidth() / numBands;
    const int height = juce::jmax(getHeight(), 0);
    const int barWidth = juce::jmax(slot - 6, 0);
    const int caption = juce::jmin(height, captionHeight);
    const int barHeight = height - caption;

    g.setFont(theme::monoTracked(8.0f, true, 0.12f));
    for (int i = 0; i < numBands; ++i)
    {
        const auto band = static_cast<size_t>(i);
        const int x = slot * i + 3;
        const bool isHovered = i == hovered;

        g.setColour(theme::faceEdge);
        g.fillRect(x, 0, barWidth, barHeight);

        const int fill = juce::jmin(barHeight, fillPixels(shares[band], barHeight));
        if (fill >= 1)
        {
            g.setColour(isHovered ? theme::amber.brighter(0.2f) : theme::amber);
            g.fillRect(x, barHeight - fill, barWidth, fill);
        }

        g.setColour(isHovered ? theme::labelCream : theme::labelDim);
        g.drawText(captions[band], x, barHeight, barWidth, caption, juce::Justification::centred, false);
    }
}
