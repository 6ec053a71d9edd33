namespace velmora
{

void TargetList::addRow(juce::String const& label, juce::String const& unit, bool showSign, int decimals)
{
    Row row;
    row.label = label.toUpperCase();
    row.unit = unit;
    row.showSign = showSign;
    row.decimals = juce::jlimit(0, 3, decimals);
    rows.push_back(std::move(row));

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
    std::snprintf(buffer, sizeof(buffer), "%s%.*f%s%s", row.showSign && v >= 0.0 ? "+" : "", row.decimals, v,
                  row.unit.isNotEmpty() ? " " : "", row.unit.toRawUTF8());

    if (detail::assignIfChanged(row.text, buffer))
        repaint();
}

void TargetList::paint(juce::Graphics& g)
{
    const auto captionFont = theme::monoTracked(9.0f, true, 0.12f);
    const auto valueFont = theme::mono(11.0f, false);
    auto area = getLocalBounds();

    for (const auto& row : rows)
    {
        const auto r = area.removeFromTop(19);

        g.setColour(theme::labelDim);
        g.setFont(captionFont);
        g.drawText(row.label, r, juce::Justification::centredLeft);

        g.setColour(theme::amber);
        g.setFont(valueFont);
        g.drawText(row.text, r, juce::Justification::centredRight);
    }
}

} // namespace velmora
