/*
 * Checks how ModuleCard lays out its controls, its optional bypass control and its optional meter,
 * how bypass greys the children, and how the card paints its face. Layout is checked through the
 * bounds each child gets once the card has a size, in a table of card sizes plus a fixture of a
 * 200 x 120 card. In that card the insets leave x = 8 to 192 and the body y = 24 to 116, and a
 * meter takes its width from the right plus a 4-px gap. Paint tests render the card to images and
 * compare pixel colours with the theme.
 */
#include "UiTestSupport.h"

#include <memory>
#include <optional>

namespace
{
using namespace velmora;
using velmora::test::countPixels;
using velmora::test::render;
using Rect = juce::Rectangle<int>;

// Requested meter size as passed to setMeterComponent; a height of 0 gives the meter the full body
// height, as the table's cases show.
struct Slot
{
    int width;
    int height;
};

TEST(ModuleCard, LayoutTable)
{
    const struct
    {
        const char* what;
        int w, h;
        // Number of plain components added with addControl; it matches the size of controls in
        // every case, so the check loop never reads past the expected list.
        int numControls;
        // Passed to setControlWidth; 0 shares the free row evenly, and a positive width is used as
        // is, centred when the row has room.
        int controlWidth;
        // Empty means no bypass component is set, so the bypass expectation is empty too.
        std::optional<int> bypassWidth;
        std::optional<Slot> meterSlot;
        // Expected bounds; an empty value skips the check for that slot.
        std::optional<Rect> bypass;
        std::optional<Rect> meter;
        std::vector<Rect> controls;
    } cases[] = {
        // clang-format off
        {"three even controls: 61 each, the spare pixel halved to nothing",
         200, 120, 3, 0, {}, {}, {}, {},
         {{8, 24, 61, 92}, {69, 24, 61, 92}, {130, 24, 61, 92}}},
        {"full-height meter, then a 4-px gap: 46 each from x = 9",
         200, 120, 3, 0, {}, Slot{40, 0}, {}, Rect{152, 24, 40, 92},
         {{9, 24, 46, 92}, {55, 24, 46, 92}, {101, 24, 46, 92}}},
        {"fixed width 80 in 140 px: the last controls shrink to fit",
         200, 120, 3, 80, {}, Slot{40, 0}, {}, Rect{152, 24, 40, 92},
         {{8, 24, 80, 92}, {88, 24, 60, 92}, {148, 24, 0, 92}}},
        {"fixed width narrower than the row: centred",
         200, 120, 2, 30, {}, {}, {}, {},
         {{70, 24, 30, 92}, {100, 24, 30, 92}}},
        {"bypass control right-aligned in the title strip, 2 px below its top",
         200, 120, 1, 0, 40, {}, Rect{152, 2, 40, 16}, {},
         {{8, 24, 184, 92}}},
        {"meter of fixed height, centred in the body",
         200, 120, 1, 0, {}, Slot{40, 50}, {}, Rect{152, 45, 40, 50},
         {{8, 24, 140, 92}}},
        {"meter taller than the body: body height",
         200, 60, 0, 0, {}, Slot{40, 500}, {}, Rect{152, 24, 40, 32},
         {}},
        {"meter wider than the card: full width, centred on its slot; no room left for controls",
         40, 60, 1, 0, {}, Slot{30, 10}, {}, Rect{5, 35, 30, 10},
         {{8, 24, 0, 32}}},
        {"slots wider than the card are cut to the inner width",
         40, 60, 0, 0, 100, Slot{100, 0}, Rect{8, 2, 24, 16}, Rect{8, 24, 24, 32},
         {}},
        {"shorter than the title strip: the strip takes it all and the body is empty",
         200, 15, 2, 0, 40, {}, Rect{152, 2, 40, 11}, {},
         {{8, 19, 92, 0}, {100, 19, 92, 0}}},
        {"narrower than the insets: everything is empty",
         10, 50, 2, 0, 20, Slot{20, 0}, Rect{8, 2, 0, 16}, Rect{8, 24, 0, 22},
         {{8, 24, 0, 22}, {8, 24, 0, 22}}},
        // clang-format on
    };

    // Every case builds a new card and fresh children, so no layout carries over between rows.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ModuleCard card("Drive");
        juce::Component bypass, meter;
        std::vector<std::unique_ptr<juce::Component>> controls;

        // The controls live in unique_ptrs so their addresses stay fixed while the vector grows;
        // the card holds them by reference.
        for (int i = 0; i < c.numControls; ++i)
            card.addControl(*controls.emplace_back(std::make_unique<juce::Component>()));

        card.setControlWidth(c.controlWidth);
        if (c.bypassWidth)
            card.setBypassComponent(&bypass, *c.bypassWidth);
        if (c.meterSlot)
            card.setMeterComponent(&meter, c.meterSlot->width, c.meterSlot->height);

        // The expected bounds are read after the card gets its size.
        card.setBounds(0, 0, c.w, c.h);

        if (c.bypass)
        {
            EXPECT_EQ(bypass.getBounds(), *c.bypass);
        }
        if (c.meter)
        {
            EXPECT_EQ(meter.getBounds(), *c.meter);
        }
        for (size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ(controls[i]->getBounds(), c.controls[i]) << "control " << i;
    }
}

// A card of the worked size with three controls, a meter and a bypass control.
struct CardFixture : ::testing::Test
{
    // The card ends up as in the table's second row: three controls of 46 px from x = 9, the meter
    // at x = 152 and the bypass control at x = 152 in the title strip.
    CardFixture()
    {
        for (auto& c : controls)
            card.addControl(c);
        card.setBypassComponent(&bypass, 40);
        // Width 40 with height 0: a full-height meter, leaving 184 - 40 - 4 = 140 px for the
        // controls.
        card.setMeterComponent(meter.get(), 40, 0);
        card.setBounds(0, 0, 200, 120);
    }

    ModuleCard card{"Drive"};
    juce::Component controls[3];
    juce::Component bypass;
    std::unique_ptr<juce::Component> meter = std::make_unique<juce::Component>();
};

TEST_F(CardFixture, AddingAndSettingLaysOutAtOnceAndShowsTheChildren)
{
    EXPECT_EQ(card.getTitle(), "DRIVE");
    // Three controls, the bypass control and the meter.
    EXPECT_EQ(card.getNumChildComponents(), 5);
    for (auto* child : card.getChildren())
        EXPECT_TRUE(child->isVisible());

    juce::Component fourth;
    card.addControl(fourth);
    // Adding a control lays out again at once: 140 / 4 = 35 with nothing spare, so the fourth
    // starts at 8 + 3 * 35 = 113.
    EXPECT_EQ(fourth.getBounds(), Rect(113, 24, 35, 92)); // 140 / 4 = 35
    EXPECT_EQ(controls[0].getBounds(), Rect(8, 24, 35, 92));
}

TEST_F(CardFixture, NegativeSizesCountAsZero)
{
    card.setControlWidth(80);
    // With 80 px each the first two use 80 + 60 of the 140 px, leaving the third nothing.
    EXPECT_EQ(controls[2].getWidth(), 0);

    card.setControlWidth(-20);
    EXPECT_EQ(card.getControlWidth(), 0);
    // 140 / 3 = 46 with 2 spare; half the spare shifts the row to x = 9, so the third starts at 9
    // + 2 * 46 = 101.
    EXPECT_EQ(controls[2].getBounds(), Rect(101, 24, 46, 92)); // the even share again

    // A negative meter width would otherwise hand the controls more than the card's width.
    card.setMeterComponent(meter.get(), -30, 0);
    EXPECT_EQ(meter->getBounds(), Rect(192, 24, 0, 92));
    // The meter's 4-px gap still holds: 192 - 4 = 188.
    EXPECT_LE(controls[2].getRight(), 188);
    card.setBypassComponent(&bypass, -5);
    EXPECT_EQ(bypass.getBounds(), Rect(192, 2, 0, 16));
}

TEST_F(CardFixture, DeletedChildrenAreSkipped)
{
    // Deletes the meter while the card still has it set; the bypass toggle and relayout that
    // follow must not touch it.
    meter.reset();
    card.setBypassed(true);
    card.setSize(200, 121); // relayout without the meter: the controls share all 184 px
    // Without the meter the controls share all 184 px as 61 each; the height of 93 follows from
    // the new card height of 121.
    EXPECT_EQ(controls[0].getBounds(), Rect(8, 24, 61, 93));

    auto doomed = std::make_unique<juce::Component>();
    card.addControl(*doomed);
    // With the meter gone, four controls share 184 px: 46 each.
    EXPECT_EQ(controls[0].getWidth(), 46);
    doomed.reset();
    card.setBypassed(false);
    card.setSize(200, 120);
    // After the fourth control is deleted and the card relaid out, only the three live controls
    // share the row again.
    EXPECT_EQ(controls[0].getWidth(), 61); // counted among the controls no longer
    EXPECT_FLOAT_EQ(controls[0].getAlpha(), 1.0f);
}

TEST_F(CardFixture, BypassGreysControlsAndMeterButNotTheBypassControl)
{
    test::RepaintCounter repaints(card);

    // The children's alpha changes repaint through the card as well; a repeated call adds nothing.
    card.setBypassed(true);
    // The first bypass call must cause repaints; the second, with no change of state, must add
    // none.
    const auto first = repaints.get();
    EXPECT_GT(first, 0);
    card.setBypassed(true);
    EXPECT_EQ(repaints.get(), first);
    EXPECT_TRUE(card.isBypassed());

    for (auto& c : controls)
        EXPECT_FLOAT_EQ(c.getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(meter->getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(bypass.getAlpha(), 1.0f);

    // Children that arrive while bypassed join the grey.
    juce::Component late, lateMeter;
    card.addControl(late);
    // A meter set while bypassed is dimmed as it joins.
    card.setMeterComponent(&lateMeter, 40, 0);
    EXPECT_FLOAT_EQ(late.getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ(lateMeter.getAlpha(), 0.4f);

    repaints.reset();
    card.setBypassed(false);
    EXPECT_GT(repaints.get(), 0);
    for (auto* c : {&controls[0], &late, &lateMeter})
        EXPECT_FLOAT_EQ(c->getAlpha(), 1.0f);
}

TEST_F(CardFixture, ReplacedSlotComponentsLeaveTheCard)
{
    juce::Component otherBypass, otherMeter;
    card.setBypassComponent(&otherBypass, 30);
    card.setMeterComponent(&otherMeter, 20, 0);
    EXPECT_EQ(bypass.getParentComponent(), nullptr);
    EXPECT_EQ(meter->getParentComponent(), nullptr);
    // The narrower bypass control is still right-aligned: 192 - 30 = 162; the 20-px meter starts
    // at 192 - 20 = 172.
    EXPECT_EQ(otherBypass.getBounds(), Rect(162, 2, 30, 16));
    EXPECT_EQ(otherMeter.getBounds(), Rect(172, 24, 20, 92));

    // Setting the same one again, or clearing the slot.
    card.setBypassComponent(&otherBypass, 30);
    // Setting the component the slot already holds keeps it as a child.
    EXPECT_EQ(otherBypass.getParentComponent(), &card);
    card.setMeterComponent(nullptr, 0, 0);
    EXPECT_EQ(otherMeter.getParentComponent(), nullptr);
    EXPECT_EQ(card.getMeterComponent(), nullptr);

    // A component that is also one of the controls stays.
    card.setBypassComponent(&controls[0], 30);
    card.setBypassComponent(nullptr, 0);
    EXPECT_EQ(controls[0].getParentComponent(), &card);
}

// A stand-in meter: a lit bar, so the renders show where the meter sits.
struct BarMeter : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.setColour(theme::woodDark);
        g.fillRect(getLocalBounds());
        g.setColour(theme::amber);
        // The amber bar is inset 3 px and loses the top third of the height, so a render shows the
        // meter as a lit bar on a dark ground.
        g.fillRect(getLocalBounds().reduced(3).withTrimmedTop(getHeight() / 3));
    }
};

TEST(ModuleCardPaint, FaceRuleAndTitle)
{
    ModuleCard card("drive");
    card.setBounds(0, 0, 200, 120);
    const auto image = render(card);

    // A vertical gradient from faceTop to faceBottom, with a 2-px dark frame one pixel in.
    EXPECT_COLOUR_NEAR(image.getPixelAt(100, 0), theme::faceTop, 2);
    EXPECT_COLOUR_NEAR(image.getPixelAt(100, 119), theme::faceBottom, 2);
    EXPECT_COLOUR_NEAR(image.getPixelAt(100, 1), theme::faceEdge, 1);
    EXPECT_COLOUR_NEAR(image.getPixelAt(1, 60), theme::faceEdge, 1);

    // The title rule runs from x = 8 to 191 along the strip's last row.
    EXPECT_COLOUR_NEAR(image.getPixelAt(8, 19), theme::faceEdge, 0);
    EXPECT_COLOUR_NEAR(image.getPixelAt(191, 19), theme::faceEdge, 0);
    EXPECT_NE(image.getPixelAt(192, 19), theme::faceEdge);
    EXPECT_NE(image.getPixelAt(7, 19), theme::faceEdge);

    // Cream title on the left of the strip, nothing written below it.
    EXPECT_GT(countPixels(image, {8, 0, 60, 19}, test::isCreamish), 10);
    EXPECT_EQ(countPixels(image, {60, 0, 140, 19}, test::isCreamish), 0);
    // The body below the strip must hold no cream pixels, so the title is drawn only in its strip.
    EXPECT_EQ(countPixels(image, {3, 21, 194, 96}, test::isCreamish), 0);
}

TEST(ModuleCardPaint, BypassedTitleIsDim)
{
    ModuleCard card("drive");
    card.setBounds(0, 0, 200, 120);
    card.setBypassed(true);
    const auto image = render(card);
    // When bypassed the title is drawn dimmer than cream but still brighter than the face.
    EXPECT_EQ(countPixels(image, {8, 0, 60, 19}, test::isCreamish), 0);
    EXPECT_GT(countPixels(image, {8, 0, 60, 19},
                          [](juce::Colour c)
                          { return c.getBrightness() > theme::faceTop.getBrightness() + 0.1f; }),
              10);
}

TEST(ModuleCardPaint, RepaintsFollowSizeBypassAndPixelScale)
{
    ModuleCard card("drive");
    card.setBounds(0, 0, 200, 120);
    // A first render, so the checks below show that later changes repaint rather than reuse the
    // old picture.
    render(card);

    // Wider: the rule follows to the new right end.
    card.setSize(300, 120);
    auto image = render(card);
    // At width 300 the rule's right end moves to 300 - 9 = 291.
    EXPECT_COLOUR_NEAR(image.getPixelAt(291, 19), theme::faceEdge, 0);
    EXPECT_COLOUR_NEAR(image.getPixelAt(299, 119), theme::faceBottom, 2);

    // Bypassed after a paint: the title dims.
    card.setBypassed(true);
    image = render(card);
    EXPECT_EQ(countPixels(image, {8, 0, 60, 19}, test::isCreamish), 0);
    card.setBypassed(false);
    EXPECT_GT(countPixels(render(card), {8, 0, 60, 19}, test::isCreamish), 10);

    // On a display with two pixels per point, the face is drawn at that resolution: the rule is two
    // crisp device rows, not a blurred enlargement of one.
    juce::Image hiDpi(juce::Image::ARGB, 600, 240, true);
    {
        juce::Graphics g(hiDpi);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        card.paintEntireComponent(g, true);
    }
    // At scale 2 the one-row rule at y = 19 becomes device rows 38 and 39; the rows either side
    // must differ from the edge colour.
    EXPECT_COLOUR_NEAR(hiDpi.getPixelAt(300, 38), theme::faceEdge, 0);
    EXPECT_COLOUR_NEAR(hiDpi.getPixelAt(300, 39), theme::faceEdge, 0);
    EXPECT_GT(test::colourDistance(hiDpi.getPixelAt(300, 37), theme::faceEdge), 2);
    EXPECT_GT(test::colourDistance(hiDpi.getPixelAt(300, 40), theme::faceEdge), 2);
}

TEST(ModuleCardPaint, BelowFourPixelsNothingIsPainted)
{
    // One side of 3 px, under the 4-px limit, is enough for an empty picture.
    for (const auto& size : {juce::Point<int>(3, 100), {100, 3}})
    {
        ModuleCard card("drive");
        card.setSize(size.x, size.y);
        const auto image = render(card);
        EXPECT_EQ(countPixels(image, image.getBounds(), test::isPainted), 0) << size.toString();
    }
}

TEST(ModuleCardPaint, Renders)
{
    ModuleCard card("Drive");
    VelmoraToggle bypass("BYPASS");
    VelmoraToggle low("LOW"), mid("MID"), high("HIGH");
    LearnButton learn;
    BarMeter meter;

    // Three toggles and a learn button as controls.
    for (auto* c : {&low, &mid, &high})
        card.addControl(*c);
    card.addControl(learn);
    card.setBypassComponent(&bypass, 56);
    card.setMeterComponent(&meter, 16, 0);
    // A wide, low card of 320 x 64.
    card.setBounds(0, 0, 320, 64);
    learn.setState(LearnButton::listening, 0.6);

    const auto isFullAmber = [](juce::Colour c) { return test::colourDistance(c, theme::amber) < 8; };
    const auto active = render(card);
    test::saveRender(active, "module_card");
    // The undimmed meter bar shows pure amber.
    EXPECT_GT(countPixels(active, meter.getBounds(), isFullAmber), 100);

    bypass.setToggleState(true, juce::dontSendNotification);
    card.setBypassed(true);
    const auto bypassed = render(card);
    test::saveRender(bypassed, "module_card_bypassed");

    // The greyed meter shows no full amber any more; the lit bypass control still does.
    EXPECT_EQ(countPixels(bypassed, meter.getBounds(), isFullAmber), 0);
    EXPECT_GT(countPixels(bypassed, bypass.getBounds(), isFullAmber), 100);

    // A card 16 px tall, lower than the title strip; saved only for viewing.
    card.setBounds(0, 0, 120, 16);
    test::saveRender(render(card), "module_card_short");
}

} // namespace
