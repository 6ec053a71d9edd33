#pragma once

namespace velmora
{

/** The dial of a VelmoraKnob: a rotary slider with a value arc and pointer. Shift makes dragging
    ten times finer; arrow keys go to onNudge. */
class KnobRotary : public juce::Slider
{
public:
    /** Pixels of drag for the whole range, normally and with Shift held. */
    static constexpr int normalSensitivity = 250;
    static constexpr int fineSensitivity = 2500;

    KnobRotary();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;

    /** Called with +1 or -1 for an arrow key, and whether Shift was held. */
    std::function<void(int, bool)> onNudge;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobRotary)
};

} // namespace velmora
