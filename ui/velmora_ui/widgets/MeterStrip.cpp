namespace velmora
{

namespace
{
constexpr int maxHistory = 256;
constexpr int laneHeight = 38;

int historyLengthFor(int rateHz) noexcept
{
    if (rateHz < 3)
        return 8;

    // Compared before multiplying so that absurd rates cannot overflow.
    return rateHz >= maxHistory / 3 + 1 ? maxHistory : 3 * rateHz;
}
} // namespace

MeterStrip::MeterStrip(int rateHz)
    : historyLength(historyLengthFor(rateHz))
{
}

void MeterStrip::addLane(Lane lane)
{
    LaneState state;
    static_cast<Lane&>(state) = std::move(lane);
    lanes.push_back(std::move(state));

    history.resize(lanes.size() * static_cast<size_t>(historyLength),
                   std::numeric_limits<float>::quiet_NaN());
    refreshText(lanes.back());
}

void MeterStrip::push(int index, double value, double hold)
{
    if (index < 0 || static_cast<size_t>(index) >= lanes.size())
        return;

    auto& state = lanes[static_cast<size_t>(index)];
    state.value = value;
    state.hold = hold;
    refreshText(state);

    // Unmeasured values such as -100 are kept as they are; the trace clamps them to its bottom.
    history[static_cast<size_t>(index * historyLength + head)] = static_cast<float>(value);
}

void MeterStrip::advance()
{
    head = (head + 1) % historyLength;
    filled = std::min(filled + 1, historyLength);
    repaint();
}

float MeterStrip::normFor(const Lane& lane, double v) const noexcept
{
    if (lane.hi <= lane.lo)
        return 0.0f;

    return static_cast<float>(juce::jlimit(0.0, 1.0, (v - lane.lo) / (lane.hi - lane.lo)));
}

void MeterStrip::refreshText(LaneState& state)
{
    char buffer[32];

    // -99 and below is how the engine reports "not measured yet".
    if (std::isnan(state.value) || state.value <= -99.0)
    {
        std::snprintf(buffer, sizeof(buffer), "--");
    }
    else
    {
        const auto written =
            std::snprintf(buffer, sizeof(buffer), "%.*f", juce::jlimit(0, 3, state.decimals), state.value);
        const auto used = static_cast<size_t>(juce::jlimit(0, static_cast<int>(sizeof(buffer)) - 1, written));

        if (state.unit.isNotEmpty())
            std::snprintf(buffer + used, sizeof(buffer) - used, " %s", state.unit.toRawUTF8());
    }

    detail::assignIfChanged(state.text, buffer);
}

void MeterStrip::paint(juce::Graphics& g)
{
    const auto captionFont = theme::monoTracked(9.0f, true, 0.12f);
    const auto valueFont = theme::mono(12.0f, false);

    auto area = getLocalBounds();

    for (size_t index = 0; index < lanes.size(); ++index)
    {
        const auto& lane = lanes[index];
        const auto row = area.removeFromTop(laneHeight);
        const auto x = row.getX();
        const auto y = row.getY();
        const auto w = row.getWidth();
        const auto lh = row.getHeight();

        const auto sw = std::min(w, 96);
        const auto g1 = std::min(w - sw, 8);
        const auto left = w - sw - g1;
        const auto th = std::min(lh, 20);
        const auto cw = std::min(left, 66);

        g.setColour(theme::labelDim);
        g.setFont(captionFont);
        g.drawText(lane.label, juce::Rectangle<int>(x, y, cw, th), juce::Justification::centredLeft);

        g.setColour(theme::amber);
        g.setFont(valueFont);
        g.drawText(lane.text, juce::Rectangle<int>(x, y + th, left, lh - th),
                   juce::Justification::centredRight);

        const auto g2 = std::min(left - cw, 8);
        const auto bx = static_cast<float>(x + cw + g2);
        const auto bw = static_cast<float>(left - cw - g2);
        const auto by = static_cast<float>(y + (th - 6) / 2);

        g.setColour(theme::faceEdge);
        g.fillRoundedRectangle(bx, by, bw, 6.0f, 2.0f);

        // A NaN value gives a NaN length, which fails this test: no fill.
        const auto fill = normFor(lane, lane.value) * bw;

        if (fill > 1.0f)
        {
            g.setColour(theme::amber);
            g.fillRoundedRectangle(bx, by, fill, 6.0f, 2.0f);
        }

        // A NaN hold has no position on the bar, so it gets no marker.
        const auto holdPos = normFor(lane, lane.hold);

        if (lane.showHold && !std::isnan(holdPos))
        {
            g.setColour(theme::labelCream);
            g.fillRect(bx + holdPos * bw - 1.0f, by - 2.0f, 2.0f, 10.0f);
        }

        if (filled >= 2)
            paintTrace(g, index, lane, {x + w - sw, y + 8, sw, std::max(lh - 16, 0)});
    }
}

void MeterStrip::paintTrace(juce::Graphics& g, size_t laneIndex, const Lane& lane, juce::Rectangle<int> plot)
{
    trace.clear();

    const auto sx = static_cast<float>(plot.getX());
    const auto sw = static_cast<float>(plot.getWidth());
    const auto ph = static_cast<double>(plot.getHeight());
    const auto yb = static_cast<double>(plot.getBottom());
    const auto* samples = history.data() + laneIndex * static_cast<size_t>(historyLength);
    bool started = false;

    // Oldest to newest, always stretched over the full width however many ticks are held.
    for (int j = 0; j < filled; ++j)
    {
        const auto slot = (j + head + 2 * historyLength - filled) % historyLength;
        const auto v = static_cast<double>(samples[slot]);

        // Never-written samples leave a gap that the line bridges.
        if (std::isnan(v))
            continue;

        const auto n = lane.hi <= lane.lo ? 0.0 : juce::jlimit(0.0, 1.0, (v - lane.lo) / (lane.hi - lane.lo));
        const auto px = sx + sw * static_cast<float>(j) / static_cast<float>(filled - 1);
        const auto py = static_cast<float>(yb - ph * n);

        if (started)
        {
            trace.lineTo(px, py);
        }
        else
        {
            trace.startNewSubPath(px, py);
            started = true;
        }
    }

    if (started)
    {
        g.setColour(theme::amber.withAlpha(0.85f));
        g.strokePath(trace, juce::PathStrokeType(1.0f));
    }
}

} // namespace velmora
