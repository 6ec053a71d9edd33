#pragma once

namespace velmora
{

/** The kit's rotary control for one parameter of a tree: a dial with a value arc and pointer, the
    value as text beneath it and an upper-cased caption under that. Arrow keys nudge the value; a
    click on the value text opens a field in which a value can be typed, and Tab moves the typing
    on to the next knob of the window. */
class VelmoraKnob : public juce::Component
{
public:
    /** Turns a parameter value, in its own units, into the text shown under the dial. */
    using Formatter = std::function<juce::String(double)>;

    /** The dial and the in-place text field, each in its own files. */
    using Rotary = KnobRotary;
    using ValueEditor = KnobValueEditor;

    /** Binds to the tree's parameter with the given ID. An ID the tree does not know leaves the
        knob working on its dial alone. */
    VelmoraKnob(juce::AudioProcessorValueTreeState& state, juce::String const& parameterID,
                juce::String const& captionText, Formatter formatterToUse);

    void refreshValueText();

    /** The strip under the dial where the value is shown and typed. */
    juce::Rectangle<int> valueRow() const;

    void beginTextEntry();
    void endTextEntry();
    void commitTextEntry();

    /** Reads the text as typed entry does and applies it; false, with nothing changed, if the
        text cannot be read. */
    bool setValueFromText(juce::String const& text);

    /** Finds the value in [lo, hi] whose displayed text carries the number in the typed text (or,
        for displays in words, starts with the typed word), snapped to the interval if there is one.
        out is left alone when the result is false. */
    static bool valueForText(juce::String const& text, Formatter const& display, double lo, double hi,
                             double interval, double& out);

    /** Applies a value in the parameter's units as one complete host gesture. */
    void setValueWithGesture(double value);

    /** Steps the value by one interval (or 1/200 of the range), ten of them when coarse. */
    void nudge(int direction, bool coarse);

    /** The knob after this one in the window, wrapping round; null if this one is not found. */
    VelmoraKnob* nextKnob();

    /** The dial size that fits columns x rows of knobs into area, between 40 and 64 px. */
    static int faceSizeFor(juce::Rectangle<int> area, int columns, int rows);

    /** Places the knobs in a centred grid of at most maxColumns columns; returns the dial size. */
    static int layoutGrid(juce::Rectangle<int> area, std::vector<std::unique_ptr<VelmoraKnob>>& knobs,
                          int maxColumns);

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    Rotary& getRotary() noexcept { return rotary; }
    ValueEditor& getEditor() noexcept { return editor; }
    bool isEditing() const noexcept { return editor.isVisible(); }
    juce::String const& getCaption() const noexcept { return caption; }
    juce::String const& getValueText() const noexcept { return valueText; }

private:
    juce::Rectangle<int> captionRow() const;
    void tabToNextKnob();

    Rotary rotary;
    ValueEditor editor;
    juce::String caption;
    juce::String valueText;
    Formatter formatter;
    juce::RangedAudioParameter* parameter = nullptr;
    // Last, so the binding goes before the dial it drives.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraKnob)
};

} // namespace velmora
