/*
 * Checks MeterStrip's history sizing, value text, range normalisation, repaint timing and
 * painting. push stores a lane's latest value and hold without repainting. advance moves every
 * lane one tick along the history and repaints once. The paint cases rebuild the lane layout in
 * LaneGeometry from the strip's size, then sample pixels of the bar, the hold marker and the trace
 * plot at positions derived from it. Each row is 38 px high; the last row gets whatever height
 * remains.
 */
#include "UiTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using namespace velmora;
using velmora::test::countPixels;
using velmora::test::render;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The history holds three seconds of ticks, clamped to 8 to 256. For example, 3 Hz gives 9, 20
// gives 60 and 85 gives 255, while 86 (258) caps at 256. Rates of 2 or less, including 0 and
// negatives, give the floor of 8, and the largest int gives 256 without overflow.
TEST(MeterStrip, HistoryHoldsThreeSecondsWithinLimits)
{
    const struct
    {
        int rateHz;
        int length;
    } cases[] = {{-5, 8},   {0, 8},     {2, 8},
                 {3, 9},    {20, 60},   {85, 255},
                 {86, 256}, {100, 256}, {std::numeric_limits<int>::max(), 256}};

    for (const auto& c : cases)
        EXPECT_EQ(MeterStrip(c.rateHz).getHistoryLength(), c.length) << "rateHz " << c.rateHz;
}

// Values of -99 or below, and NaN, show "--". Decimals are clamped to 0 to 3. An empty unit leaves
// no trailing space.
TEST(MeterStrip, ValueTextTable)
{
    const struct
    {
        int decimals;
        const char* unit;
        double value;
        const char* text;
    } cases[] = {
        {1, "LU", -99.0, "--"}, // not measured yet
        {1, "LU", -100.0, "--"},
        {1, "LU", nan, "--"},
        {1, "LU", -98.9, "-98.9 LU"},
        {2, "dBTP", -0.125, "-0.12 dBTP"},
        {5, "dB", -12.34567, "-12.346 dB"}, // more than 3 decimals: 3
        {-1, "dB", -12.4, "-12 dB"},        // negative decimals: none
        {2, "", 3.14159, "3.14"},           // no unit, no trailing space
        {1, "LU", 0.0, "0.0 LU"},
    };

    for (const auto& c : cases)
    {
        MeterStrip strip(20);
        strip.addLane({"L", -36.0, 0.0, c.unit, c.decimals, false});
        strip.push(0, c.value, 0.0);
        EXPECT_EQ(strip.getLanes()[0].text, c.text) << c.value << " decimals " << c.decimals;
    }
}

// Text is capped at 31 bytes, trimmed so it stays valid UTF-8.
TEST(MeterStrip, LongTextIsCutToThirtyOneBytesOfValidUtf8)
{
    MeterStrip strip(20);
    strip.addLane({"L", 0.0, 1.0, "dBTP", 3, false});
    strip.addLane({"L", 0.0, 1.0, juce::String::fromUTF8("\xc2\xb5s"), 2, false}); // "µs"

    // A huge value leaves no room for the unit.
    strip.push(0, 1.0e30, 0.0);
    const auto& huge = strip.getLanes()[0].text;
    // Digits alone fill the 31 bytes, so the unit is gone entirely.
    EXPECT_EQ(huge.getNumBytesAsUTF8(), 31u);
    EXPECT_TRUE(huge.containsOnly("0123456789")) << huge;

    // 29 digits and a space leave one byte for the two-byte "µ": the broken character is dropped.
    strip.push(1, 1.0e25, 0.0);
    const auto& cut = strip.getLanes()[1].text;
    EXPECT_EQ(cut.getNumBytesAsUTF8(), 30u) << cut;
    EXPECT_TRUE(cut.endsWith(" ")) << cut;
    EXPECT_TRUE(juce::CharPointer_UTF8::isValidString(cut.toRawUTF8(), 64));
}

// A new lane shows zero in its own format before anything is pushed.
TEST(MeterStrip, AddLaneShowsFormattedZero)
{
    MeterStrip strip(20);
    strip.addLane({"LUFS-I", -36.0, 0.0, "LU", 1, false});
    strip.addLane({"TRUE PEAK", -24.0, 3.0, "dBTP", 2, true});

    ASSERT_EQ(strip.getLanes().size(), 2u);
    EXPECT_EQ(strip.getLanes()[0].text, "0.0 LU");
    EXPECT_EQ(strip.getLanes()[1].text, "0.00 dBTP");
    EXPECT_EQ(strip.getLanes()[1].label, "TRUE PEAK");
    EXPECT_TRUE(strip.getLanes()[1].showHold);
}

TEST(MeterStrip, OutOfRangeIndicesAreIgnored)
{
    MeterStrip strip(20);
    for (int i = 0; i < 6; ++i)
        strip.addLane({"L" + juce::String(i), -36.0, 0.0, "dB", 1, true});

    for (int i = 0; i < 6; ++i)
        strip.push(i, -10.0 - i, -5.0);

    // A copy of the lanes before the bad pushes, compared field by field afterwards.
    const auto before = strip.getLanes();
    strip.push(6, -1.0, -1.0);
    strip.push(-1, -1.0, -1.0);
    // Index 6 is one past the last lane; negative indices down to the smallest int are ignored the
    // same way.
    strip.push(std::numeric_limits<int>::min(), -1.0, -1.0);

    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(strip.getLanes()[i].text, before[i].text);
        EXPECT_EQ(strip.getLanes()[i].value, before[i].value);
        EXPECT_EQ(strip.getLanes()[i].hold, before[i].hold);
    }
}

TEST(MeterStrip, TextIsReplacedOnlyWhenItChanges)
{
    MeterStrip strip(20);
    strip.addLane({"L", -36.0, 0.0, "dB", 1, false});
    strip.push(0, -12.0, 0.0);
    const auto* storage = strip.getLanes()[0].text.toRawUTF8();

    // -12.01 at one decimal formats as "-12.0 dB", the same as -12.0. The string keeps its storage
    // while the numeric value still updates.
    strip.push(0, -12.01, 0.0); // same text at one decimal
    EXPECT_EQ(strip.getLanes()[0].text.toRawUTF8(), storage);
    EXPECT_EQ(strip.getLanes()[0].value, -12.01);

    strip.push(0, -12.2, 0.0);
    EXPECT_EQ(strip.getLanes()[0].text, "-12.2 dB");
}

TEST(MeterStrip, PushDoesNotRepaintAndAdvanceRepaintsOnce)
{
    MeterStrip strip(20);
    strip.setSize(300, 76);
    strip.addLane({"A", -36.0, 0.0, "LU", 1, false});
    strip.addLane({"B", -36.0, 0.0, "LU", 1, false});
    test::RepaintCounter repaints(strip);

    strip.push(0, -10.0, 0.0);
    strip.push(1, -20.0, 0.0);
    EXPECT_EQ(repaints.get(), 0);

    // One tick held after the first advance.
    strip.advance();
    EXPECT_EQ(repaints.get(), 1);
    EXPECT_EQ(strip.getNumTicksHeld(), 1);
}

TEST(MeterStrip, TicksHeldGrowToTheHistoryLength)
{
    // At 2 Hz the history is 8, so the count climbs 1 to 8 and then stays at 8.
    MeterStrip strip(2);
    strip.addLane({"A", 0.0, 1.0, "", 0, false});

    for (int i = 1; i <= 20; ++i)
    {
        strip.advance();
        EXPECT_EQ(strip.getNumTicksHeld(), std::min(i, strip.getHistoryLength()));
    }
}

TEST(MeterStrip, NormForTable)
{
    MeterStrip strip(20);
    const struct
    {
        double lo, hi, v;
        float norm;
    } cases[] = {
        {-36, 0, -18, 0.5f},
        {-36, 0, -40, 0.0f},
        {-36, 0, 5, 1.0f},
        {0, 24, 6, 0.25f},
        {0, 0, 5, 0.0f}, // empty range
        {5, 0, 3, 0.0f}, // inverted range
        {-36, 0, -std::numeric_limits<double>::infinity(), 0.0f},
    };

    // The norm is (v - lo) / (hi - lo), clamped to 0 to 1. For example, -18 in -36 to 0 gives
    // 18/36 = 0.5, and 6 in 0 to 24 gives 0.25. An empty or inverted range and minus infinity all
    // give 0.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(strip.normFor({"", c.lo, c.hi, "", 0, false}, c.v), c.norm)
            << c.lo << " " << c.hi << " " << c.v;

    // NaN is not clamped; it passes through as NaN.
    EXPECT_TRUE(std::isnan(strip.normFor({"", -36, 0, "", 0, false}, nan)));

    // A lane's state is accepted as well.
    strip.addLane({"L", -24.0, 3.0, "dBTP", 2, true});
    // -10.5 in -24 to 3 gives 13.5 / 27 = 0.5.
    EXPECT_FLOAT_EQ(strip.normFor(strip.getLanes()[0], -10.5), 0.5f);
}

// Geometry of lane rows as the strip lays them out; tests derive pixel positions from it.
struct LaneGeometry
{
    LaneGeometry(int width, int rowY, int rowHeight)
    {
        // From the right, the plot takes up to 96 px, then a gap of up to 8, then a caption column
        // of up to 66, then a gap of up to 8. The bar gets what is left. At width 438 this gives a
        // bar from x 74, 260 wide, and a plot at x 342, 96 wide.
        const auto sw = std::min(width, 96);
        const auto left = width - sw - std::min(width - sw, 8);
        const auto th = std::min(rowHeight, 20);
        const auto cw = std::min(left, 66);
        const auto g2 = std::min(left - cw, 8);
        bx = cw + g2;
        bw = left - cw - g2;
        by = rowY + (th - 6) / 2;
        // The plot keeps an 8-px margin above and below; a row of 16 px or less leaves it with no
        // height.
        plot = {width - sw, rowY + 8, sw, std::max(rowHeight - 16, 0)};
    }

    int bx, bw, by;
    juce::Rectangle<int> plot;
};

class MeterStripPaint : public ::testing::Test
{
protected:
    static constexpr int width = 438;

    MeterStripPaint() { strip.setSize(width, 38); }

    juce::Image paintWith(const MeterStrip::Lane& lane, double value, double hold)
    {
        strip.addLane(lane);
        strip.push(0, value, hold);
        return render(strip);
    }

    MeterStrip strip{20};
    LaneGeometry geo{width, 0, 38};
};

TEST_F(MeterStripPaint, FillLengthFollowsTheValue)
{
    const struct
    {
        double value;
        float expectedFill; // as a fraction of the bar
    } cases[] = {{-18.0, 0.5f}, {-27.0, 0.25f}, {-40.0, 0.0f}, {5.0, 1.0f}, {-35.9, 0.0f}, {nan, 0.0f}};

    for (const auto& c : cases)
    {
        MeterStrip local(20);
        local.setSize(width, 38);
        local.addLane({"LUFS-S", -36.0, 0.0, "LU", 1, false});
        local.push(0, c.value, 0.0);
        const auto image = render(local);
        // The middle of the 6-px bar.
        const auto midRow = geo.by + 3;
        // -18 fills 130 of the 260 px. -35.9 fills 0.1/36 of 260, about 0.7 px, which rounds to 1
        // and so counts as not drawn.
        const auto f = juce::roundToInt(c.expectedFill * static_cast<float>(geo.bw));

        if (f > 1)
        {
            EXPECT_COLOUR_NEAR(image.getPixelAt(geo.bx + f - 3, midRow), theme::amber, 1) << c.value;
            EXPECT_COLOUR_NEAR(image.getPixelAt(geo.bx + 3, midRow), theme::amber, 1) << c.value;
        }
        else
        {
            // Nothing, or a sliver of 1 px or less, is not drawn at all: the track shows.
            EXPECT_COLOUR_NEAR(image.getPixelAt(geo.bx, midRow), theme::faceEdge, 0) << c.value;
            EXPECT_COLOUR_NEAR(image.getPixelAt(geo.bx + 3, midRow), theme::faceEdge, 0) << c.value;
        }

        // Past the fill, the track shows wherever the bar has room.
        if (f + 3 < geo.bw)
        {
            EXPECT_COLOUR_NEAR(image.getPixelAt(geo.bx + f + 3, midRow), theme::faceEdge, 0) << c.value;
        }

        if (std::abs(c.value + 18.0) < 0.01)
            test::saveRender(image, "meter_lane_half");
    }
}

TEST_F(MeterStripPaint, HoldMarkerStandsAboveAndBelowTheBar)
{
    // Hold -10.5 sits at the middle of -24 ... 3; the 2-px marker covers the two pixels left of it.
    const auto image = paintWith({"TRUE PEAK", -24.0, 3.0, "dBTP", 2, true}, -20.0, -10.5);
    test::saveRender(image, "meter_lane_hold");
    // The hold's position on the bar: 74 + 130 = 204.
    const auto mx = geo.bx + geo.bw / 2;

    // The marker runs two rows above the bar and two rows below it, and is 2 px wide.
    for (const auto y : {geo.by - 2, geo.by - 1, geo.by + 6, geo.by + 7})
    {
        EXPECT_COLOUR_NEAR(image.getPixelAt(mx - 1, y), theme::labelCream, 1) << y;
        EXPECT_COLOUR_NEAR(image.getPixelAt(mx, y), theme::labelCream, 1) << y;
        EXPECT_FALSE(test::isPainted(image.getPixelAt(mx - 2, y))) << y;
        EXPECT_FALSE(test::isPainted(image.getPixelAt(mx + 1, y))) << y;
    }

    EXPECT_FALSE(test::isPainted(image.getPixelAt(mx, geo.by - 3)));
    EXPECT_FALSE(test::isPainted(image.getPixelAt(mx, geo.by + 8)));
}

TEST_F(MeterStripPaint, NoHoldMarkerUnlessAskedOrWhenHoldIsNaN)
{
    const auto hidden = paintWith({"CREST", 0.0, 24.0, "dB", 1, false}, 6.0, 12.0);
    // showHold is false, so nothing is drawn above the bar even with a hold of 12.
    EXPECT_EQ(countPixels(hidden, {geo.bx, geo.by - 2, geo.bw, 2}, test::isPainted), 0);

    MeterStrip other(20);
    other.setSize(width, 38);
    other.addLane({"TRUE PEAK", -24.0, 3.0, "dBTP", 2, true});
    // NaN hold with showHold true also draws no marker.
    other.push(0, -6.0, nan);
    EXPECT_EQ(countPixels(render(other), {geo.bx - 2, geo.by - 2, geo.bw + 4, 2}, test::isPainted), 0);
}

TEST_F(MeterStripPaint, EmptyRangeDrawsEmptyBarMarkerAtLeftAndFlatBottomTrace)
{
    strip.addLane({"FLAT", 5.0, 5.0, "dB", 1, true});
    // With lo equal to hi every norm is 0. The bar stays empty, the marker sits just left of the
    // bar, and each trace sample lies on the plot's bottom edge.
    strip.push(0, 7.0, 7.0);
    strip.advance();
    strip.push(0, 9.0, 7.0);
    strip.advance();
    const auto image = render(strip);

    EXPECT_COLOUR_NEAR(image.getPixelAt(geo.bx + 3, geo.by + 3), theme::faceEdge, 0);
    EXPECT_COLOUR_NEAR(image.getPixelAt(geo.bx - 1, geo.by - 1), theme::labelCream, 1);

    // The trace lies on the plot's bottom edge and nowhere else.
    const auto& plot = geo.plot;
    EXPECT_EQ(countPixels(image, plot.withTrimmedBottom(2), test::isPainted), 0);
    EXPECT_GT(countPixels(image, {plot.getX(), plot.getBottom() - 1, plot.getWidth(), 2}, test::isAmberish),
              plot.getWidth() / 2);
}

TEST_F(MeterStripPaint, TraceNeedsTwoTicksThenSpansTheFullWidthOldestToNewest)
{
    strip.addLane({"LUFS-S", -36.0, 0.0, "LU", 1, false});
    const auto& plot = geo.plot;

    strip.push(0, -36.0, 0.0);
    strip.advance();
    // One sample makes no segment, so the plot stays empty.
    EXPECT_EQ(countPixels(render(strip), plot, test::isPainted), 0);

    strip.push(0, 0.0, 0.0);
    strip.advance();
    const auto image = render(strip);
    test::saveRender(image, "meter_trace_two_ticks");

    // One segment from the bottom-left corner (oldest, -36) to the top-right corner (newest, 0).
    const auto left = plot.getX();
    const auto right = plot.getRight() - 1;
    EXPECT_GT(countPixels(image, {left, plot.getBottom() - 2, 3, 4}, test::isPainted), 0);
    EXPECT_GT(countPixels(image, {right - 2, plot.getY() - 2, 3, 4}, test::isPainted), 0);
    // The opposite corners stay empty, so the line runs oldest-left to newest-right and not the
    // other way.
    EXPECT_EQ(countPixels(image, {left, plot.getY() - 1, 10, 4}, test::isPainted), 0);
    EXPECT_EQ(countPixels(image, {right - 9, plot.getBottom() - 3, 10, 4}, test::isPainted), 0);
    EXPECT_GT(countPixels(image, {plot.getCentreX() - 2, plot.getCentreY() - 2, 4, 4}, test::isPainted), 0);
}

TEST_F(MeterStripPaint, UnmeasuredSamplesSitOnTheBottomEdge)
{
    strip.addLane({"LUFS-I", -36.0, 0.0, "LU", 1, false});
    for (int i = 0; i < 3; ++i)
    {
        strip.push(0, -100.0, 0.0);
        strip.advance();
    }
    const auto image = render(strip);
    const auto& plot = geo.plot;

    EXPECT_EQ(strip.getLanes()[0].text, "--");
    EXPECT_EQ(countPixels(image, plot.withTrimmedBottom(2), test::isPainted), 0);
    EXPECT_GT(countPixels(image, {plot.getX(), plot.getBottom() - 1, plot.getWidth(), 2}, test::isPainted),
              plot.getWidth() / 2);
}

TEST_F(MeterStripPaint, MissingSamplesAreBridged)
{
    strip.addLane({"A", -36.0, 0.0, "", 0, false});
    strip.addLane({"B", -36.0, 0.0, "", 0, false}); // keeps the ticks going while A is silent
    strip.push(0, -36.0, 0.0);
    strip.advance();
    // Lane A's middle tick is missing. If that gap were drawn as a break or a drop, the line would
    // not cross the plot's centre.
    strip.push(1, -10.0, 0.0); // lane A gets nothing this tick
    strip.advance();
    strip.push(0, 0.0, 0.0);
    strip.advance();
    const auto image = render(strip);

    // Lane A's line runs straight from bottom-left to top-right, through the middle.
    const auto& plot = geo.plot;
    EXPECT_GT(countPixels(image, {plot.getCentreX() - 2, plot.getCentreY() - 2, 4, 4}, test::isPainted), 0);
    EXPECT_GT(countPixels(image, {plot.getRight() - 3, plot.getY() - 2, 3, 4}, test::isPainted), 0);
}

TEST(MeterStripRing, OnceFullTheTraceScrolls)
{
    // 2 Hz gives the 8-sample minimum.
    MeterStrip strip(2); // 8 samples
    strip.setSize(300, 38);
    strip.addLane({"A", -36.0, 0.0, "", 0, false});
    const LaneGeometry geo(300, 0, 38);

    // Eight ticks at the top, then four at the bottom: the oldest four scroll out of view.
    for (int i = 0; i < 12; ++i)
    {
        // After 12 ticks the ring holds samples 4 to 11: four at 0, then four at -36.
        strip.push(0, i < 8 ? 0.0 : -36.0, 0.0);
        strip.advance();
    }
    const auto image = render(strip);
    test::saveRender(image, "meter_trace_scrolled");

    const auto& plot = geo.plot;
    const auto quarter = plot.getWidth() / 4;
    // Left part high, right part low.
    EXPECT_GT(countPixels(image, {plot.getX(), plot.getY() - 1, quarter, 2}, test::isPainted), quarter / 2);
    EXPECT_EQ(countPixels(image, {plot.getX(), plot.getBottom() - 1, quarter, 2}, test::isPainted), 0);
    EXPECT_GT(
        countPixels(image, {plot.getRight() - quarter, plot.getBottom() - 1, quarter, 2}, test::isPainted),
        quarter / 2);
    EXPECT_EQ(countPixels(image, {plot.getRight() - quarter, plot.getY() - 1, quarter, 2}, test::isPainted),
              0);
}

TEST(MeterStripRows, RowsAre38PixelsAndTheLastGetsWhatRemains)
{
    MeterStrip strip(20);
    strip.addLane({"A", -36.0, 0.0, "LU", 1, false});
    strip.addLane({"B", -36.0, 0.0, "LU", 1, false});
    strip.push(0, 0.0, 0.0);
    strip.push(1, 0.0, 0.0);

    // Taller than two rows: nothing below the second.
    strip.setSize(300, 120);
    const auto tall = render(strip);
    test::saveRender(tall, "meter_two_lanes");
    // Two lanes fill y 0 to 76; the 44 px below stay unpainted.
    EXPECT_EQ(countPixels(tall, {0, 76, 300, 44}, test::isPainted), 0);
    const LaneGeometry second(300, 38, 38);
    EXPECT_COLOUR_NEAR(tall.getPixelAt(second.bx + 5, second.by + 3), theme::amber, 1);

    // 50 px: the second row is 12 high and its bar is centred in those 12 px.
    strip.setSize(300, 50);
    const auto shortStrip = render(strip);
    // The second row starts at 38 and gets the remaining 12 px, so its bar sits at 38 + (12 - 6) /
    // 2 = 41.
    const LaneGeometry squeezed(300, 38, 12);
    EXPECT_COLOUR_NEAR(shortStrip.getPixelAt(squeezed.bx + 5, squeezed.by + 3), theme::amber, 1);
    // The row just above the squeezed bar is left unpainted.
    EXPECT_COLOUR_NEAR(shortStrip.getPixelAt(squeezed.bx + 5, squeezed.by - 1),
                       juce::Colours::transparentBlack, 0);
}

} // namespace
