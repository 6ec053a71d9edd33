#pragma once

namespace velmora
{

/** An analogue moving-needle meter. Thirty times a second it pulls a value from its source and
    moves the needle toward it, quickly up the scale and slowly back. The dial face is drawn once
    into an image at the display's pixel scale and reused until the size or the scale changes;
    each paint adds only the needle and its hub. Takes no mouse input. */
class NeedleMeter : public juce::Component, public juce::Timer
{
public:
    enum class Mode : int
    {
        reversed = 0, // rests at the right end; numbers show magnitudes
        normal = 1    // rests at the left end; numbers are signed
    };

    /** start is the value at rest, end the value at full deflection; start may exceed end. */
    struct Range
    {
        double start = 0.0;
        double end = 1.0;
    };

    NeedleMeter(std::function<double()> source, Mode mode, Range range, juce::String const& caption);

    /** Where a value lies from start (0) to end (1), unclamped; 0 for a range of no width. */
    static double progressFor(double value, Range range) noexcept;

    /** One ballistics step of elapsedMs from current toward target: 50 ms time constant toward the
        end of the scale, 300 ms back toward its start. */
    static double advance(double current, double target, Range range, double elapsedMs) noexcept;

    /** The needle angle for a value, in radians clockwise from straight up. */
    float angleFor(double value) const noexcept;

    /** The distance between labelled ticks: at most five intervals across the range. */
    static double scaleStep(Range range) noexcept;

    struct Tick
    {
        double value;
        juce::String label;
    };

    /** The scale's ticks from the lower to the higher value, with the numbers printed at them. */
    std::vector<Tick> scaleTicks() const;

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    double getNeedleValue() const noexcept { return needleValue; }

    /** The cached dial face; invalid until the first paint that has room for a dial. */
    juce::Image const& getFaceImage() const noexcept { return face; }

private:
    struct Geometry
    {
        juce::Rectangle<float> faceArea;
        float captionHeight = 0.0f;
        float dialHeight = 0.0f;
        float radius = 0.0f;
        juce::Point<float> pivot; // relative to the face area
    };

    Geometry geometry() const noexcept;
    void rebuildFace(juce::Rectangle<float> area, float scale);

    juce::Image face;
    juce::Rectangle<int> faceBounds;
    float faceScale = 0.0f;
    std::function<double()> source;
    Mode mode;
    Range range;
    juce::String caption;
    double needleValue;
    double lastPaintedValue;
    double lastTickMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NeedleMeter)
};

} // namespace velmora
