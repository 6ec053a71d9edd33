#include "UiTestSupport.h"

namespace
{
using namespace velmora;
using velmora::test::countPixels;
using velmora::test::render;

TEST(ChassisPanel, LayoutFrameTable)
{
    const struct
    {
        juce::Rectangle<int> bounds;
        juce::Rectangle<int> header;
        juce::Rectangle<int> content;
    } cases[] = {
        // The editor's window: 20-px side margins, 14-px top and bottom, 26-px header, 8-px gap.
        {{0, 0, 920, 470}, {20, 14, 880, 26}, {20, 48, 880, 408}},
        // Offset bounds move everything with them.
        {{5, 7, 100, 100}, {25, 21, 60, 26}, {25, 55, 60, 38}},
        // Smaller than the margins: a zero header and an empty content area at the inner corner.
        {{0, 0, 30, 20}, {20, 14, 0, 0}, {20, 14, 0, 0}},
        // Inner height 30: the header gets 26, the gap what is left (4), the content nothing.
        {{0, 0, 100, 58}, {20, 14, 60, 26}, {20, 44, 60, 0}},
        // Inner height 40: full gap of 8 and 6 px of content.
        {{0, 0, 100, 68}, {20, 14, 60, 26}, {20, 48, 60, 6}},
        // Inner height below the header's 26.
        {{0, 0, 100, 38}, {20, 14, 60, 10}, {20, 24, 60, 0}},
    };

    for (const auto& c : cases)
    {
        ChassisPanel panel;
        juce::Component header;
        const auto content = ChassisPanel::layoutFrame(c.bounds, panel, header);

        EXPECT_EQ(panel.getBounds(), c.bounds) << c.bounds.toString();
        EXPECT_EQ(header.getBounds(), c.header) << c.bounds.toString();
        EXPECT_EQ(content, c.content) << c.bounds.toString();
    }
}

TEST(ChassisPanel, TakesNoClicks)
{
    ChassisPanel panel;
    bool self = true;
    bool children = true;
    panel.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_FALSE(children);
}

TEST(ChassisPanel, PaintsGradientFaceInsideDarkFrameAndHairline)
{
    ChassisPanel panel;
    panel.setBounds(0, 0, 120, 80);
    const auto image = render(panel);
    test::saveRender(image, "chassis_120x80");

    const auto midY = 40;

    // The 2-px dark frame starts one pixel in from the edge.
    EXPECT_COLOUR_NEAR(image.getPixelAt(1, midY), theme::faceEdge, 1);
    EXPECT_COLOUR_NEAR(image.getPixelAt(118, midY), theme::faceEdge, 1);
    EXPECT_COLOUR_NEAR(image.getPixelAt(60, 1), theme::faceEdge, 1);
    EXPECT_COLOUR_NEAR(image.getPixelAt(60, 78), theme::faceEdge, 1);

    // Outside the frame, and in the middle, the face shows its vertical gradient.
    EXPECT_COLOUR_NEAR(image.getPixelAt(60, 0), theme::faceTop, 2);
    EXPECT_COLOUR_NEAR(image.getPixelAt(60, 79), theme::faceBottom, 2);
    EXPECT_COLOUR_NEAR(image.getPixelAt(0, midY), image.getPixelAt(60, midY), 1); // not radial
    EXPECT_GT(image.getPixelAt(60, 10).getRed(), image.getPixelAt(60, 70).getRed());

    // The faint hairline lightens the first face pixel inside the frame, compared with the same row
    // further in.
    EXPECT_GT(image.getPixelAt(3, midY).getRed(), image.getPixelAt(10, midY).getRed());
    EXPECT_GT(image.getPixelAt(60, 3).getRed(), image.getPixelAt(60, 10).getRed());
}

TEST(ChassisPanel, TooSmallPanelPaintsNothing)
{
    for (const auto size : {juce::Point<int>(3, 50), juce::Point<int>(50, 3)})
    {
        ChassisPanel panel;
        panel.setSize(size.x, size.y);
        const auto image = render(panel);
        EXPECT_EQ(countPixels(image, image.getBounds(), test::isPainted), 0) << size.toString();
    }
}

class HeaderBarTest : public ::testing::Test
{
protected:
    static constexpr int width = 420;
    static constexpr int height = 26;

    HeaderBarTest() { header.setBounds(0, 0, width, height); }

    static int brandWidth()
    {
        return static_cast<int>(std::ceil(
            juce::GlyphArrangement::getStringBounds(theme::monoTracked(18.0f, true, 0.12f), "VELMORA")
                .getWidth()));
    }

    HeaderBar header{"Sondrel / the ear before the chain"};
};

TEST_F(HeaderBarTest, StoresTitleUpperCasedAndTakesClicksOnlyThroughTheSlot)
{
    EXPECT_EQ(header.getTitleText(), "SONDREL / THE EAR BEFORE THE CHAIN");
    bool self = true;
    bool children = false;
    header.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
}

TEST_F(HeaderBarTest, PaintsCreamBrandOnTheLeftAndAmberTitleOnTheRight)
{
    const auto image = render(header);
    test::saveRender(image, "header_title");
    const auto bw = brandWidth();

    EXPECT_GT(countPixels(image, {0, 0, bw, height}, test::isCreamish), 20);
    EXPECT_EQ(countPixels(image, {0, 0, bw, height}, test::isAmberish), 0);
    // Right-aligned title: lettering near the right edge, none in the 12-px gap after the brand.
    EXPECT_GT(countPixels(image, {width - 60, 0, 60, height}, test::isAmberish), 20);
    EXPECT_EQ(countPixels(image, {bw + 1, 0, 11, height}, test::isPainted), 0);
}

TEST_F(HeaderBarTest, OverlongTitleStopsTwelvePixelsAfterTheBrand)
{
    HeaderBar wordy{"sondrel / the ear before the chain / and a good deal more than fits"};
    wordy.setBounds(header.getBounds());
    const auto image = render(wordy);
    test::saveRender(image, "header_overlong_title");
    const auto bw = brandWidth();

    // Squeezed and cut, the title fills its box, which starts 12 px after the brand mark.
    EXPECT_EQ(countPixels(image, {bw, 0, 12, height}, test::isPainted), 0);
    EXPECT_GT(countPixels(image, {bw + 12, 0, 4, height}, test::isAmberish), 0);
    EXPECT_GT(countPixels(image, {width - 4, 0, 4, height}, test::isPainted), 0);
}

TEST_F(HeaderBarTest, EmptyTitlePaintsOnlyTheBrand)
{
    HeaderBar bare{""};
    bare.setBounds(header.getBounds());
    const auto image = render(bare);
    const auto bw = brandWidth();

    EXPECT_GT(countPixels(image, {0, 0, bw, height}, test::isCreamish), 20);
    EXPECT_EQ(countPixels(image, {bw + 1, 0, width - bw - 1, height}, test::isPainted), 0);
}

TEST_F(HeaderBarTest, NarrowHeaderCutsTheBrandAndDropsTheTitle)
{
    const auto wide = render(header);
    header.setSize(brandWidth() / 2, height);
    const auto image = render(header);
    test::saveRender(image, "header_narrow");

    EXPECT_GT(countPixels(image, image.getBounds(), test::isCreamish), 10);
    EXPECT_EQ(countPixels(image, image.getBounds(), test::isAmberish), 0);

    // Simply cut, no ellipsis: the letters that fit are those of the full brand mark, the rest is
    // left out (JUCE drops a letter that does not fit whole).
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            differing += test::isPainted(pixel) && pixel != wide.getPixelAt(x, y) ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(HeaderBarTest, SlotComponentTakesTheRightStripAndRepaints)
{
    juce::Component slotComponent;
    test::RepaintCounter repaints(header);

    header.setSlotComponent(&slotComponent, 100);
    EXPECT_EQ(repaints.get(), 1);
    EXPECT_EQ(slotComponent.getParentComponent(), &header);
    EXPECT_TRUE(slotComponent.isVisible());
    EXPECT_EQ(slotComponent.getBounds(), juce::Rectangle<int>(width - 100, 0, 100, height));

    // The slot follows the header's size.
    header.setSize(width + 20, height);
    EXPECT_EQ(slotComponent.getBounds(), juce::Rectangle<int>(width - 80, 0, 100, height));
}

TEST(HeaderBar, SlotReservesWidthOnlyWhileItIsLive)
{
    constexpr int width = 420;
    constexpr int height = 26;
    HeaderBar header{"a title that runs right"};
    header.setBounds(0, 0, width, height);
    const juce::Rectangle<int> strip(width - 100, 0, 100, height);

    const auto before = render(header);
    EXPECT_GT(countPixels(before, strip, test::isAmberish), 20);

    auto slotComponent = std::make_unique<juce::Component>();
    header.setSlotComponent(slotComponent.get(), 100);
    const auto withSlot = render(header);
    test::saveRender(withSlot, "header_with_slot");
    EXPECT_EQ(countPixels(withSlot, strip, test::isPainted), 0);
    EXPECT_GT(countPixels(withSlot, {0, 0, width - 100, height}, test::isAmberish), 20);

    // Deleted elsewhere: treated as absent, the title runs to the right edge again.
    slotComponent.reset();
    EXPECT_EQ(header.getSlotComponent(), nullptr);
    EXPECT_GT(countPixels(render(header), strip, test::isAmberish), 20);
}

TEST(HeaderBar, SetSlotComponentReplacesAndClears)
{
    HeaderBar header{"title"};
    header.setBounds(0, 0, 300, 26);
    juce::Component first;
    juce::Component second;

    header.setSlotComponent(&first, -10);
    EXPECT_EQ(header.getSlotWidth(), 0);
    EXPECT_EQ(first.getParentComponent(), &header);
    EXPECT_EQ(first.getBounds(), juce::Rectangle<int>(300, 0, 0, 26));

    header.setSlotComponent(&second, 40);
    EXPECT_EQ(first.getParentComponent(), nullptr); // removed, not deleted
    EXPECT_EQ(second.getParentComponent(), &header);
    EXPECT_EQ(second.getBounds(), juce::Rectangle<int>(260, 0, 40, 26));

    header.setSlotComponent(nullptr, 50);
    EXPECT_EQ(second.getParentComponent(), nullptr);
    EXPECT_EQ(header.getSlotComponent(), nullptr);
    EXPECT_EQ(header.getNumChildComponents(), 0);

    // Wider than the header: the slot gets the whole header.
    header.setSlotComponent(&first, 1000);
    EXPECT_EQ(first.getBounds(), juce::Rectangle<int>(0, 0, 300, 26));
}

} // namespace
