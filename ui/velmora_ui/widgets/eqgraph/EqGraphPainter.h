#pragma once

namespace velmora
{

class EqGraphEditor;

/** Draws the EQ graph from what the graph shows: the spectrum behind, the grid, the summed response
    curve, the band nodes and the readout of the hovered or dragged band. Its paths are kept between
    paints so that their storage is reused. */
class EqGraphPainter
{
public:
    /** The whole graph; a graph area smaller than 8 x 8 paints nothing. Redesigns the response
        first, so the curve always shows the parameters as they are now. */
    void paint(juce::Graphics& g, EqGraphEditor& graph);

    /** Where the response curve and its fill lie for the parameters as they are now (redesigning
        the response): the pixels that change when the curve moves lie within the old and the new
        extent. */
    juce::Rectangle<float> curveExtent(EqGraphEditor& graph);

    /** The outline of the spectrum layer as last painted (empty until something was drawn). */
    const juce::Path& getSpectrumPath() const noexcept { return spectrumPath; }

private:
    void paintSpectrum(juce::Graphics& g, const EqGraphEditor& graph, juce::Rectangle<float> area);
    void paintGrid(juce::Graphics& g, const EqGraphEditor& graph, juce::Rectangle<float> area);
    void paintCurve(juce::Graphics& g, EqGraphEditor& graph, juce::Rectangle<float> area);
    void buildCurve(EqGraphEditor& graph, juce::Rectangle<float> area);
    void paintNodes(juce::Graphics& g, const EqGraphEditor& graph);
    void paintReadout(juce::Graphics& g, const EqGraphEditor& graph, juce::Rectangle<float> area);

    juce::Path spectrumPath;
    juce::Path curvePath;
    juce::Path curveFill;
};

} // namespace velmora
