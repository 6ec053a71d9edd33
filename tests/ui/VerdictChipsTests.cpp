#include "UiTestSupport.h"

namespace
{
using namespace velmora;
using velmora::test::countPixels;
using velmora::test::render;

const char* const editorVerdicts[] = {"SUB HEAVY",   "SUB LEANING",   "DARK",        "BRIGHT",
                                      "PRE-CLIPPED", "ALREADY DENSE", "MONO FRAGILE"};

int measuredWidth(const juce::String& text)
{
    return static_cast<int>(
               std::ceil(juce::GlyphArrangement::getStringBounds(theme::monoTracked(9.0f, true, 0.12f), text)
                             .getWidth())) +
           20;
}

TEST(VerdictChips, AddChipUpperCasesAndMeasuresTheLabel)
{
    VerdictChips chips;
    chips.addChip("sub heavy");
    chips.addChip("Dark");

    ASSERT_EQ(chips.getChips().size(), 2u);
    EXPECT_EQ(chips.getChips()[0].label, "SUB HEAVY");
    EXPECT_EQ(chips.getChips()[0].width, measuredWidth("SUB HEAVY"));
    EXPECT_EQ(chips.getChips()[1].label, "DARK");
    EXPECT_EQ(chips.getChips()[1].width, measuredWidth("DARK"));
    EXPECT_GT(chips.getChips()[0].width, chips.getChips()[1].width);
    EXPECT_FALSE(chips.isActive(0));
}

TEST(VerdictChips, LayoutFlowsAndWrapsRows)
{
    using R = juce::Rectangle<int>;
    const struct
    {
        std::vector<int> widths;
        bool vertical;
        int width;
        std::vector<R> rects;
    } cases[] = {
        {{}, false, 100, {}},
        {{}, true, 100, {}},
        // The second chip wraps (66 + 60 > 100); the third fits after it (66 + 30 <= 100).
        {{60, 60, 30}, false, 100, {R(0, 0, 60, 20), R(0, 26, 60, 20), R(66, 26, 30, 20)}},
        // A chip wider than the line stays on its fresh line.
        {{150}, false, 100, {R(0, 0, 150, 20)}},
        {{40, 150, 20}, false, 100, {R(0, 0, 40, 20), R(0, 26, 150, 20), R(0, 52, 20, 20)}},
        // Exactly filling the line does not wrap.
        {{47, 47}, false, 100, {R(0, 0, 47, 20), R(53, 0, 47, 20)}},
        // The column ignores chip widths and uses the full width.
        {{60, 10, 300}, true, 150, {R(0, 0, 150, 24), R(0, 30, 150, 24), R(0, 60, 150, 24)}},
    };

    for (const auto& c : cases)
        EXPECT_EQ(VerdictChips::layoutChips(c.widths, c.vertical, c.width), c.rects);
}

TEST(VerdictChips, PreferredHeightInBothLayouts)
{
    VerdictChips chips;
    EXPECT_EQ(chips.preferredHeight(150), 0);
    chips.setVertical(true);
    EXPECT_EQ(chips.preferredHeight(150), 0);

    for (const auto* label : editorVerdicts)
        chips.addChip(label);

    EXPECT_EQ(chips.preferredHeight(150), 30 * 6 + 24);

    chips.setVertical(false);
    // One chip per line when the line is narrower than any two chips; all on one line when wide.
    EXPECT_EQ(chips.preferredHeight(10), 26 * 6 + 20);
    EXPECT_EQ(chips.preferredHeight(10000), 20);

    VerdictChips single;
    single.addChip("ALREADY DENSE");
    EXPECT_EQ(single.preferredHeight(5), 20);
}

TEST(VerdictChips, SettersRepaintOnlyOnChange)
{
    VerdictChips chips;
    chips.setSize(150, 204);
    for (const auto* label : editorVerdicts)
        chips.addChip(label);

    test::RepaintCounter repaints(chips);

    chips.setActive(3, true);
    chips.setActive(3, true);
    EXPECT_EQ(repaints.get(), 1);
    EXPECT_TRUE(chips.isActive(3));

    chips.setActive(-1, true);
    chips.setActive(7, true);
    EXPECT_EQ(repaints.get(), 1);
    EXPECT_FALSE(chips.isActive(-1));
    EXPECT_FALSE(chips.isActive(99));

    chips.setActive(3, false);
    EXPECT_EQ(repaints.get(), 2);
    EXPECT_FALSE(chips.isActive(3));

    chips.setVertical(false);
    EXPECT_EQ(repaints.get(), 2);
    chips.setVertical(true);
    EXPECT_EQ(repaints.get(), 3);

    chips.addChip("EXTRA");
    EXPECT_EQ(repaints.get(), 4);
}

class VerdictChipsPaint : public ::testing::Test
{
protected:
    VerdictChipsPaint()
    {
        for (const auto* label : editorVerdicts)
            chips.addChip(label);
    }

    VerdictChips chips;
};

TEST_F(VerdictChipsPaint, ColumnDotsLitAndDark)
{
    chips.setVertical(true);
    chips.setSize(150, chips.preferredHeight(150));
    chips.setActive(0, true);
    chips.setActive(4, true);
    const auto image = render(chips);
    test::saveRender(image, "verdicts_column");

    for (int k = 0; k < 7; ++k)
    {
        const auto lit = k == 0 || k == 4;
        const auto centreY = 30 * k + 12; // the dot's centre is at (8.5, 30k + 12)

        EXPECT_COLOUR_NEAR(image.getPixelAt(8, centreY), lit ? theme::amber : theme::bg, 1) << k;
        // Inside the dot's left rim: amber when lit, the 1-px wood ring when dark.
        EXPECT_COLOUR_NEAR(image.getPixelAt(lit ? 5 : 4, centreY), lit ? theme::amber : theme::woodDark, 12)
            << k;
        // A lit dot spans 9 px centred on the row's middle: full rows 4 above and 3 below the centre
        // row, partly covered rows beyond them.
        if (lit)
        {
            EXPECT_COLOUR_NEAR(image.getPixelAt(8, centreY - 4), theme::amber, 1) << k;
            EXPECT_COLOUR_NEAR(image.getPixelAt(8, centreY + 3), theme::amber, 1) << k;
            EXPECT_GT(test::colourDistance(image.getPixelAt(8, centreY - 5), theme::amber), 8) << k;
            EXPECT_GT(test::colourDistance(image.getPixelAt(8, centreY + 4), theme::amber), 8) << k;
        }

        // The halo shows around a lit dot only.
        const auto halo = image.getPixelAt(8, centreY - 6);
        EXPECT_EQ(test::isPainted(halo), lit) << k;
        if (lit)
        {
            EXPECT_COLOUR_NEAR(halo, theme::amber.withAlpha(0.25f), 4) << k;
        }

        // Labels start 21 px in; lit ones are cream, dark ones dim.
        const juce::Rectangle<int> labelArea(21, 30 * k, 129, 24);
        EXPECT_EQ(countPixels(image, labelArea, test::isCreamish) > 10, lit) << k;
        EXPECT_GT(countPixels(image, labelArea, test::isPainted), 10) << k;
    }

    // Nothing between the rows.
    EXPECT_EQ(countPixels(image, {0, 24, 150, 6}, test::isPainted), 0);
}

TEST_F(VerdictChipsPaint, PillsLitAndDark)
{
    chips.setSize(300, chips.preferredHeight(300));
    chips.setActive(1, true);
    const auto image = render(chips);
    test::saveRender(image, "verdicts_pills");

    const auto rects =
        VerdictChips::layoutChips({chips.getChips()[0].width, chips.getChips()[1].width}, false, 300);
    const auto dark = rects[0];
    const auto lit = rects[1];

    // Inside the rounded left end, clear of the lettering.
    EXPECT_COLOUR_NEAR(image.getPixelAt(dark.getX() + 4, dark.getCentreY()), theme::faceEdge, 1);
    EXPECT_COLOUR_NEAR(image.getPixelAt(lit.getX() + 4, lit.getCentreY()), theme::amber, 1);

    // Fully rounded ends: the pill's corner pixel is left empty.
    EXPECT_FALSE(test::isPainted(image.getPixelAt(lit.getX(), lit.getY())));
    // The dark pill's wood outline runs along its top edge; the lit one has none.
    EXPECT_COLOUR_NEAR(image.getPixelAt(dark.getCentreX(), dark.getY()), theme::woodDark, 12);
    EXPECT_COLOUR_NEAR(image.getPixelAt(lit.getCentreX(), lit.getY()), theme::amber, 1);

    // Dark lettering on the lit pill.
    EXPECT_GT(countPixels(image, lit.reduced(8, 4),
                          [](juce::Colour c)
                          { return c.getBrightness() < theme::amber.getBrightness() * 0.6f; }),
              10);
}

} // namespace
