#pragma once

namespace velmora
{

/** The strip along the top of the face: brand mark, right-aligned title, and an optional slot at
    the right edge for one component that the header shows but does not own. */
class HeaderBar : public juce::Component
{
public:
    explicit HeaderBar(juce::String titleText);

    /** Replaces the slot component (nullptr clears it) and reserves width pixels for it at the
        right edge. The previous slot component is removed, not deleted. */
    void setSlotComponent(juce::Component* component, int width);

    const juce::String& getTitleText() const noexcept { return title; }
    juce::Component* getSlotComponent() const noexcept { return slot.getComponent(); }
    int getSlotWidth() const noexcept { return slotWidth; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void paintLettering(juce::Graphics& g, int slotReserve) const;

    juce::String title;
    // Held weakly: a slot component deleted elsewhere simply stops being laid out.
    juce::Component::SafePointer<juce::Component> slot;
    int slotWidth = 0;

    // Brand and title change only with the size, the slot or the display scale: painted once.
    LayerCache lettering;
    int cachedSlotReserve = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeaderBar)
};

} // namespace velmora
