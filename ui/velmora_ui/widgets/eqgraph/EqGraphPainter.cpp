/*
 * Paints the EQ graph in a fixed order from what the EqGraphEditor reports: the spectrum fill, the
 * grid, the summed response curve and its fill, the band nodes, then the readout and the border.
 * The first four layers are clipped to the rounded graph area, while the readout and border are
 * drawn after the clip is restored. buildCurve redesigns the response through the graph before
 * sampling it, and both paintCurve and curveExtent use it. The three paths are members, so their
 * storage is reused from one paint to the next.
 */
#include "../../velmora_ui.h"

namespace velmora
{

namespace
{
constexpr float nodeDiameter = 11.0f;
constexpr float activeNodeDiameter = 15.95f;
constexpr float cornerRadius = 6.0f;

constexpr double freqTicks[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
} // namespace

void EqGraphPainter::paint(juce::Graphics& g, EqGraphEditor& graph)
{
    const auto area = graph.graphArea();

    // Below 8 px in either direction there is no room for the layers, so nothing is drawn, not
    // even the border.
    if (area.getWidth() < 8.0f || area.getHeight() < 8.0f)
        return;

    g.setColour(theme::bg);
    g.fillRoundedRectangle(area, cornerRadius);

    {
        // The saved state drops the rounded clip again when the block ends, so the readout below
        // can be drawn without it.
        juce::Graphics::ScopedSaveState saved(g);
        juce::Path clip;
        clip.addRoundedRectangle(area, cornerRadius);
        g.reduceClipRegion(clip);

        paintSpectrum(g, graph, area);
        paintGrid(g, graph, area);
        paintCurve(g, graph, area);
        paintNodes(g, graph);
    }

    paintReadout(g, graph, area);

    g.setColour(theme::faceEdge);
    // A 1.5 px stroke is centred on its rectangle, so the rectangle is inset by half a pixel and
    // shrunk by one; the max keeps the size from going negative.
    g.drawRoundedRectangle({area.getX() + 0.5f, area.getY() + 0.5f, std::max(area.getWidth() - 1.0f, 0.0f),
                            std::max(area.getHeight() - 1.0f, 0.0f)},
                           cornerRadius, 1.5f);
}

void EqGraphPainter::paintSpectrum(juce::Graphics& g, const EqGraphEditor& graph, juce::Rectangle<float> area)
{
    // The path is cleared first, so when there is nothing to draw getSpectrumPath reports an empty
    // outline rather than the previous frame's.
    spectrumPath.clear();

    if (!graph.isSpectrumReady())
        return;

    const auto& levels = graph.getSpectrumDb();
    const auto floorDb = EqGraphEditor::spectrumFloor;
    const auto fs = graph.sampleRate();
    const auto bottom = area.getBottom();
    spectrumPath.startNewSubPath(area.getX(), bottom);
    bool any = false;

    // Bin 0 is skipped. Bin i lies at fs * i / fftSize, so at 48 kHz with 2048 points bin 1 is
    // about 23.4 Hz; bins below the graph's lowest frequency are passed over and the loop stops at
    // the first one above its highest.
    for (size_t i = 1; i < static_cast<size_t>(EqGraphSpectrum::binsShown); ++i)
    {
        const auto f = fs * static_cast<double>(i) / EqGraphSpectrum::fftSize;

        if (f < EqGraphMapping::minHz)
            continue;
        if (f > EqGraphMapping::maxHz)
            break;

        // This maps the floor to the bottom edge and 0 dB to the top edge; a level halfway between
        // them gives v = 0.5, which is half the height. Anything outside that range is clamped.
        const auto v = juce::jlimit(0.0f, 1.0f, (levels[i] - floorDb) / -floorDb);
        spectrumPath.lineTo(graph.xForFreq(f), bottom - area.getHeight() * v);
        any = true;
    }

    // If no bin fell inside the frequency range, only a lone start point would be left, so the
    // path is dropped.
    if (!any)
    {
        spectrumPath.clear();
        return;
    }

    spectrumPath.lineTo(area.getRight(), bottom);
    spectrumPath.closeSubPath();

    const auto midX = area.getCentreX();
    g.setGradientFill(juce::ColourGradient(theme::amber.withAlpha(0.2f), midX, area.getY(),
                                           theme::faceEdge.withAlpha(0.2f), midX, bottom, false));
    g.fillPath(spectrumPath);
}

void EqGraphPainter::paintGrid(juce::Graphics& g, const EqGraphEditor& graph, juce::Rectangle<float> area)
{
    g.setColour(theme::faceEdge);

    for (const auto f : freqTicks)
    {
        const auto x = graph.xForFreq(f);
        g.drawLine(x, area.getY(), x, area.getBottom(), 0.8f);
    }

    // Seven lines divide the height into six bands. Step 3 is the centre line, which is also the
    // baseline of the curve fill, and it is drawn thicker.
    for (int step = 0; step <= 6; ++step)
    {
        const auto y = area.getY() + area.getHeight() * static_cast<float>(step) / 6.0f;
        g.drawLine(area.getX(), y, area.getRight(), y, step == 3 ? 1.5f : 0.8f);
    }

    g.setColour(theme::labelDim);
    g.setFont(theme::mono(9.0f, false));

    for (const auto f : {100.0, 1000.0, 10000.0})
        g.drawText(EqGraphEditor::formatHz(f),
                   juce::Rectangle<float>(graph.xForFreq(f) - 23.0f, area.getBottom() - 13.5f, 46.0f, 11.0f),
                   juce::Justification::centred);

    // Only a positive label gets a plus sign added, because juce::String already writes the minus
    // of a negative number.
    for (const auto db : {-12, 12})
        g.drawText(db > 0 ? "+" + juce::String(db) : juce::String(db),
                   juce::Rectangle<float>(area.getX() + 4.0f, graph.yForDb(db) - 5.5f, 28.0f, 11.0f),
                   juce::Justification::centred);
}

juce::Rectangle<float> EqGraphPainter::curveExtent(EqGraphEditor& graph)
{
    const auto area = graph.graphArea();
    buildCurve(graph, area);
    const auto curve = curvePath.getBounds();
    // The fill reaches the 0 dB line; the stroke is 2 wide with round ends.
    const auto top = std::min(curve.getY(), area.getCentreY());
    const auto bottom = std::max(curve.getBottom(), area.getCentreY());
    return juce::Rectangle<float>(area.getX(), top, area.getWidth(), bottom - top).expanded(3.0f);
}

void EqGraphPainter::buildCurve(EqGraphEditor& graph, juce::Rectangle<float> area)
{
    graph.updateResponse();

    // The curve has one point per pixel column, with at least two so that n - 1 is never zero.
    const auto n = std::max(static_cast<int>(area.getWidth()), 2);
    curvePath.clear();

    for (int i = 0; i < n; ++i)
    {
        // Frequencies are spaced logarithmically across three decades. With n = 400, i = 0 gives
        // minHz and i = 399 gives minHz * 1000.
        const auto f = EqGraphMapping::minHz * std::pow(1000.0, static_cast<double>(i) / (n - 1));
        const juce::Point<float> point(area.getX() + static_cast<float>(i),
                                       graph.yForDb(graph.responseDbAt(f)));

        if (i == 0)
            curvePath.startNewSubPath(point);
        else
            curvePath.lineTo(point);
    }
}

void EqGraphPainter::paintCurve(juce::Graphics& g, EqGraphEditor& graph, juce::Rectangle<float> area)
{
    buildCurve(graph, area);

    // The fill is a copy of the curve, closed along the centre line, so the shaded region lies
    // between the curve and that line.
    curveFill = curvePath;
    curveFill.lineTo(area.getRight(), area.getCentreY());
    curveFill.lineTo(area.getX(), area.getCentreY());
    curveFill.closeSubPath();
    g.setColour(theme::amber.withAlpha(0.12f));
    g.fillPath(curveFill);

    g.setColour(theme::amber);
    g.strokePath(curvePath,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void EqGraphPainter::paintNodes(juce::Graphics& g, const EqGraphEditor& graph)
{
    g.setFont(theme::mono(8.5f, true));

    const auto dragBand = graph.getDragBand();
    const auto hoverBand = graph.getHoverBand();
    const auto selectedBand = graph.getSelectedBand();

    for (int i = 0; i < graph.getNumBands(); ++i)
    {
        const auto s = graph.bandState(i);
        const auto centre = graph.nodeCentre(s);
        // A band counts as active if it is being dragged, hovered or selected, and an active band
        // gets the larger node.
        const auto active = i == dragBand || i == hoverBand || i == selectedBand;
        const auto d = active ? activeNodeDiameter : nodeDiameter;
        const auto box = juce::Rectangle<float>(d, d).withCentre(centre);

        g.setColour(theme::bg.withAlpha(0.75f));
        // A translucent disc 3 px wider than the node is painted under it, which keeps the node
        // readable over the curve and the spectrum.
        g.fillEllipse(juce::Rectangle<float>(d + 3.0f, d + 3.0f).withCentre(centre));

        if (s.on)
        {
            // Only the selected band is drawn at full opacity; the other enabled bands are drawn
            // at 75%. A disabled band is drawn as an outline only.
            g.setColour(theme::amber.withAlpha(i == selectedBand ? 1.0f : 0.75f));
            g.fillEllipse(box);
            g.setColour(theme::faceEdge);
            g.drawEllipse(box, 1.0f);
        }
        else
        {
            g.setColour(theme::labelDim);
            g.drawEllipse(box, 1.5f);
        }

        g.setColour(s.on ? theme::faceEdge : theme::labelDim);
        g.drawText(juce::String(i + 1), box, juce::Justification::centred);
    }
}

void EqGraphPainter::paintReadout(juce::Graphics& g, const EqGraphEditor& graph, juce::Rectangle<float> area)
{
    // A band being dragged takes priority over a hovered one, and when neither exists (both
    // negative) no readout is drawn.
    const auto band = graph.getDragBand() >= 0 ? graph.getDragBand() : graph.getHoverBand();

    if (band < 0)
        return;

    const auto s = graph.bandState(band);
    auto text = EqGraphEditor::formatHz(s.freqHz);

    // Gain is shown only for types that have it, and a non-negative gain gets an explicit plus
    // sign.
    if (graph.typeHasGain(s.type))
        text << (s.gainDb >= 0.0 ? "  +" : "  ") << juce::String(s.gainDb, 1) << " dB";

    text << "  Q " << juce::String(s.q, 2);

    const auto font = theme::mono(10.0f, false);
    const auto bw = juce::GlyphArrangement::getStringBounds(font, text).getWidth() + 16.0f;
    const auto bh = 18.0f;
    const auto innerW = std::max(area.getWidth() - 8.0f, 0.0f);
    const auto innerH = std::max(area.getHeight() - 8.0f, 0.0f);
    const auto centre = graph.nodeCentre(s);
    const auto left = area.getX() + 4.0f;
    const auto top = area.getY() + 4.0f;
    // The box is centred above the node, 31 px up, then clamped inside the area inset by 4 px on
    // each side; in a graph too small to hold it, it is also shrunk to the inner size.
    const auto x = juce::jlimit(left, left + std::max(innerW - bw, 0.0f), centre.x - bw / 2.0f);
    const auto y = juce::jlimit(top, top + std::max(innerH - bh, 0.0f), centre.y - 31.0f);
    const juce::Rectangle<float> box(x, y, std::min(innerW, bw), std::min(innerH, bh));

    g.setColour(theme::faceTop.withAlpha(0.92f));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(theme::woodDark);
    g.drawRoundedRectangle(box, 3.0f, 1.0f);
    g.setColour(theme::amber);
    g.setFont(font);
    g.drawText(text, box, juce::Justification::centred);
}

} // namespace velmora
