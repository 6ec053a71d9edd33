// The band share row: bar geometry and fills, hover and tooltip, the change threshold.
#include "TestSupport.h"

#include <gtest/gtest.h>

using editortest::mouseAt;
using editortest::render;
using editortest::watchRepaints;
using BandShareRow = VelmoraSondrelEditor::BandShareRow;
namespace theme = velmora::theme;

namespace
{
// The row at the size the editor gives it: slots of 73, bars 67 wide and 85 high.
struct RowFixture : ::testing::Test
{
    // 438 wide split into six gives 73 per slot (6 x 73 = 438), and every pixel position in these
    // tests assumes this size; the fill-height arithmetic follows from the 85-high bars this size
    // yields.
    RowFixture() { row.setSize(438, 96); }

    // setShares takes a raw pointer to six doubles; the array passed by value lives until the call
    // returns.
    void setAll(std::array<double, 6> values) { row.setShares(values.data()); }

    // Height of the level fill in bar i: the run of fill-coloured pixels up from the bar's bottom.
    static int fillHeight(const juce::Image& image, int bar, juce::Colour fill)
    {
        // The middle column of bar i: the slot starts at 73 x i, the bar 3 pixels further in, and
        // 33 more lands mid-bar in its 67 columns; bar 2 gives 146 + 3 + 33 = 182.
        const int x = 73 * bar + 3 + 33;
        int h = 0;
        // Starts at row 84, the bar's bottom row, and counts upward while the pixel equals the
        // fill colour exactly, so the first track or other pixel ends the run; at most 85 rows are
        // counted.
        for (int y = 84; y >= 0 && image.getPixelAt(x, y) == fill; --y)
            ++h;
        return h;
    }

    BandShareRow row;
};
} // namespace

TEST_F(RowFixture, SlotsDivideTheWidthIntoSixCells)
{
    // Slot i starts at 73 x i and always spans the full 96-pixel height.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row.barArea(i), juce::Rectangle<int>(73 * i, 0, 73, 96)) << i;
    row.setSize(100, 40);
    // At 100 wide the slots are 16 wide, so slot 5 starts at 5 x 16 = 80 and the last 4 columns
    // lie beyond it.
    EXPECT_EQ(row.barArea(5), juce::Rectangle<int>(80, 0, 16, 40));
}

TEST_F(RowFixture, EmptySharesPaintTracksAndCaptionsOnly)
{
    // Start from the opposite of the expected answers so that a call leaving them untouched fails.
    bool self = false, children = true;
    row.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    EXPECT_FALSE(children);

    const auto image = render(row);
    for (int i = 0; i < 6; ++i)
    {
        const int x = 73 * i + 3;
        // Track from x to x + 66, rows 0 to 84; nothing in the gaps on either side.
        EXPECT_EQ(image.getPixelAt(x, 0), theme::faceEdge) << i;
        EXPECT_EQ(image.getPixelAt(x + 66, 84), theme::faceEdge) << i;
        // x - 1 and x + 67 are the gap columns on either side of the 67-wide track; they must stay
        // fully transparent.
        EXPECT_EQ(image.getPixelAt(x - 1, 40).getAlpha(), 0) << i;
        EXPECT_EQ(image.getPixelAt(x + 67, 40).getAlpha(), 0) << i;
        // No shares have been set, so no bar shows any fill.
        EXPECT_EQ(fillHeight(image, i, theme::amber), 0) << i;

        int captionPixels = 0;
        // Rows 85 to 95 lie below the bar and hold the caption; more than five visible pixels
        // there means some text was drawn.
        for (int y = 85; y < 96; ++y)
            for (int cx = x; cx < x + 67; ++cx)
                captionPixels += image.getPixelAt(cx, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT(captionPixels, 5) << i;
    }
}

TEST_F(RowFixture, FillsEachBarInProportionUpToFiftyFivePercent)
{
    struct Case
    {
        double share;
        int pixels;
    };
    // 0.2 / 0.55 x 85 = 30.9; 0.0032 / 0.55 x 85 = 0.49 draws nothing; 0.0034 gives 0.53.
    const Case cases[] = {{0.2, 31}, {0.55, 85}, {0.9, 85}, {0.0032, 0}, {0.0034, 1}, {-0.3, 0}};
    // Bar i gets case i, so the six cases fill exactly the six bars.
    std::array<double, 6> shares{};
    for (size_t i = 0; i < shares.size(); ++i)
        shares[i] = cases[i].share;
    setAll(shares);

    const auto image = render(row);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(fillHeight(image, i, theme::amber), cases[i].pixels) << cases[i].share;
        if (cases[i].pixels < 85) // the track shows above the level
        {
            // 84 - pixels is the first row above the fill; for 0.2 that is 84 - 31 = 53, which
            // must be track colour.
            EXPECT_EQ(image.getPixelAt(73 * i + 36, 84 - cases[i].pixels), theme::faceEdge) << i;
        }
    }
}

TEST_F(RowFixture, HoverPicksTheBandFromXAndRepaintsOnlyOnChange)
{
    auto& repaints = watchRepaints(row);
    struct Step
    {
        float x;
        int band;
        int repaints;
    };
    // 72 is still band 0, so no repaint; 600 past the width clamps to band 5 and -20 to band 0; a
    // repaint happens only when the band differs from the last one.
    const Step steps[] = {{0.0f, 0, 1},   {72.0f, 0, 0},  {73.0f, 1, 1}, {437.0f, 5, 1},
                          {600.0f, 5, 0}, {-20.0f, 0, 1}, {150.0f, 2, 1}};
    for (const auto& step : steps)
    {
        // Cleared before each step so each move's repaints are counted alone.
        repaints.count = 0;
        row.mouseMove(mouseAt(row, step.x, 40.0f));
        EXPECT_EQ(row.getHovered(), step.band) << step.x;
        EXPECT_EQ(repaints.count, step.repaints) << step.x;
    }

    repaints.count = 0;
    // Leaving sets the hover to -1 from any band and costs one repaint.
    row.mouseExit(mouseAt(row, 500.0f, 40.0f));
    EXPECT_EQ(row.getHovered(), -1);
    EXPECT_EQ(repaints.count, 1);
}

TEST_F(RowFixture, TooltipNamesTheRangeAndShareOfTheBarEntered)
{
    // Each share prints with one decimal as a percent: 0.123 gives 12.3, 0.3333 gives 33.3, 0.999
    // gives 99.9.
    setAll({0.123, 0.25, 0.0, 0.3333, 0.05, 0.999});
    const char* expected[] = {"20-60 Hz   12.3 %",     "60-150 Hz   25.0 %", "150-400 Hz   0.0 %",
                              "400 Hz-2 kHz   33.3 %", "2-6 kHz   5.0 %",    "6-16 kHz   99.9 %"};
    for (int i = 0; i < 6; ++i)
    {
        // Ten pixels into each slot lies inside bar i, past the 3-pixel gap.
        row.mouseMove(mouseAt(row, static_cast<float>(73 * i + 10), 40.0f));
        EXPECT_EQ(row.getTooltip(), expected[i]) << i;
    }
}

TEST_F(RowFixture, TooltipKeepsTheShareOfTheMomentUntilTheBarIsEnteredAgain)
{
    setAll({0.1, 0.2, 0.0, 0.0, 0.0, 0.0});
    row.mouseMove(mouseAt(row, 10.0f, 40.0f));
    EXPECT_EQ(row.getTooltip(), "20-60 Hz   10.0 %");

    setAll({0.4, 0.2, 0.0, 0.0, 0.0, 0.0});
    // x 30 is still band 0, so the hover does not change and the tooltip keeps the 10.0 % taken on
    // entry despite the new 0.4.
    row.mouseMove(mouseAt(row, 30.0f, 40.0f));
    EXPECT_EQ(row.getTooltip(), "20-60 Hz   10.0 %");

    row.mouseExit(mouseAt(row, 10.0f, 120.0f));
    EXPECT_EQ(row.getTooltip(), "20-60 Hz   10.0 %"); // leaving does not clear it
    // Entering after the exit picks up the current share, 40.0 %.
    row.mouseMove(mouseAt(row, 10.0f, 40.0f));
    EXPECT_EQ(row.getTooltip(), "20-60 Hz   40.0 %");
}

TEST_F(RowFixture, HoveredBarAndCaptionAreHighlighted)
{
    // Equal shares fill every bar alike: 0.3 / 0.55 x 85 = 46.4, above the 40 checked below.
    setAll({0.3, 0.3, 0.3, 0.3, 0.3, 0.3});
    row.mouseMove(mouseAt(row, 150.0f, 40.0f));
    const auto image = render(row);
    // The hovered bar's fill is amber brightened by 0.2; the others keep plain amber.
    const auto bright = theme::amber.brighter(0.2f);
    for (int i = 0; i < 6; ++i)
    {
        const bool hovered = i == 2;
        EXPECT_GT(fillHeight(image, i, hovered ? bright : theme::amber), 40) << i;

        // Caption pixels with green above 190 count as the highlight colour; only the hovered
        // band's caption may have any.
        int cream = 0;
        for (int y = 85; y < 96; ++y)
            for (int x = 73 * i + 3; x < 73 * i + 70; ++x)
                cream += image.getPixelAt(x, y).getGreen() > 190 ? 1 : 0;
        EXPECT_EQ(cream > 0, hovered) << i;
    }
}

TEST_F(RowFixture, IgnoresMovesAtOrBelowTheThreshold)
{
    setAll({0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
    auto& repaints = watchRepaints(row);

    // Both values differ from 0.1 by only 0.00005, so neither is stored and nothing repaints.
    setAll({0.10005, 0.09995, 0.1, 0.1, 0.1, 0.1});
    EXPECT_EQ(row.getShare(0), 0.1);
    EXPECT_EQ(row.getShare(1), 0.1);
    EXPECT_EQ(repaints.count, 0);

    // A change of 0.001 is stored; bar 0 moves from 15.45 to 15.61 rows, rounding from 15 to 16,
    // while bar 5's 15.3 stays at 15, so one repaint follows.
    setAll({0.101, 0.1, 0.1, 0.1, 0.1, 0.099});
    EXPECT_EQ(row.getShare(0), 0.101);
    EXPECT_EQ(row.getShare(5), 0.099);
    EXPECT_EQ(repaints.count, 1);
}
