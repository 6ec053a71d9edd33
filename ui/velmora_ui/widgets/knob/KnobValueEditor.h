#pragma once

namespace velmora
{

/** The in-place text field of a VelmoraKnob; Tab goes to onTab, whose result says whether it was
    handled. */
class KnobValueEditor : public juce::TextEditor
{
public:
    KnobValueEditor() = default;

    bool keyPressed(const juce::KeyPress& key) override;

    std::function<bool()> onTab;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobValueEditor)
};

} // namespace velmora
