#include "../velmora_ui.h"
#include "../detail/TextBuffer.h"

#include <cstdio>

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
    , captionFont(theme::monoTracked(9.0f, true, 0.12f))
    , valueFont(theme::mono(12.0f, false))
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

    valueTexts.resize(lanes.size());
    traces.resize(lanes.size());
    shown.resize(lanes.size());
    staticLayer.invalidate();
    repaint();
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
    repaintChanges();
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

MeterStrip::LaneGeometry MeterStrip::geometryFor(size_t laneIndex) const
{
    // Rows are taken from the top, each up to 38 px; the last ones may get less, or nothing.
    const auto bounds = getLocalBounds();
    const auto top =
        static_cast<int>(std::min<size_t>(laneIndex * laneHeight, static_cast<size_t>(bounds.getHeight())));
    const auto lh = std::min(bounds.getHeight() - top, laneHeight);
    const auto x = bounds.getX();
    const auto y = bounds.getY() + top;
    const auto w = bounds.getWidth();

    const auto sw = std::min(w, 96);
    const auto g1 = std::min(w - sw, 8);
    const auto left = w - sw - g1;
    const auto th = std::min(lh, 20);
    const auto cw = std::min(left, 66);
    const auto g2 = std::min(left - cw, 8);

    LaneGeometry geo;
    geo.row = {x, y, w, lh};
    geo.caption = {x, y, cw, th};
    geo.valueLine = {x, y + th, left, lh - th};
    geo.plot = {x + w - sw, y + 8, sw, std::max(lh - 16, 0)};
    geo.bx = static_cast<float>(x + cw + g2);
    geo.bw = static_cast<float>(left - cw - g2);
    geo.by = static_cast<float>(y + (th - 6) / 2);
    return geo;
}

float MeterStrip::fillFor(const LaneState& lane, const LaneGeometry& geo) const noexcept
{
    // A NaN value gives a NaN length, which fails this test: no fill.
    const auto fill = normFor(lane, lane.value) * geo.bw;
    return fill > 1.0f ? fill : 0.0f;
}

float MeterStrip::holdXFor(const LaneState& lane, const LaneGeometry& geo) const noexcept
{
    // A NaN hold has no position on the bar, so it gets no marker.
    const auto holdPos = normFor(lane, lane.hold);
    return lane.showHold && !std::isnan(holdPos) ? geo.bx + holdPos * geo.bw
                                                 : std::numeric_limits<float>::quiet_NaN();
}

CachedText& MeterStrip::valueTextFor(size_t laneIndex, const LaneGeometry& geo)
{
    auto& text = valueTexts[laneIndex];
    text.update(lanes[laneIndex].text, valueFont, geo.valueLine, juce::Justification::centredRight);
    return text;
}

const MeterStrip::Trace& MeterStrip::traceFor(size_t laneIndex, const LaneGeometry& geo)
{
    const auto& lane = lanes[laneIndex];
    auto& cached = traces[laneIndex];

    const auto sx = static_cast<float>(geo.plot.getX());
    const auto sw = static_cast<float>(geo.plot.getWidth());
    const auto ph = static_cast<double>(geo.plot.getHeight());
    const auto yb = static_cast<double>(geo.plot.getBottom());
    const auto* samples = history.data() + laneIndex * static_cast<size_t>(historyLength);

    // Oldest to newest, always stretched over the full width however many ticks are held.
    // Never-written samples leave a gap that the line bridges.
    auto& points = scratchPoints;
    points.clear();

    if (filled >= 2)
    {
        for (int j = 0; j < filled; ++j)
        {
            const auto slot = (j + head + 2 * historyLength - filled) % historyLength;
            const auto v = static_cast<double>(samples[slot]);

            if (std::isnan(v))
                continue;

            const auto n =
                lane.hi <= lane.lo ? 0.0 : juce::jlimit(0.0, 1.0, (v - lane.lo) / (lane.hi - lane.lo));
            points.emplace_back(sx + sw * static_cast<float>(j) / static_cast<float>(filled - 1),
                                static_cast<float>(yb - ph * n));
        }
    }

    if (points == cached.points)
        return cached;

    cached.points = points;
    ++cached.version;
    cached.stroke.clear();
    cached.area = {};

    cached.line.clear();

    if (!points.empty())
    {
        cached.line.startNewSubPath(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            cached.line.lineTo(points[i]);

        // The outline that the software renderer's strokePath() fills; made of straight
        // segments only, it does not depend on the display scale.
        juce::PathStrokeType(1.0f).createStrokedPath(cached.stroke, cached.line);
        // The renderer's edge tables place nearly flat edges with a rounded slope, so their
        // anti-aliasing can reach a few pixels past the line's ends.
        cached.area = cached.stroke.getBounds().expanded(8.0f, 2.0f).getSmallestIntegerContainer();
    }

    return cached;
}

void MeterStrip::repaintChanges()
{
    // After a resize (or before the first tick) nothing on screen can be relied on.
    const bool sameBounds = getLocalBounds() == shownBounds;
    shownBounds = getLocalBounds();

    if (!sameBounds)
        repaint();

    for (size_t index = 0; index < lanes.size(); ++index)
    {
        const auto& lane = lanes[index];
        const auto geo = geometryFor(index);
        auto& before = shown[index];

        Shown now;
        now.valid = true;
        now.text = lane.text;
        now.textArea = valueTextFor(index, geo).getInkArea();
        now.fill = fillFor(lane, geo);
        now.holdX = holdXFor(lane, geo);
        const auto& laneTrace = traceFor(index, geo);
        now.traceArea = laneTrace.area;
        now.traceVersion = laneTrace.version;

        if (sameBounds && !before.valid)
            repaint(geo.row);

        if (sameBounds && before.valid)
        {
            if (now.text != before.text)
                repaint(now.textArea.getUnion(before.textArea));

            if (!juce::exactlyEqual(now.fill, before.fill))
            {
                // Only the bar between the two ends changes, plus the rounded end's corner; a fill
                // this short has its corners clamped, so it is redrawn from the bar's start.
                const auto lo = std::min(now.fill, before.fill);
                const auto hi = std::max(now.fill, before.fill);
                const auto from = lo <= 4.0f ? geo.bx : geo.bx + lo - 2.0f;
                repaint(juce::Rectangle<float>(from, geo.by, geo.bx + hi - from, 6.0f)
                            .expanded(2.0f)
                            .getSmallestIntegerContainer());
            }

            const auto holdChanged = std::isnan(now.holdX) != std::isnan(before.holdX) ||
                                     (!std::isnan(now.holdX) && !juce::exactlyEqual(now.holdX, before.holdX));

            if (holdChanged)
            {
                const auto marker = [&geo](float hx)
                {
                    return std::isnan(hx) ? juce::Rectangle<int>()
                                          : juce::Rectangle<float>(hx - 1.0f, geo.by - 2.0f, 2.0f, 10.0f)
                                                .expanded(2.0f)
                                                .getSmallestIntegerContainer();
                };
                repaint(marker(now.holdX).getUnion(marker(before.holdX)));
            }

            if (now.traceVersion != before.traceVersion)
                repaint(now.traceArea.getUnion(before.traceArea));
        }

        before = std::move(now);
    }
}

void MeterStrip::paintStaticLayer(juce::Graphics& g)
{
    for (size_t index = 0; index < lanes.size(); ++index)
    {
        const auto geo = geometryFor(index);

        g.setColour(theme::labelDim);
        g.setFont(captionFont);
        g.drawText(lanes[index].label, geo.caption, juce::Justification::centredLeft);
    }
}

void MeterStrip::paint(juce::Graphics& g)
{
    // Captions never change between ticks; they come from the cached picture. The bar tracks are
    // not cached with them: a rounded shape's anti-aliasing depends on where in the window it is
    // rasterised, so a cached track could differ from a painted one by a step at its corners,
    // and tracks are drawn only where the repainted region crosses a bar anyway.
    staticLayer.draw(g, getWidth(), getHeight(), [this](juce::Graphics& layer) { paintStaticLayer(layer); });

    for (size_t index = 0; index < lanes.size(); ++index)
    {
        const auto& lane = lanes[index];
        const auto geo = geometryFor(index);

        if (!g.clipRegionIntersects(geo.row))
            continue;

        g.setColour(theme::amber);
        valueTextFor(index, geo).draw(g);

        // The bar with its hold marker, when the repainted region reaches it. Shapes are filled
        // through a clip narrowed to the bar: the renderer sizes its edge tables to the clip's
        // bounds, which for a window's scattered regions would span most of the strip.
        const auto barZone = juce::Rectangle<float>(geo.bx, geo.by - 2.0f, geo.bw, 10.0f)
                                 .expanded(2.0f)
                                 .getSmallestIntegerContainer();

        if (g.clipRegionIntersects(barZone))
        {
            const juce::Graphics::ScopedSaveState saved(g);
            g.reduceClipRegion(barZone);
            g.setColour(theme::faceEdge);
            g.fillRoundedRectangle(geo.bx, geo.by, geo.bw, 6.0f, 2.0f);

            const auto fill = fillFor(lane, geo);

            if (fill > 0.0f)
            {
                g.setColour(theme::amber);
                g.fillRoundedRectangle(geo.bx, geo.by, fill, 6.0f, 2.0f);
            }

            const auto holdX = holdXFor(lane, geo);

            if (!std::isnan(holdX))
            {
                g.setColour(theme::labelCream);
                g.fillRect(holdX - 1.0f, geo.by - 2.0f, 2.0f, 10.0f);
            }
        }

        const auto& laneTrace = traceFor(index, geo);

        if (!laneTrace.stroke.isEmpty() && g.clipRegionIntersects(laneTrace.area))
        {
            const juce::Graphics::ScopedSaveState saved(g);
            g.reduceClipRegion(laneTrace.area);
            g.setColour(theme::amber.withAlpha(0.85f));

            // The software renderer strokes by filling exactly this outline, so it is filled
            // from the cache; other renderers stroke the line natively.
            if (dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext()) != nullptr)
                g.fillPath(laneTrace.stroke);
            else
                g.strokePath(laneTrace.line, juce::PathStrokeType(1.0f));
        }
    }
}

} // namespace velmora
