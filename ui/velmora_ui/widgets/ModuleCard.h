#pragma once

namespace velmora
{

/** A framed card for one processing module: a title strip with an optional bypass control at its
    right end, and a body row holding the module's controls side by side with an optional meter at
    the right. The card places and shows its children but does not own them. While bypassed, the
    controls and the meter are greyed; the bypass control stays fully visible so it can be used. */
class ModuleCard : public juce::Component
{
public:
    explicit ModuleCard(const juce::String& titleText);

    /** Appends a control to the body row. The owner keeps it alive while it is in the card. */
    void addControl(juce::Component& control);

    /** Places a control (nullptr clears the slot) at the right end of the title strip, width
        pixels wide. A control it replaces is taken off the card, not deleted. */
    void setBypassComponent(juce::Component* control, int width);

    /** Places a meter (nullptr clears the slot) at the right of the body. A height of 0 or less
        gives it the body's full height; otherwise it is centred vertically at that height. A meter
        it replaces is taken off the card, not deleted. */
    void setMeterComponent(juce::Component* meterComponent, int width, int height);

    /** Gives every control this width; 0 (or less) shares the row evenly. */
    void setControlWidth(int width);

    void setBypassed(bool shouldBeBypassed);
    bool isBypassed() const noexcept { return bypassed; }

    const juce::String& getTitle() const noexcept { return title; }
    int getControlWidth() const noexcept { return controlWidth; }
    juce::Component* getBypassComponent() const noexcept { return bypassControl.getComponent(); }
    juce::Component* getMeterComponent() const noexcept { return meter.getComponent(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    using WeakComponent = juce::Component::SafePointer<juce::Component>;

    bool isInUse(const juce::Component* component) const;
    void release(juce::Component* previous, juce::Component* replacement);
    void applyBypassAlpha();
    void paintFace(juce::Graphics& g) const;

    juce::String title;
    // Held weakly, like the slots: a control deleted before the card is skipped, never touched.
    std::vector<WeakComponent> controls;
    WeakComponent bypassControl;
    WeakComponent meter;
    int bypassWidth = 0;
    int meterWidth = 0;
    int meterHeight = 0;
    int controlWidth = 0;
    bool bypassed = false;

    // The face (frame, rule and title) changes only with the size and the bypass state, so it is
    // drawn once into an image at the display's pixel scale and copied on every paint.
    juce::Image faceCache;
    float faceCacheScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModuleCard)
};

} // namespace velmora
