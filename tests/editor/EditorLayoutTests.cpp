// The window's fixed frame: what it contains, where everything sits at 920 x 470, and the
// captions painted over the chassis.
#include "TestSupport.h"

#include <gtest/gtest.h>

using editortest::render;
using P = EditorProbe;

namespace
{
struct EditorFixture : ::testing::Test
{
    VelmoraSondrelProcessor processor;
    // Declared after the processor, so the editor is built after it and destroyed before it.
    std::unique_ptr<VelmoraSondrelEditor> editor = std::make_unique<VelmoraSondrelEditor>(processor);
};

// A label for failure output, a function fetching the bounds, and the expected rectangle.
struct Placement
{
    const char* name;
    std::function<juce::Rectangle<int>(VelmoraSondrelEditor&)> bounds;
    juce::Rectangle<int> expected;
};

// Lets each table lambda return a rectangle in the same form as the caption areas.
juce::Rectangle<int> boundsOf(juce::Component& c)
{
    return c.getBounds();
}
} // namespace

TEST_F(EditorFixture, OpensAtItsFixedSizeAndStaysThere)
{
    EXPECT_EQ(editor->getWidth(), 920);
    EXPECT_EQ(editor->getHeight(), 470);
    // The size must stay 920 x 470 because every placement below is fixed to it.
    EXPECT_FALSE(editor->isResizable());
}

TEST_F(EditorFixture, PlacesEveryChildAndCaptionAreaAtTheFixedSize)
{
    // Buttons sit 2 apart within a pair (567 + 60 = 627, then 629) and 14 apart between groups
    // (689 to 703); the left column runs meters 80 to 308, caption 318 to 333, band row to 429,
    // and columns 474 and 750 each follow 16 past the previous right edge, ending at 900 = 920 -
    // 20.
    const std::vector<Placement> table = {
        {"SOURCE", [](auto& e) { return boundsOf(P::sourceButton(e)); }, {567, 49, 60, 20}},
        {"RESULT", [](auto& e) { return boundsOf(P::resultButton(e)); }, {629, 49, 60, 20}},
        {"STUDIO", [](auto& e) { return boundsOf(P::studioButton(e)); }, {703, 49, 60, 20}},
        {"REEL", [](auto& e) { return boundsOf(P::reelButton(e)); }, {765, 49, 60, 20}},
        {"RESET", [](auto& e) { return boundsOf(P::resetButton(e)); }, {839, 49, 60, 20}},
        {"meters", [](auto& e) { return boundsOf(P::meters(e)); }, {20, 80, 438, 228}},
        {"BAND SHARE caption", [](auto& e) { return P::bandCaptionArea(e); }, {20, 318, 438, 15}},
        {"bandRow", [](auto& e) { return boundsOf(P::bandRow(e)); }, {20, 333, 438, 96}},
        {"TARGETS caption", [](auto& e) { return P::targetsCaptionArea(e); }, {474, 80, 260, 15}},
        {"targets", [](auto& e) { return boundsOf(P::targets(e)); }, {474, 95, 260, 114}},
        {"hint", [](auto& e) { return boundsOf(P::hint(e)); }, {474, 229, 260, 227}},
        {"VERDICT caption", [](auto& e) { return P::verdictCaptionArea(e); }, {750, 80, 150, 15}},
        {"verdicts", [](auto& e) { return boundsOf(P::verdicts(e)); }, {750, 95, 150, 204}},
        {"chassis", [](auto& e) { return boundsOf(P::chassis(e)); }, {0, 0, 920, 470}},
        {"header", [](auto& e) { return boundsOf(P::header(e)); }, {20, 14, 880, 26}},
    };

    for (const auto& row : table)
        EXPECT_EQ(row.bounds(*editor), row.expected) << row.name;
}

TEST_F(EditorFixture, BuildsTheMeterLanesChipsAndTargetRows)
{
    struct LaneRow
    {
        const char* label;
        double lo, hi;
        const char* unit;
        int decimals;
        bool showHold;
    };
    // Lanes are listed in the strip's own order; only TRUE PEAK shows a hold marker.
    const LaneRow lanes[] = {
        {"LUFS-I", -36, 0, "LU", 1, false},     {"LUFS-S", -36, 0, "LU", 1, false},
        {"TRUE PEAK", -24, 3, "dBTP", 2, true}, {"CREST", 0, 24, "dB", 1, false},
        {"TILT", -30, 6, "dB", 1, false},       {"MONO LOSS", 0, 6, "dB", 2, false},
    };
    const auto& strip = P::meters(*editor);
    ASSERT_EQ(strip.getLanes().size(), std::size(lanes));
    EXPECT_EQ(strip.getHistoryLength(), 60); // three seconds at the 20 Hz tick
    for (size_t i = 0; i < std::size(lanes); ++i)
    {
        const auto& lane = strip.getLanes()[i];
        EXPECT_EQ(lane.label, lanes[i].label) << i;
        EXPECT_EQ(lane.lo, lanes[i].lo) << i;
        EXPECT_EQ(lane.hi, lanes[i].hi) << i;
        EXPECT_EQ(lane.unit, lanes[i].unit) << i;
        EXPECT_EQ(lane.decimals, lanes[i].decimals) << i;
        EXPECT_EQ(lane.showHold, lanes[i].showHold) << i;
    }

    // The chip order here is the index order that isActive(i) uses in the tick tests.
    const char* chips[] = {"SUB HEAVY",   "SUB LEANING",   "DARK",        "BRIGHT",
                           "PRE-CLIPPED", "ALREADY DENSE", "MONO FRAGILE"};
    const auto& verdicts = P::verdicts(*editor);
    EXPECT_TRUE(verdicts.isVertical());
    ASSERT_EQ(verdicts.getChips().size(), std::size(chips));
    for (size_t i = 0; i < std::size(chips); ++i)
    {
        EXPECT_EQ(verdicts.getChips()[i].label, chips[i]) << i;
        EXPECT_FALSE(verdicts.getChips()[i].active) << i;
    }

    // The fresh rows show their zero, which reveals unit, sign and decimals together.
    const char* targetRows[][2] = {{"STAGING", "+0.0 dB"},    {"GAIN TO TARGET", "+0.0 dB"},
                                   {"TILT DELTA", "+0.0 dB"}, {"SUB TRIM", "+0.0 dB"},
                                   {"WIDTH", "0.00"},         {"CEILING", "0.0 dBTP"}};
    // Six rows, compared by index with the table above.
    const auto& rows = P::targets(*editor).getRows();
    ASSERT_EQ(rows.size(), std::size(targetRows));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].label, targetRows[i][0]) << i;
        EXPECT_EQ(rows[i].text, targetRows[i][1]) << i;
    }

    EXPECT_EQ(P::header(*editor).getTitleText(), "SONDREL / THE EAR BEFORE THE CHAIN");
    EXPECT_EQ(P::hint(*editor).getTitle(), "CHAIN HINT");
    EXPECT_TRUE(P::hint(*editor).getRows().empty());
}

TEST_F(EditorFixture, StacksTheChassisAtTheBackAndHidesTheAttachmentBoxes)
{
    // A lower child index paints earlier, so the chassis lies behind the header and the header
    // behind the meters.
    EXPECT_LT(editor->getIndexOfChildComponent(&P::chassis(*editor)),
              editor->getIndexOfChildComponent(&P::header(*editor)));
    EXPECT_LT(editor->getIndexOfChildComponent(&P::header(*editor)),
              editor->getIndexOfChildComponent(&P::meters(*editor)));

    // Both combo boxes are unnamed, invisible children of the editor, present only for their
    // parameter attachments.
    for (auto* box : {&P::modeBox(*editor), &P::profileBox(*editor)})
    {
        EXPECT_EQ(box->getParentComponent(), editor.get());
        EXPECT_FALSE(box->isVisible());
        EXPECT_TRUE(box->getName().isEmpty());
    }
    EXPECT_EQ(P::modeBox(*editor).getItemText(0), "Source");
    // ComboBox item IDs start at 1, so choice index 1 has ID 2.
    EXPECT_EQ(P::modeBox(*editor).getItemId(1), 2);
    EXPECT_EQ(P::profileBox(*editor).getItemText(1), "Reel");

    // The tooltip window is a child of the editor, so tooltips appear inside its bounds.
    EXPECT_EQ(P::tooltipWindow(*editor).getParentComponent(), editor.get());
}

TEST_F(EditorFixture, PaintsTheSectionCaptionsOverTheChassis)
{
    // Whatever differs from the bare chassis inside a caption area was painted by the caption.
    const auto full = render(*editor);
    // A fresh chassis at the window's bounds is the background the captions are compared against.
    velmora::ChassisPanel bare;
    bare.setBounds(editor->getLocalBounds());
    const auto chassisOnly = render(bare);

    for (const auto& area :
         {P::bandCaptionArea(*editor), P::verdictCaptionArea(*editor), P::targetsCaptionArea(*editor)})
    {
        // Counts the pixels that differ from the bare chassis and tracks the rightmost one.
        int differing = 0;
        int rightmost = area.getX();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (full.getPixelAt(x, y) != chassisOnly.getPixelAt(x, y))
                {
                    ++differing;
                    rightmost = juce::jmax(rightmost, x);
                }
        // More than 30 differing pixels means text was drawn in the area.
        EXPECT_GT(differing, 30) << area.toString();
        // Left-aligned short captions leave the right part of the wide areas untouched.
        EXPECT_LT(rightmost, area.getX() + 110) << area.toString();
    }
}
