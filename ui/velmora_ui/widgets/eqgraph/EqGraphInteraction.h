#pragma once

namespace velmora
{

class EqGraphEditor;

/** What the mouse does on the EQ graph: hovering and grabbing band nodes, dragging them in
    frequency, gain or (with the command key) Q, the wheel on Q, double-click on/off, and the band
    menu of a right-click. It keeps the selected, hovered and dragged band; a drag's change gestures
    stay open from the press on a node to the release. */
class EqGraphInteraction
{
public:
    /** The graph supplies the hit test's geometry and receives the repaints; the model is written. */
    EqGraphInteraction(EqGraphEditor& graph, EqGraphModel& model);

    /** The band whose node centre is nearest and strictly within the hit radius; the lower index wins
        a tie; -1 for none. */
    int bandAt(juce::Point<float> position) const;

    void setSelectedBand(int band);
    int getSelectedBand() const noexcept { return selectedBand; }
    int getHoverBand() const noexcept { return hoverBand; }
    int getDragBand() const noexcept { return dragBand; }

    /** Closes the open drag's gestures, if any. */
    void endDrag();

    /** The menu of one band: a "Type" submenu (IDs 1 .. numTypes), "Disable band"/"Enable band"
        (1001) and "Reset band" (1002). */
    juce::PopupMenu bandMenu(int band) const;

    /** Opens bandMenu asynchronously; a result arriving after the graph was deleted is ignored. */
    void showBandMenu(int band);

    void mouseMove(const juce::MouseEvent& e);
    void mouseExit(const juce::MouseEvent& e);
    void mouseDown(const juce::MouseEvent& e);
    void mouseDrag(const juce::MouseEvent& e);
    void mouseUp(const juce::MouseEvent& e);
    void mouseDoubleClick(const juce::MouseEvent& e);
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

private:
    EqGraphEditor& graph;
    EqGraphModel& model;

    int selectedBand = 0;
    int hoverBand = -1;
    int dragBand = -1;
    double dragStartQValue = 0.5;

    JUCE_DECLARE_NON_COPYABLE(EqGraphInteraction)
};

} // namespace velmora
