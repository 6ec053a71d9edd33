#include "UiTestSupport.h"
#include <velmora_ui/support/TreeOnlyProcessor.h>

namespace
{
using namespace velmora;
using velmora::test::countPixels;
using velmora::test::render;

// A parameter tree with a few switches.
struct SwitchProcessor : velmora::TreeOnlyProcessor
{
    SwitchProcessor()
        : velmora::TreeOnlyProcessor(
              "Switches",
              {std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"first", 1}, "First", false),
               std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"second", 1}, "Second", false)})
    {
    }

    void set(const char* id, float value) { apvts.getParameter(id)->setValueNotifyingHost(value); }
    float get(const char* id) const { return apvts.getParameter(id)->getValue(); }
};

TEST(VelmoraToggle, TextIsNameAndCaptionAndClicksDoNotToggleByDefault)
{
    VelmoraToggle toggle("SOURCE");
    EXPECT_EQ(toggle.getName(), "SOURCE");
    EXPECT_EQ(toggle.getButtonText(), "SOURCE");
    EXPECT_FALSE(toggle.getClickingTogglesState());
    EXPECT_FALSE(toggle.isAttached());
}

TEST(VelmoraToggle, AttachedToggleFollowsAndSetsItsParameter)
{
    SwitchProcessor processor;
    processor.set("first", 1.0f);
    VelmoraToggle toggle("FIRST");

    toggle.attachTo(processor.apvts, "first");
    EXPECT_TRUE(toggle.getClickingTogglesState());
    EXPECT_TRUE(toggle.getToggleState()); // picks up the current value at once

    processor.set("first", 0.0f);
    EXPECT_FALSE(toggle.getToggleState());

    // What a click on a toggling button does: flip the state and notify.
    toggle.setToggleState(true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(processor.get("first"), 1.0f);
}

TEST(VelmoraToggle, SecondAttachmentReplacesTheFirst)
{
    SwitchProcessor processor;
    VelmoraToggle toggle("SWITCH");
    toggle.attachTo(processor.apvts, "first");
    toggle.attachTo(processor.apvts, "second");
    EXPECT_TRUE(toggle.isAttached());

    processor.set("first", 1.0f);
    EXPECT_FALSE(toggle.getToggleState());
    processor.set("second", 1.0f);
    EXPECT_TRUE(toggle.getToggleState());

    toggle.setToggleState(false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(processor.get("second"), 0.0f);
    EXPECT_FLOAT_EQ(processor.get("first"), 1.0f);
}

TEST(VelmoraToggle, UnknownParameterIsIgnored)
{
    SwitchProcessor processor;
    VelmoraToggle fresh("FRESH");
    fresh.attachTo(processor.apvts, "missing");
    EXPECT_FALSE(fresh.isAttached());
    EXPECT_FALSE(fresh.getClickingTogglesState());

    // An existing binding survives a bad ID.
    VelmoraToggle bound("BOUND");
    bound.attachTo(processor.apvts, "first");
    bound.attachTo(processor.apvts, "missing");
    processor.set("first", 1.0f);
    EXPECT_TRUE(bound.getToggleState());
}

// Lets a test paint with the hover and press flags that JUCE would otherwise derive from the mouse.
struct PaintableToggle : VelmoraToggle
{
    using VelmoraToggle::paintButton;
    using VelmoraToggle::VelmoraToggle;
};

class VelmoraTogglePaint : public ::testing::Test
{
protected:
    VelmoraTogglePaint() { toggle.setSize(60, 20); }

    juce::Image paint(bool on, juce::Button::ButtonState buttonState = juce::Button::buttonNormal)
    {
        toggle.setToggleState(on, juce::dontSendNotification);
        toggle.setState(buttonState);
        return render(toggle);
    }

    // The strongest departure from the plate colour over the text area: how visible the text is.
    static int textContrast(const juce::Image& image, juce::Colour plate)
    {
        int most = 0;
        for (int y = 4; y < 16; ++y)
            for (int x = 6; x < 54; ++x)
                most = std::max(most, test::colourDistance(image.getPixelAt(x, y), plate));
        return most;
    }

    PaintableToggle toggle{"SOURCE"};
};

TEST_F(VelmoraTogglePaint, OffPlateIsDarkWithWoodOutline)
{
    const auto image = paint(false);
    test::saveRender(image, "toggle_off");

    EXPECT_COLOUR_NEAR(image.getPixelAt(2, 10), theme::faceEdge, 0);
    EXPECT_COLOUR_NEAR(image.getPixelAt(30, 2), theme::faceEdge, 0);

    // The outline is a 1-px line centred on the plate's edge, half of it over the empty margin.
    const auto edge = image.getPixelAt(30, 0);
    EXPECT_GT(edge.getAlpha(), 64);
    EXPECT_COLOUR_NEAR(edge.withAlpha(1.0f), theme::woodDark, 3);
    EXPECT_GT(textContrast(image, theme::faceEdge), 40);
}

TEST_F(VelmoraTogglePaint, OnPlateIsAmberWithoutOutline)
{
    const auto image = paint(true);
    test::saveRender(image, "toggle_on");

    EXPECT_COLOUR_NEAR(image.getPixelAt(2, 10), theme::amber, 0);
    EXPECT_COLOUR_NEAR(image.getPixelAt(30, 1), theme::amber, 0);
    EXPECT_FALSE(test::isPainted(image.getPixelAt(30, 0)));
    EXPECT_FALSE(test::isPainted(image.getPixelAt(0, 10)));
    // Dark lettering on amber.
    EXPECT_GT(countPixels(image, {6, 4, 48, 12},
                          [](juce::Colour c)
                          { return c.getBrightness() < theme::amber.getBrightness() * 0.6f; }),
              10);
}

TEST_F(VelmoraTogglePaint, HoverAndPressBrightenThePlate)
{
    const struct
    {
        bool on, highlighted, down;
        juce::Colour plate;
    } cases[] = {
        {true, true, false, theme::amber.brighter(0.08f)},
        {true, false, true, theme::amber.brighter(0.08f)},
        {true, true, true, theme::amber.brighter(0.08f)},
        {false, true, false, theme::faceEdge.brighter(0.08f)},
        {false, false, true, theme::faceEdge.brighter(0.08f)},
        {true, false, false, theme::amber},
        {false, false, false, theme::faceEdge},
    };

    for (const auto& c : cases)
    {
        toggle.setToggleState(c.on, juce::dontSendNotification);
        juce::Image image(juce::Image::ARGB, 60, 20, true);
        juce::Graphics g(image);
        toggle.paintButton(g, c.highlighted, c.down);
        EXPECT_COLOUR_NEAR(image.getPixelAt(2, 10), c.plate, 0) << c.on << c.highlighted << c.down;
    }

    // Through JUCE's own mouse state as well.
    test::saveRender(paint(true, juce::Button::buttonOver), "toggle_on_hover");
    EXPECT_COLOUR_NEAR(paint(true, juce::Button::buttonOver).getPixelAt(2, 10), theme::amber.brighter(0.08f),
                       0);
    EXPECT_NE(theme::amber.brighter(0.08f), theme::amber); // the cases above can tell them apart
}

TEST_F(VelmoraTogglePaint, DisabledLettersAtHalfAlphaOnTheSamePlate)
{
    const auto enabled = paint(false);
    toggle.setEnabled(false);
    const auto disabled = paint(false);
    test::saveRender(disabled, "toggle_off_disabled");

    EXPECT_COLOUR_NEAR(disabled.getPixelAt(2, 10), theme::faceEdge, 0);
    const auto full = textContrast(enabled, theme::faceEdge);
    const auto half = textContrast(disabled, theme::faceEdge);
    EXPECT_GT(half, full * 35 / 100);
    EXPECT_LT(half, full * 65 / 100);
}

// Columns where a toggle's lettering differs from the same toggle without text.
juce::Range<int> textColumns(VelmoraToggle& toggle)
{
    const auto text = toggle.getButtonText();
    const auto withText = render(toggle);
    toggle.setButtonText({});
    const auto without = render(toggle);
    toggle.setButtonText(text);

    int first = -1;
    int last = -1;
    for (int x = 0; x < withText.getWidth(); ++x)
        for (int y = 0; y < withText.getHeight(); ++y)
            if (withText.getPixelAt(x, y) != without.getPixelAt(x, y))
            {
                first = first < 0 ? x : first;
                last = x;
            }

    return {first, last + 1};
}

TEST_F(VelmoraTogglePaint, SqueezedTextFillsTheSpaceBetweenItsSideInsets)
{
    // Too wide for 60 px, so it is squeezed to exactly the text width between the side insets:
    // min(font height x 0.6 = 6, 2 + corner / 2) on each side, corner = half the shorter side.
    toggle.setButtonText("OVERDRIVE");
    const auto plain = textColumns(toggle);
    test::saveRender(render(toggle), "toggle_squeezed");
    EXPECT_NEAR(plain.getStart(), 6, 1);
    EXPECT_NEAR(plain.getEnd(), 54, 1);

    // Connected on the left, the corner counts a quarter: 2 + 10 / 4 = 4.
    toggle.setConnectedEdges(juce::Button::ConnectedOnLeft);
    const auto connected = textColumns(toggle);
    EXPECT_NEAR(connected.getStart(), 4, 1);
    EXPECT_NEAR(connected.getEnd(), 54, 1);
    EXPECT_LT(connected.getStart(), plain.getStart());
}

TEST(VelmoraToggleTiny, TwoPixelToggleHasNoPlateAndNoText)
{
    for (const auto on : {false, true})
    {
        VelmoraToggle toggle("X");
        toggle.setSize(2, 2);
        toggle.setToggleState(on, juce::dontSendNotification);
        const auto image = render(toggle);
        EXPECT_EQ(countPixels(image, image.getBounds(), test::isAmberish), 0) << on;
        EXPECT_EQ(countPixels(image, image.getBounds(), test::isCreamish), 0) << on;
    }
}

} // namespace
