#pragma once

namespace velmora
{

/** A fixed set of named verdicts, each lit or dark: a column of labelled dots, or a wrapping row
    of pill-shaped chips. */
class VerdictChips : public juce::Component
{
public:
    struct Chip
    {
        juce::String label;
        int width = 0;
        bool active = false;
    };

    VerdictChips() = default;

    /** Appends a dark chip; the label is upper-cased and measured once here. */
    void addChip(juce::String const& label);

    void setVertical(bool shouldBeVertical);
    bool isVertical() const noexcept { return vertical; }

    /** Lights or darkens a chip; indices outside the chips are ignored. */
    void setActive(int index, bool shouldBeActive);
    bool isActive(int index) const;

    /** The height that paint() uses when laid out at the given width. */
    int preferredHeight(int width) const;

    /** The chip rectangles for the given chip widths, in order: a column of 24-px rows 30 px
        apart, or a left-to-right flow of 20-px chips that wraps into rows 26 px apart. */
    static std::vector<juce::Rectangle<int>> layoutChips(const std::vector<int>& chipWidths, bool vertical,
                                                         int width);

    const std::vector<Chip>& getChips() const noexcept { return chips; }

    void paint(juce::Graphics& g) override;

private:
    std::vector<juce::Rectangle<int>> layoutFor(int width) const;

    std::vector<Chip> chips;
    bool vertical = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VerdictChips)
};

} // namespace velmora
