#pragma once

namespace velmora
{

/** The kit's push button with an on/off look: a small rounded plate, amber when on, dark when off.
    It can bind itself to a parameter, or its owner can drive the toggle state. */
class VelmoraToggle : public juce::Button
{
public:
    explicit VelmoraToggle(juce::String const& caption);

    /** Makes a click flip the given parameter and the toggle state follow it. Replaces any earlier
        binding. An ID that the tree does not know is ignored and leaves the toggle as it was. */
    void attachTo(juce::AudioProcessorValueTreeState& state, juce::String const& parameterID);

    bool isAttached() const noexcept { return attachment != nullptr; }

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    // Declared last so it is released before the button it listens to.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraToggle)
};

} // namespace velmora
