/*
 * Joins the equaliser graph's parts into one component. Coordinates come from a mapping built on
 * demand; band edits, the response and parameter reads go to EqGraphModel; mouse events and the
 * menu go to EqGraphInteraction; painting goes to EqGraphPainter. A 30 Hz timer first drains the
 * spectrum and repaints the region that changed, then compares each band's state with the last one
 * shown and repaints just the old and new curve and node areas. shownBands, shownSampleRate and
 * shownCurve record what the picture shows between ticks.
 */
#include "../velmora_ui.h"

#include <cstring>

namespace velmora
{

namespace
{
constexpr int timerHz = 30;

// Room around a node for its halo at the largest diameter, and for antialiasing.
constexpr float nodeRoom = 24.0f;

// Compares bit patterns rather than values, so a NaN rate equal to the last one counts as
// unchanged and does not repaint the whole graph every tick, while 0.0 and -0.0 count as
// different.
bool sameValue(double a, double b) noexcept
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

EqGraphEditor::EqGraphEditor(juce::AudioProcessorValueTreeState& state, Spec spec)
    : model(state, std::move(spec))
{
    // Seeding the shown states with the current ones means the first tick repaints nothing unless
    // a parameter has moved since construction.
    for (int b = 0; b < model.getNumBands(); ++b)
        shownBands.push_back(model.bandState(b));

    shownSampleRate = model.sampleRate();
    setWantsKeyboardFocus(false);
    startTimerHz(timerHz);
}

EqGraphEditor::~EqGraphEditor()
{
    // A host must see every gesture closed, also when the graph goes away in the middle of a drag.
    interaction.endDrag();
}

// Coordinates -------------------------------------------------------------------------------------

juce::Rectangle<float> EqGraphEditor::graphArea() const noexcept
{
    // A mapping is built from the current size on each call, so coordinates follow resizes with
    // nothing cached.
    return mapping().graphArea();
}

float EqGraphEditor::xForFreq(double hz) const noexcept
{
    return mapping().xForFreq(hz);
}

double EqGraphEditor::freqForX(float x) const noexcept
{
    return mapping().freqForX(x);
}

float EqGraphEditor::yForDb(double db) const noexcept
{
    return mapping().yForDb(db);
}

double EqGraphEditor::dbForY(float y) const noexcept
{
    return mapping().dbForY(y);
}

// Band model --------------------------------------------------------------------------------------

const EqGraphEditor::BandParams& EqGraphEditor::getBandParams(int band) const
{
    return model.getBandParams(band);
}

bool EqGraphEditor::typeHasGain(int type) const noexcept
{
    return model.typeHasGain(type);
}

EqGraphEditor::BandState EqGraphEditor::bandState(int band) const
{
    return model.bandState(band);
}

juce::Point<float> EqGraphEditor::nodeCentre(const BandState& s) const noexcept
{
    const auto m = mapping();
    // Bands whose type has no gain sit on the 0 dB line, whatever their gain parameter holds.
    return {m.xForFreq(s.freqHz), m.yForDb(typeHasGain(s.type) ? s.gainDb : 0.0)};
}

juce::Point<float> EqGraphEditor::nodeCentre(int band) const
{
    return nodeCentre(bandState(band));
}

int EqGraphEditor::bandAt(juce::Point<float> position) const
{
    return interaction.bandAt(position);
}

double EqGraphEditor::rawValue(const juce::RangedAudioParameter* p)
{
    return EqGraphModel::rawValue(p);
}

double EqGraphEditor::sampleRate() const
{
    return model.sampleRate();
}

// Edits -------------------------------------------------------------------------------------------

void EqGraphEditor::setType(int band, int type)
{
    if (model.setType(band, type))
        repaint();
}

void EqGraphEditor::toggleBand(int band)
{
    if (model.toggleBand(band))
        repaint();
}

void EqGraphEditor::resetBand(int band)
{
    if (model.resetBand(band))
        repaint();
}

void EqGraphEditor::setSelectedBand(int band)
{
    interaction.setSelectedBand(band);
}

// Response ----------------------------------------------------------------------------------------

void EqGraphEditor::updateResponse()
{
    model.updateResponse();
}

double EqGraphEditor::responseDbAt(double hz) const noexcept
{
    return model.responseDbAt(hz);
}

double EqGraphEditor::invertMonotonic(const std::function<double(double)>& f, double target)
{
    return EqGraphModel::invertMonotonic(f, target);
}

// Band menu ---------------------------------------------------------------------------------------

juce::PopupMenu EqGraphEditor::bandMenu(int band) const
{
    return interaction.bandMenu(band);
}

void EqGraphEditor::showBandMenu(int band)
{
    interaction.showBandMenu(band);
}

// Spectrum ----------------------------------------------------------------------------------------

void EqGraphEditor::pumpSpectrum()
{
    const auto change = spectrum.pump(model.getSpec().pullSamples);

    // When the pump reports no changed bin, nothing is invalidated.
    if (change.any())
        repaint(spectrumRegion(change));
}

juce::Rectangle<int> EqGraphEditor::spectrumRegion(const EqGraphSpectrum::Change& change) const
{
    // The outline runs from bin to bin, so a changed bin moves the segments to its neighbours
    // (clamped to the edges, as the outline's corners are); nothing below the lower outline
    // changes colour, the gradient being fixed to the area.
    const auto area = graphArea();
    const auto binHz = sampleRate() / EqGraphSpectrum::fftSize;
    // One bin is added on each side so that the segments joining the changed bins to their
    // neighbours are repainted.
    const auto left = xForFreq(binHz * (change.firstBin - 1));
    const auto right = xForFreq(binHz * (change.lastBin + 1));
    const auto floorDb = EqGraphSpectrum::floorDb;
    // The highest changed level sets the top of the region: floorDb maps to 0 (the area's bottom)
    // and 0 dB maps to 1 (its top), with anything outside that range clamped.
    const auto v = juce::jlimit(0.0f, 1.0f, (change.highestDb - floorDb) / -floorDb);
    const auto top = area.getBottom() - area.getHeight() * v;
    return juce::Rectangle<float>::leftTopRightBottom(left, top, right, area.getBottom())
        .expanded(3.0f)
        .getSmallestIntegerContainer()
        .getIntersection(getLocalBounds());
}

juce::String EqGraphEditor::formatHz(double hz)
{
    if (hz >= 1000.0)
        return juce::String(hz / 1000.0, hz < 10000.0 ? 2 : 1) + " kHz";

    // Halves round away from zero; the limit keeps the conversion defined for any input.
    const auto rounded = std::round(hz);
    // Examples: 999.6 takes this branch and prints "1000 Hz", while 1234.5 prints "1.23 kHz" above
    // and 12345 prints "12.3 kHz". A NaN or negative infinity prints "0 Hz", and values below
    // -1e15 print as -1e15.
    return juce::String(static_cast<juce::int64>(std::isfinite(rounded) ? std::max(rounded, -1.0e15) : 0.0)) +
           " Hz";
}

// Component and timer -----------------------------------------------------------------------------

void EqGraphEditor::mouseMove(const juce::MouseEvent& e)
{
    interaction.mouseMove(e);
}

void EqGraphEditor::mouseExit(const juce::MouseEvent& e)
{
    interaction.mouseExit(e);
}

void EqGraphEditor::mouseDown(const juce::MouseEvent& e)
{
    interaction.mouseDown(e);
}

void EqGraphEditor::mouseDrag(const juce::MouseEvent& e)
{
    interaction.mouseDrag(e);
}

void EqGraphEditor::mouseUp(const juce::MouseEvent& e)
{
    interaction.mouseUp(e);
}

void EqGraphEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    interaction.mouseDoubleClick(e);
}

void EqGraphEditor::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    interaction.mouseWheelMove(e, wheel);
}

void EqGraphEditor::paint(juce::Graphics& g)
{
    painter.paint(g, *this);
}

void EqGraphEditor::resized()
{
    // The component repaints itself whole on a resize; the curve's extent is then unknown.
    shownCurve = {};
}

void EqGraphEditor::timerCallback()
{
    pumpSpectrum();
    repaintMovedBands();
}

void EqGraphEditor::repaintMovedBands()
{
    const auto fs = sampleRate();
    const auto readoutBand = getDragBand() >= 0 ? getDragBand() : getHoverBand();
    // A changed sample rate moves every node and the whole curve, so it alone forces a full
    // repaint.
    auto wholeGraph = !sameValue(fs, shownSampleRate);
    auto moved = wholeGraph;
    juce::Rectangle<float> nodes;

    for (int b = 0; b < getNumBands(); ++b)
    {
        auto& shown = shownBands[static_cast<size_t>(b)];
        const auto now = bandState(b);

        if (now == shown)
            continue;

        moved = true;
        wholeGraph = wholeGraph || b == readoutBand; // its readout box moves and changes width
        // Both the node's old and new squares are invalidated, so the old position is painted over
        // and the new one drawn.
        const auto was = juce::Rectangle<float>(nodeRoom, nodeRoom).withCentre(nodeCentre(shown));
        const auto is = juce::Rectangle<float>(nodeRoom, nodeRoom).withCentre(nodeCentre(now));
        nodes = nodes.isEmpty() ? was.getUnion(is) : nodes.getUnion(was).getUnion(is);
        shown = now;
    }

    if (!moved)
        return;

    shownSampleRate = fs;
    // The new extent is joined with the last one shown, so the old curve is erased as well as the
    // new one drawn.
    const auto curve = painter.curveExtent(*this);

    // An empty shownCurve, after a resize or before the first change, leaves the old curve's
    // extent unknown, so the whole graph is repainted.
    if (wholeGraph || shownCurve.isEmpty())
        repaint();
    else
        repaint(shownCurve.getUnion(curve).getUnion(nodes).getSmallestIntegerContainer());

    // Recorded only when something moved; a still tick keeps the previous extent.
    shownCurve = curve;
}

} // namespace velmora
