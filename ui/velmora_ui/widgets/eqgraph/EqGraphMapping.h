#pragma once

namespace velmora
{

/** Where frequencies and gains sit on the EQ graph: a logarithmic axis over the three decades from
    20 Hz to 20 kHz across the graph area and a linear one from +18 dB at the top to -18 dB at the
    bottom. The graph area is the component's bounds inset by one pixel on every side. */
class EqGraphMapping
{
public:
    static constexpr double minHz = 20.0;
    static constexpr double maxHz = 20000.0;
    static constexpr double dbRange = 18.0;

    /** The size of the component the graph fills. */
    EqGraphMapping(int width, int height) noexcept;

    juce::Rectangle<float> graphArea() const noexcept;
    float xForFreq(double hz) const noexcept;
    double freqForX(float x) const noexcept;
    float yForDb(double db) const noexcept;
    double dbForY(float y) const noexcept;

private:
    int width;
    int height;
};

} // namespace velmora
