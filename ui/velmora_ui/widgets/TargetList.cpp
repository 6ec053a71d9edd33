/*
 * Lays out and paints the list: each row takes a 19 px band from the top. Captions are drawn
 * through the captions layer cache and values through a CachedText entry kept at the same index as
 * the row. addRow keeps valueTexts as long as rows and invalidates the caption layer. setValue
 * formats into the row's text and repaints only the union of the old and new ink areas.
 */
#include "../velmora_ui.h"
#include "../detail/TextBuffer.h"

#include <cstdio>

namespace velmora
{

namespace
{
constexpr int rowHeight = 19;
} // namespace

TargetList::TargetList()
    : captionFont(theme::monoTracked(9.0f, true, 0.12f))
    , valueFont(theme::mono(11.0f, false))
{
}

void TargetList::addRow(juce::String const& label, juce::String const& unit, bool showSign, int decimals)
{
    Row row;
    row.label = label.toUpperCase();
    row.unit = unit;
    row.showSign = showSign;
    row.decimals = juce::jlimit(0, 3, decimals);
    rows.push_back(std::move(row));
    valueTexts.resize(rows.size());
    captions.invalidate();
    repaint(rowArea(rows.size() - 1));

    // Fills the new row's text at once, for example "+0.00 dB" with sign, two decimals and unit
    // dB.
    setValue(static_cast<int>(rows.size()) - 1, 0.0);
}

void TargetList::setValue(int index, double value)
{
    if (index < 0 || static_cast<size_t>(index) >= rows.size())
        return;

    auto& row = rows[static_cast<size_t>(index)];

    // A negative zero passes the sign test and then prints its own minus ("+-0.0"): show it as 0.
    const auto v = value >= 0.0 ? std::abs(value) : value;
    char buffer[32];
    // snprintf cuts output longer than 31 characters rather than overrunning the buffer.
    std::snprintf(buffer, sizeof(buffer), "%s%.*f%s%s", row.showSign && v >= 0.0 ? "+" : "", row.decimals, v,
                  row.unit.isNotEmpty() ? " " : "", row.unit.toRawUTF8());

    // Read before the text changes, so the repaint also covers the old glyphs.
    const auto before = valueTexts[static_cast<size_t>(index)].getInkArea();

    // Only the value's own spot changes: the old glyphs and the new ones.
    if (detail::assignIfChanged(row.text, buffer))
        repaint(before.getUnion(valueTextFor(static_cast<size_t>(index)).getInkArea()));
}

juce::Rectangle<int> TargetList::rowArea(size_t index) const
{
    // Rows are taken from the top, each up to 19 px; the last ones may get less, or nothing.
    const auto bounds = getLocalBounds();
    // For index 3 in a 50 px tall list: top = min(57, 50) = 50 and the height is 0.
    const auto top =
        static_cast<int>(std::min<size_t>(index * rowHeight, static_cast<size_t>(bounds.getHeight())));
    return {bounds.getX(), bounds.getY() + top, bounds.getWidth(),
            std::min(bounds.getHeight() - top, rowHeight)};
}

CachedText& TargetList::valueTextFor(size_t index)
{
    auto& text = valueTexts[index];
    // Updated against the row's current area on each call, so size changes are followed in both
    // setValue and paint.
    text.update(rows[index].text, valueFont, rowArea(index), juce::Justification::centredRight);
    return text;
}

void TargetList::paint(juce::Graphics& g)
{
    captions.draw(g, getWidth(), getHeight(),
                  [this](juce::Graphics& layer)
                  {
                      layer.setColour(theme::labelDim);
                      layer.setFont(captionFont);

                      for (size_t index = 0; index < rows.size(); ++index)
                          layer.drawText(rows[index].label, rowArea(index), juce::Justification::centredLeft);
                  });

    g.setColour(theme::amber);

    for (size_t index = 0; index < rows.size(); ++index)
        valueTextFor(index).draw(g);
}

} // namespace velmora
