namespace velmora
{

ChassisPanel::ChassisPanel()
{
    // The face sits behind everything; clicks belong to the controls placed over it.
    setInterceptsMouseClicks(false, false);
}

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

    face.draw(g, getWidth(), getHeight(), [this](juce::Graphics& layer) { paintFace(layer); });
}

void ChassisPanel::paintFace(juce::Graphics& g) const
{
    const auto area = getLocalBounds().toFloat();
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

} // namespace velmora
