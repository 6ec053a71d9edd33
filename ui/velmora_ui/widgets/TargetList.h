#pragma once

namespace velmora
{

/** A column of named numbers: a dim caption on the left and an amber value on the right. */
class TargetList : public juce::Component
{
public:
    struct Row
    {
        juce::String label;
        juce::String unit;
        bool showSign = false;
        int decimals = 0;
        juce::String text;
    };

    TargetList();

    /** Appends a row (label upper-cased, decimals clamped to 0...3) already showing the value 0. */
    void addRow(juce::String const& label, juce::String const& unit, bool showSign, int decimals);

    /** Formats the row's value and repaints only if the text changed; bad indices are ignored. */
    void setValue(int index, double value);

    const std::vector<Row>& getRows() const noexcept { return rows; }

    void paint(juce::Graphics& g) override;

private:
    juce::Rectangle<int> rowArea(size_t index) const;
    CachedText& valueTextFor(size_t index);

    std::vector<Row> rows;

    // Captions are painted once into a picture; each value is laid out once per change.
    juce::Font captionFont;
    juce::Font valueFont;
    LayerCache captions;
    std::vector<CachedText> valueTexts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TargetList)
};

} // namespace velmora
