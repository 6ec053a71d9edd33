#pragma once

namespace velmora
{

/** A stack of measurement lanes: caption, bar with optional hold marker, value text and a trace of
    the last few seconds. The owner pushes each lane's value per tick, then calls advance() once. */
class MeterStrip : public juce::Component
{
public:
    struct Lane
    {
        juce::String label;
        double lo = 0.0;
        double hi = 1.0;
        juce::String unit;
        int decimals = 0;
        bool showHold = false;
    };

    struct LaneState : Lane
    {
        double value = 0.0;
        double hold = 0.0;
        juce::String text;
    };

    /** rateHz is how often the owner will call advance(); the history holds three seconds of it. */
    explicit MeterStrip(int rateHz);

    void addLane(Lane lane);

    /** Stores a lane's value and hold for the current tick. Out-of-range indices are ignored.
        Does not repaint: advance() does, once per tick. */
    void push(int index, double value, double hold);

    /** Ends a tick: moves the history on and repaints. */
    void advance();

    /** Where v sits within the lane's range, 0 to 1 (0 for an empty range, NaN for NaN). */
    float normFor(const Lane& lane, double v) const noexcept;

    /** Rebuilds the lane's value text, replacing it only if it changed. */
    static void refreshText(LaneState& state);

    const std::vector<LaneState>& getLanes() const noexcept { return lanes; }
    int getHistoryLength() const noexcept { return historyLength; }
    int getNumTicksHeld() const noexcept { return filled; }

    void paint(juce::Graphics& g) override;

private:
    // Where one lane's parts sit in the strip's current bounds.
    struct LaneGeometry
    {
        juce::Rectangle<int> row, caption, valueLine, plot;
        float bx = 0.0f, by = 0.0f, bw = 0.0f;
    };

    // What a lane showed after the last tick, to repaint only the parts that changed.
    struct Shown
    {
        bool valid = false;
        juce::String text;
        juce::Rectangle<int> textArea;
        float fill = 0.0f;                                     // 0 when no fill is drawn
        float holdX = std::numeric_limits<float>::quiet_NaN(); // NaN when no marker is drawn
        juce::Rectangle<int> traceArea;
        juce::uint32 traceVersion = 0;
    };

    // A lane's trace, rebuilt only when its points change.
    struct Trace
    {
        std::vector<juce::Point<float>> points;
        juce::Path line, stroke;
        juce::Rectangle<int> area;
        juce::uint32 version = 0; // counts rebuilds, so a tick can tell the trace moved
    };

    LaneGeometry geometryFor(size_t laneIndex) const;
    float fillFor(const LaneState& lane, const LaneGeometry& geo) const noexcept;
    float holdXFor(const LaneState& lane, const LaneGeometry& geo) const noexcept;
    const Trace& traceFor(size_t laneIndex, const LaneGeometry& geo);
    CachedText& valueTextFor(size_t laneIndex, const LaneGeometry& geo);
    void repaintChanges();
    void paintStaticLayer(juce::Graphics& g);

    std::vector<LaneState> lanes;
    std::vector<float> history;
    int historyLength;
    int head = 0;
    int filled = 0;

    // Paint caches: fonts made once, captions kept as one picture, each lane's
    // value text laid out once per change, each trace stroked once per change.
    juce::Font captionFont;
    juce::Font valueFont;
    LayerCache staticLayer;
    std::vector<CachedText> valueTexts;
    std::vector<Trace> traces;
    std::vector<juce::Point<float>> scratchPoints;
    std::vector<Shown> shown;
    juce::Rectangle<int> shownBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MeterStrip)
};

} // namespace velmora
