/*
 * Checks TargetList through the rows it reports and through rendered pixels. addRow builds each
 * row's label and zero text, and setValue rewrites the text. The text tests pin the formatting
 * rules: labels in upper case, decimals clamped to 0 to 3, a plus sign only when asked and never
 * for NaN, the unit joined by one space, and a cut at 31 bytes. The paint tests render the list
 * and find the amber value lettering with amberMiddle, to check that rows are 19 px tall and that
 * each value is centred in its row.
 */
#include "UiTestSupport.h"

#include <limits>

namespace
{
using namespace velmora;
using velmora::test::countPixels;
using velmora::test::render;

// Vertical middle of the amber lettering inside an area, or -1 if there is none.
float amberMiddle(const juce::Image& image, juce::Rectangle<int> area)
{
    int top = -1;
    int bottom = -1;
    // Scans one-pixel lines down to the area's bottom or the image's bottom, whichever comes
    // first. top keeps the first line with any amber and bottom keeps the last one, so gaps
    // between parts of a glyph are spanned.
    for (int y = area.getY(); y < std::min(area.getBottom(), image.getHeight()); ++y)
        if (countPixels(image, {area.getX(), y, area.getWidth(), 1}, test::isAmberish) > 0)
        {
            top = top < 0 ? y : top;
            bottom = y;
        }
    return top < 0 ? -1.0f : static_cast<float>(top + bottom + 1) * 0.5f;
}

TEST(TargetList, AddRowUpperCasesClampsAndShowsZero)
{
    TargetList list;
    list.addRow("staging", "dB", true, 1);
    // An empty unit leaves no trailing space, and a false sign flag leaves no plus, so the zero
    // reads 0.00.
    list.addRow("width", "", false, 2);
    // Seven decimals are stored as three and -2 as zero, as rows[2] and rows[3] show.
    list.addRow("many", "dB", false, 7);
    list.addRow("none", "dB", false, -2);

    const auto& rows = list.getRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, "STAGING");
    EXPECT_EQ(rows[0].text, "+0.0 dB");
    EXPECT_EQ(rows[1].text, "0.00");
    EXPECT_EQ(rows[2].decimals, 3);
    EXPECT_EQ(rows[2].text, "0.000 dB");
    EXPECT_EQ(rows[3].decimals, 0);
    EXPECT_EQ(rows[3].text, "0 dB");
}

TEST(TargetList, ValueTextTable)
{
    const struct
    {
        const char* unit;
        bool showSign;
        // Passed to addRow as given; the cases 7 and -2 show it clamped to 3 and 0.
        int decimals;
        double value;
        const char* text;
    } cases[] = {
        {"dB", true, 1, 0.0, "+0.0 dB"},
        {"dB", true, 1, 2.5, "+2.5 dB"},
        {"dB", true, 1, -2.5, "-2.5 dB"},
        {"dB", true, 1, -0.0, "+0.0 dB"}, // a negative zero is still zero
        {"dB", false, 1, 2.5, "2.5 dB"},
        {"", false, 2, 0.4567, "0.46"}, // no unit, no trailing space
        {"dBTP", false, 1, -1.0, "-1.0 dBTP"},
        {"dB", true, 7, 1.23456, "+1.235 dB"},
        {"dB", true, -2, 3.2, "+3 dB"},
        {"dB", true, 1, std::numeric_limits<double>::quiet_NaN(), "nan dB"}, // NaN gets no plus
    };

    for (const auto& c : cases)
    {
        TargetList list;
        list.addRow("ROW", c.unit, c.showSign, c.decimals);
        list.setValue(0, c.value);
        EXPECT_EQ(list.getRows()[0].text, c.text) << c.value;
    }
}

TEST(TargetList, LongTextIsCutToThirtyOneBytes)
{
    TargetList list;
    list.addRow("BIG", "dB", true, 3);
    // 1e40 with a sign and three decimals runs past 31 bytes, so the cut drops the unit and keeps
    // only the leading digits.
    list.setValue(0, 1.0e40);
    const auto& text = list.getRows()[0].text;

    EXPECT_EQ(text.getNumBytesAsUTF8(), 31u);
    EXPECT_TRUE(text.startsWith("+1"));
    EXPECT_FALSE(text.contains("dB"));
}

TEST(TargetList, SetValueRepaintsOnlyWhenTheTextChanges)
{
    TargetList list;
    list.setSize(260, 114);
    list.addRow("STAGING", "dB", true, 1);
    list.addRow("CEILING", "dBTP", false, 1);
    // The probe is installed after the rows exist, so only the setValue calls below are counted.
    test::RepaintCounter repaints(list);

    list.setValue(0, 0.0);  // already shows +0.0 dB
    list.setValue(0, 0.04); // rounds to the same text
    EXPECT_EQ(repaints.get(), 0);

    list.setValue(0, 1.5);
    EXPECT_EQ(repaints.get(), 1);
    list.setValue(0, 1.5);
    EXPECT_EQ(repaints.get(), 1);

    list.setValue(2, 9.0); // the row count
    // A negative index is ignored as well: no repaint, and neither row's text changes.
    list.setValue(-1, 9.0);
    EXPECT_EQ(repaints.get(), 1);
    EXPECT_EQ(list.getRows()[0].text, "+1.5 dB");
    // Row 1 was never set, so it still shows the zero that addRow gave it, unsigned and with its
    // dBTP unit.
    EXPECT_EQ(list.getRows()[1].text, "0.0 dBTP");
}

TEST(TargetList, PaintsDimCaptionLeftAndAmberValueRightPerRow)
{
    TargetList list;
    list.setSize(260, 114);
    for (const auto* label : {"STAGING", "GAIN TO TARGET", "TILT DELTA", "SUB TRIM"})
        list.addRow(label, "dB", true, 1);
    list.addRow("WIDTH", "", false, 2);
    list.addRow("CEILING", "dBTP", false, 1);
    list.setValue(1, -3.2);
    const auto image = render(list);
    test::saveRender(image, "targets");

    // Six rows of 19 px fill the 114 px. Captions sit in the leftmost 60 px with no amber, and
    // values in the rightmost 60 px of the 260-px width.
    for (int row = 0; row < 6; ++row)
    {
        EXPECT_GT(countPixels(image, {0, 19 * row, 60, 19}, test::isPainted), 10) << row;
        EXPECT_EQ(countPixels(image, {0, 19 * row, 60, 19}, test::isAmberish), 0) << row;
        EXPECT_GT(countPixels(image, {200, 19 * row, 60, 19}, test::isAmberish), 10) << row;
        // Rows are 19 px with no gaps, each value centred in its row.
        EXPECT_NEAR(amberMiddle(image, {200, 19 * row, 60, 19}), 19.0f * static_cast<float>(row) + 9.5f, 1.0f)
            << row;
    }
}

TEST(TargetList, ShortListGivesLastRowWhatRemains)
{
    TargetList list;
    for (const auto* label : {"A", "B", "C"})
        list.addRow(label, "dB", false, 1);

    list.setSize(200, 19 * 3);
    // The full third row spans y 38 to 57, so its value centres at 38 + 9.5.
    const auto full = amberMiddle(render(list), {100, 38, 100, 19});

    // With 11 px left the third row shrinks to them, so its value is centred higher up.
    list.setSize(200, 19 * 2 + 11);
    const auto squeezed = amberMiddle(render(list), {100, 38, 100, 11});

    EXPECT_NEAR(full, 38.0f + 9.5f, 1.5f);
    EXPECT_NEAR(squeezed, 38.0f + 5.5f, 1.5f);
}

} // namespace
