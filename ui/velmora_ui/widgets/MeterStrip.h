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
    void paintTrace(juce::Graphics& g, size_t laneIndex, const Lane& lane, juce::Rectangle<int> plot);

    std::vector<LaneState> lanes;
    std::vector<float> history;
    int historyLength;
    int head = 0;
    int filled = 0;
    juce::Path trace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MeterStrip)
};

} // namespace velmora
