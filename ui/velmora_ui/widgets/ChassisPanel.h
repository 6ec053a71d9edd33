#pragma once

namespace velmora
{

/** The window's face: a dark vertical gradient inside a dark frame with a faint light hairline. */
class ChassisPanel : public juce::Component
{
public:
    ChassisPanel();

    /** Gives the panel all of bounds and the header a strip at the top inside the margins;
        returns the rectangle left for the content below the header. */
    static juce::Rectangle<int> layoutFrame(juce::Rectangle<int> bounds, ChassisPanel& panel,
                                            juce::Component& header);

    void paint(juce::Graphics& g) override;

private:
    // The face is painted once per size and display scale, then drawn as a picture.
    LayerCache face;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChassisPanel)
};

} // namespace velmora
