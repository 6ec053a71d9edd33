#pragma once

#include <velmora_ui/velmora_ui.h>

#include <array>

// Six vertical bars for the readout's band shares; hovering a bar highlights it and sets a
// tooltip with the band's range and share.
class BandShareRow : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int numBands = 6;

    BandShareRow();
    ~BandShareRow() override;

    // Takes six shares in band order; only moves larger than 0.0001 are stored and repainted.
    void setShares(const double* values);
    juce::Rectangle<int> barArea(int index) const;

    double getShare(int index) const { return shares[static_cast<size_t>(juce::jlimit(0, 5, index))]; }
    int getHovered() const noexcept { return hovered; }

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    struct Geometry
    {
        int slot = 0, barWidth = 0, barHeight = 0, caption = 0;
    };
    Geometry barGeometry() const;

    std::array<double, numBands> shares{};
    int hovered = -1;

    // Tracks and captions, painted once per size, scale and hovered bar.
    velmora::LayerCache staticLayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BandShareRow)
};
