/*
 * Converts between frequency and x and between gain and y inside the graph area. Out-of-range
 * inputs in each direction are clamped to the area's edges.
 */
#include "../../velmora_ui.h"

namespace velmora
{

namespace
{
constexpr double decades = 6.907755278982137; // ln 1000: the three decades from 20 Hz to 20 kHz
} // namespace

EqGraphMapping::EqGraphMapping(int widthToUse, int heightToUse) noexcept
    : width(widthToUse)
    , height(heightToUse)
{
}

juce::Rectangle<float> EqGraphMapping::graphArea() const noexcept
{
    return {1.0f, 1.0f, static_cast<float>(std::max(width - 2, 0)),
            static_cast<float>(std::max(height - 2, 0))};
}

float EqGraphMapping::xForFreq(double hz) const noexcept
{
    const auto area = graphArea();
    // Written so that NaN lands on the left edge instead of spreading into paths.
    const auto t = hz >= minHz ? std::log(std::min(hz, maxHz) / minHz) / decades : 0.0;
    return area.getX() + area.getWidth() * static_cast<float>(t);
}

double EqGraphMapping::freqForX(float x) const noexcept
{
    const auto span = static_cast<double>(width - 2);
    const auto left = static_cast<double>(graphArea().getX());
    const auto t = span > 0.0 ? juce::jlimit(0.0, 1.0, (static_cast<double>(x) - left) / span) : 0.0;
    // The inverse of xForFreq: an x at mid-area gives 20 * 1000^0.5, about 632 Hz; width - 2
    // equals the area's width.
    return minHz * std::pow(1000.0, t);
}

float EqGraphMapping::yForDb(double db) const noexcept
{
    const auto area = graphArea();
    // u runs from 0 at +18 dB to 1 at -18 dB, so 0 dB sits halfway down; NaN fails the test and
    // goes to the bottom.
    const auto u = db >= -dbRange ? (dbRange - std::min(db, dbRange)) / (2.0 * dbRange) : 1.0;
    return area.getY() + area.getHeight() * static_cast<float>(u);
}

double EqGraphMapping::dbForY(float y) const noexcept
{
    const auto span = static_cast<double>(height - 2);
    const auto top = static_cast<double>(graphArea().getY());
    // k is twice the fraction of the way down, so the top gives +18 dB, the middle 0 dB and the
    // bottom -18 dB; a zero-height area gives k = 1, which is 0 dB.
    const auto k = span > 0.0 ? 2.0 * juce::jlimit(0.0, 1.0, (static_cast<double>(y) - top) / span) : 1.0;
    return dbRange - dbRange * k;
}

} // namespace velmora
