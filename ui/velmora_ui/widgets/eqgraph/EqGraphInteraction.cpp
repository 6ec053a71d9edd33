/*
 * Turns mouse events on the EQ graph into parameter writes through the model and repaint requests
 * on the graph. Every handler starts from bandAt, a hit test on the node centres that the graph
 * supplies. A drag runs in order: mouseDown selects the band, records its starting Q value and
 * opens the model's gestures on that band; mouseDrag then writes values; mouseUp, or the next
 * press, closes the gestures through endDrag. A wheel turn on a band that is not being dragged
 * wraps its Q write in a gesture of its own.
 */
#include "../../velmora_ui.h"

namespace velmora
{

namespace
{
// The distance in pixels from a node centre within which hover, press, double-click and wheel
// count as being on that band.
constexpr float hitRadius = 12.0f;
// The number of vertical pixels of command-drag that move Q's normalised value across its whole
// 0..1 range.
constexpr double qDragPixels = 200.0;
// The change in Q's normalised value for each unit of the wheel's deltaY.
constexpr double wheelStep = 0.25;
// Type items take IDs 1..numTypes and applyMenuChoice tests that range first, so these two IDs
// only act while numTypes stays below 1001.
constexpr int menuToggle = 1001;
constexpr int menuReset = 1002;

void applyMenuChoice(EqGraphEditor& graph, int numTypes, int band, int result)
{
    // A result of 0, meaning the menu was dismissed, matches no branch and changes nothing; that
    // is why type IDs start at 1.
    if (result >= 1 && result <= numTypes)
        graph.setType(band, result - 1);
    else if (result == menuReset)
        graph.resetBand(band);
    else if (result == menuToggle)
        graph.toggleBand(band);
}
} // namespace

EqGraphInteraction::EqGraphInteraction(EqGraphEditor& graphToUse, EqGraphModel& modelToUse)
    : graph(graphToUse)
    , model(modelToUse)
{
}

int EqGraphInteraction::bandAt(juce::Point<float> position) const
{
    int best = -1;
    auto bestDistance = hitRadius;

    // Every band is tested, whether on or off, since only node positions are compared.
    for (int b = 0; b < model.getNumBands(); ++b)
    {
        const auto distance = graph.nodeCentre(b).getDistanceFrom(position);

        if (distance < bestDistance)
        {
            best = b;
            bestDistance = distance;
        }
    }

    return best;
}

void EqGraphInteraction::setSelectedBand(int band)
{
    // The index is clamped to 0..numBands-1, or to 0 when there are no bands; asking for band 5 of
    // 4 selects band 3. The listener fires only on a real change.
    band = juce::jlimit(0, std::max(model.getSpec().numBands - 1, 0), band);

    if (band == selectedBand)
        return;

    selectedBand = band;
    graph.repaint();

    if (graph.onBandSelected)
        graph.onBandSelected(band);
}

void EqGraphInteraction::endDrag()
{
    // dragBand is -1 whenever no gestures are open, so a second call closes nothing twice.
    if (dragBand < 0)
        return;

    model.endGesture(dragBand);
    dragBand = -1;
}

// Band menu ---------------------------------------------------------------------------------------

juce::PopupMenu EqGraphInteraction::bandMenu(int band) const
{
    juce::PopupMenu menu;

    if (!model.inRange(band))
        return menu;

    const auto& spec = model.getSpec();
    const auto s = model.bandState(band);
    juce::PopupMenu types;

    for (int t = 0; t < spec.numTypes; ++t)
        types.addItem(t + 1, spec.typeName ? spec.typeName(t) : juce::String(t), true, t == s.type);

    menu.addSectionHeader("Band " + juce::String(band + 1));
    menu.addSubMenu("Type", types, true);
    menu.addSeparator();
    menu.addItem(menuToggle, s.on ? "Disable band" : "Enable band");
    menu.addItem(menuReset, "Reset band");
    return menu;
}

void EqGraphInteraction::showBandMenu(int band)
{
    if (!model.inRange(band))
        return;

    // The callback runs after this call has returned, so it captures numTypes and band by value
    // and does not capture this.
    bandMenu(band).showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&graph),
                                 [safe = juce::Component::SafePointer<EqGraphEditor>(&graph),
                                  numTypes = model.getSpec().numTypes, band](int result)
                                 {
                                     if (safe != nullptr)
                                         applyMenuChoice(*safe, numTypes, band, result);
                                 });
}

// Mouse -------------------------------------------------------------------------------------------

void EqGraphInteraction::mouseMove(const juce::MouseEvent& e)
{
    const auto band = bandAt(e.position);

    // Repaints only when the hovered band changes, not on every move.
    if (band != hoverBand)
    {
        hoverBand = band;
        graph.repaint();
    }
}

void EqGraphInteraction::mouseExit(const juce::MouseEvent&)
{
    if (hoverBand != -1)
    {
        hoverBand = -1;
        graph.repaint();
    }
}

void EqGraphInteraction::mouseDown(const juce::MouseEvent& e)
{
    if (model.getNumBands() == 0)
        return;

    const auto band = bandAt(e.position);

    // A popup-menu click selects the band and opens its menu but never starts a drag; on empty
    // space it does nothing.
    if (e.mods.isPopupMenu())
    {
        if (band >= 0)
        {
            setSelectedBand(band);
            showBandMenu(band);
        }
        return;
    }

    if (band < 0)
        return;

    // A press that arrives while a drag is still open (another button, a lost release) must not
    // leave that drag's gestures open for ever.
    endDrag();

    setSelectedBand(band);
    dragBand = band;
    // Q's normalised value at the press is kept because command-drag sets Q relative to where the
    // press began, not relative to the previous event.
    dragStartQValue = model.bandState(band).qValue;
    model.beginGesture(band);
}

void EqGraphInteraction::mouseDrag(const juce::MouseEvent& e)
{
    if (!model.inRange(dragBand))
        return;

    const auto& p = model.getBandParams(dragBand);
    const auto& spec = model.getSpec();

    if (e.mods.isCommandDown())
    {
        // dy is measured from the press point, so errors never accumulate: dragging up 100 px from
        // a start of 0.5 gives 0.5 - (-100 / 200) = 1.0, which setNorm then clamps to 0..1.
        const auto dy = static_cast<double>(e.position.y - e.mouseDownPosition.y);

        if (p.q != nullptr)
            EqGraphModel::setNorm(p.q, dragStartQValue - dy / qDragPixels);
    }
    else
    {
        // The pointer's x goes through the graph's pixel mapping to Hz, then back to a 0..1 value
        // by bisecting the owner's value-to-Hz function.
        if (p.freq != nullptr)
            EqGraphModel::setNorm(
                p.freq, EqGraphModel::invertMonotonic(spec.freqFromValue, graph.freqForX(e.position.x)));

        // Gain follows the pointer's y only for bell and shelf types; other types move in
        // frequency alone.
        if (model.typeHasGain(model.bandState(dragBand).type) && p.gain != nullptr)
            EqGraphModel::setNorm(
                p.gain, EqGraphModel::invertMonotonic(spec.gainFromValue, graph.dbForY(e.position.y)));
    }

    graph.repaint();
}

void EqGraphInteraction::mouseUp(const juce::MouseEvent&)
{
    // A release with no drag open, such as after a menu or a miss, causes no repaint.
    if (dragBand < 0)
        return;

    endDrag();
    graph.repaint();
}

void EqGraphInteraction::mouseDoubleClick(const juce::MouseEvent& e)
{
    const auto band = bandAt(e.position);

    if (model.inRange(band))
        graph.toggleBand(band);
}

void EqGraphInteraction::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto band = bandAt(e.position);

    if (!model.inRange(band))
        return;

    auto* q = model.getBandParams(band).q;

    if (q == nullptr)
        return;

    // The wheel adds 0.25 per unit of deltaY to Q's current normalised value, so 0.5 with a deltaY
    // of 0.4 becomes 0.6; setNorm clamps the result to 0..1.
    const auto v = static_cast<double>(q->getValue()) + wheelStep * static_cast<double>(wheel.deltaY);

    // The dragged band's gesture is already open; a second one would nest inside it.
    if (band == dragBand)
        EqGraphModel::setNorm(q, v);
    else
        EqGraphModel::setInGesture(q, v);

    graph.repaint();
}

} // namespace velmora
