// Typed entry on knobs in a real window: clicks, key presses and focus changes go through the
// window's peer and JUCE's own focus handling, as they do when a person uses the window. Needs an
// X display (the test script starts Xvfb).
#include "../common/MessagePump.h"
#include "../common/X11Host.h"
#include "KnobTestSupport.h"

namespace
{
using namespace velmora;
using velmora::test::HostLog;
using velmora::test::KnobProcessor;
using velmora::test::oneGesture;
using velmora::test::pumpMessages;

juce::String percent(double v)
{
    return juce::String::formatted("%.0f %%", v);
}

class KnobWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "typing into a window needs a display (the test script starts Xvfb)";

        test::actAsAHostTowardsX11();
    }

    void TearDown() override
    {
        if (window.isOnDesktop())
            window.removeFromDesktop();
        pumpMessages(20);
    }

    // Knobs side by side, each 84 x 91 with a 64-px dial, on a window of their own. The knobs sit
    // on a panel so that the window's order is found through nested components.
    void open(std::initializer_list<std::pair<const char*, VelmoraKnob::Formatter>> parameters)
    {
        for (const auto& [id, formatter] : parameters)
        {
            knobs.push_back(std::make_unique<VelmoraKnob>(processor.apvts, id, id, formatter));
            panel.addAndMakeVisible(*knobs.back());
            knobs.back()->setBounds(static_cast<int>(knobs.size() - 1) * 90, 0, 84, 91);
        }

        window.addAndMakeVisible(panel);
        panel.setBounds(10, 10, 90 * static_cast<int>(knobs.size()), 91);
        window.setBounds(100, 100, panel.getRight() + 10, 111);
        window.addToDesktop(0);
        window.setVisible(true);
        pumpMessages(100);
        ASSERT_NE(window.getPeer(), nullptr);
    }

    void mouse(juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
    {
        const auto at = window.getLocalPoint(&target, local).toFloat();
        // The window system keeps the keyboard modifiers up to date before it passes an event on.
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        // Far enough apart in time that two clicks never count as a double click.
        clock += 1000;
        window.getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, clock);
    }

    void click(juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods = {})
    {
        mouse(target, local, mods.withFlags(juce::ModifierKeys::leftButtonModifier));
        mouse(target, local, mods);
    }

    void clickValueRow(VelmoraKnob& knob) { click(knob, knob.valueRow().getCentre()); }
    void clickDial(VelmoraKnob& knob)
    {
        click(knob.getRotary(), knob.getRotary().getLocalBounds().getCentre());
    }

    void press(int keyCode, juce::ModifierKeys mods = {}, juce::juce_wchar character = 0)
    {
        juce::ModifierKeys::currentModifiers = mods;
        window.getPeer()->handleKeyPress(juce::KeyPress(keyCode, mods, character));
        juce::ModifierKeys::currentModifiers = {};
    }

    void type(const juce::String& text)
    {
        for (auto c : text)
            press(static_cast<int>(c), {}, c);
    }

    static bool focused(juce::Component& c) { return juce::Component::getCurrentlyFocusedComponent() == &c; }

    KnobProcessor processor;
    juce::Component window, panel;
    std::vector<std::unique_ptr<VelmoraKnob>> knobs;
    juce::int64 clock = juce::Time::currentTimeMillis();
};

TEST_F(KnobWindow, ClickOnTheValueOpensTheFieldWithTheValueSelected)
{
    open({{"gain", test::decibels}});
    auto& knob = *knobs[0];
    processor.set("gain", -4.5f);

    clickDial(knob);
    EXPECT_FALSE(knob.isEditing());
    EXPECT_TRUE(focused(knob.getRotary()));
    click(knob, {42, 84}); // caption row
    EXPECT_FALSE(knob.isEditing());

    clickValueRow(knob);
    ASSERT_TRUE(knob.isEditing());
    EXPECT_TRUE(focused(knob.getEditor()));
    EXPECT_EQ(knob.getEditor().getHighlightedText(), "-4.5 dB");

    // Typing replaces the selection.
    type("6");
    EXPECT_EQ(knob.getEditor().getText(), "6");
}

TEST_F(KnobWindow, ReturnCommitsAsOneGesture)
{
    open({{"gain", test::decibels}});
    auto& knob = *knobs[0];
    HostLog log(processor.parameter("gain"));

    clickValueRow(knob);
    type("6");
    press(juce::KeyPress::returnKey);
    pumpMessages();

    EXPECT_FLOAT_EQ(processor.value("gain"), 6.0f);
    EXPECT_EQ(log.events, oneGesture);
    EXPECT_EQ(knob.getValueText(), "6.0 dB");
    EXPECT_FALSE(knob.isEditing());
    EXPECT_TRUE(focused(knob.getRotary()));

    // Unreadable text: nothing changes, and the field closes.
    clickValueRow(knob);
    type("loud");
    press(juce::KeyPress::returnKey);
    pumpMessages();
    EXPECT_FLOAT_EQ(processor.value("gain"), 6.0f);
    EXPECT_EQ(log.events, oneGesture);
    EXPECT_FALSE(knob.isEditing());
}

TEST_F(KnobWindow, EscapeDropsTheTypedText)
{
    open({{"gain", test::decibels}});
    auto& knob = *knobs[0];
    processor.set("gain", 1.5f);
    HostLog log(processor.parameter("gain"));

    clickValueRow(knob);
    type("12");
    press(juce::KeyPress::escapeKey);
    // The field's loss of focus is reported later through the message loop; it must not commit.
    pumpMessages(100);

    EXPECT_FLOAT_EQ(processor.value("gain"), 1.5f);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(knob.isEditing());
    EXPECT_TRUE(focused(knob.getRotary()));
}

TEST_F(KnobWindow, ClickingAnotherControlCommitsAndLeavesTheFocusThere)
{
    open({{"gain", test::decibels}, {"amount", percent}});
    auto& gain = *knobs[0];
    auto& amount = *knobs[1];

    clickValueRow(gain);
    type("-7.5");
    clickDial(amount);
    pumpMessages();

    EXPECT_FLOAT_EQ(processor.value("gain"), -7.5f);
    EXPECT_FALSE(gain.isEditing());
    EXPECT_EQ(processor.value("amount"), 100.0f);
    // The arrow keys now belong to the dial that was clicked.
    EXPECT_TRUE(focused(amount.getRotary()));
    press(juce::KeyPress::upKey);
    EXPECT_EQ(processor.value("amount"), 101.0f);
    EXPECT_FLOAT_EQ(processor.value("gain"), -7.5f);
}

TEST_F(KnobWindow, WindowLosingFocusCommits)
{
    open({{"gain", test::decibels}});
    auto& knob = *knobs[0];

    clickValueRow(knob);
    type("9");
    window.getPeer()->handleFocusLoss();
    pumpMessages();

    EXPECT_FLOAT_EQ(processor.value("gain"), 9.0f);
    EXPECT_FALSE(knob.isEditing());
}

TEST_F(KnobWindow, TabCommitsAndMovesOnRoundTheWindow)
{
    open({{"gain", test::decibels}, {"trim", test::decibels}, {"amount", percent}});
    auto& gain = *knobs[0];
    auto& trim = *knobs[1];
    auto& amount = *knobs[2];

    clickValueRow(trim);
    type("3");
    press(juce::KeyPress::tabKey);
    EXPECT_EQ(test::decibels(processor.value("trim")), "3.0 dB");
    EXPECT_FALSE(trim.isEditing());
    ASSERT_TRUE(amount.isEditing());
    EXPECT_TRUE(focused(amount.getEditor()));
    EXPECT_EQ(amount.getEditor().getHighlightedText(), "100 %");

    // From the last knob to the first.
    type("50");
    press(juce::KeyPress::tabKey);
    EXPECT_EQ(percent(processor.value("amount")), "50 %");
    EXPECT_FALSE(amount.isEditing());
    ASSERT_TRUE(gain.isEditing());
    EXPECT_TRUE(focused(gain.getEditor()));

    // Shift+Tab moves forward as well; the untouched text commits as the same value.
    HostLog log(processor.parameter("gain"));
    press(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(trim.isEditing());
    EXPECT_FALSE(gain.isEditing());

    // The focus losses reported later change nothing of this.
    pumpMessages();
    EXPECT_TRUE(trim.isEditing());
    EXPECT_TRUE(focused(trim.getEditor()));
    EXPECT_EQ(percent(processor.value("amount")), "50 %");
}

TEST_F(KnobWindow, TabOnTheOnlyKnobClosesTheField)
{
    open({{"gain", test::decibels}});
    auto& knob = *knobs[0];

    clickValueRow(knob);
    type("4");
    press(juce::KeyPress::tabKey);
    pumpMessages();

    EXPECT_FLOAT_EQ(processor.value("gain"), 4.0f);
    EXPECT_FALSE(knob.isEditing());
    EXPECT_TRUE(focused(knob.getRotary()));
}

TEST_F(KnobWindow, ArrowKeysAndDragsOnTheFocusedDial)
{
    open({{"amount", percent}});
    auto& knob = *knobs[0];
    auto& dial = knob.getRotary();

    clickDial(knob);
    ASSERT_TRUE(focused(dial));
    press(juce::KeyPress::upKey);
    EXPECT_EQ(processor.value("amount"), 101.0f);
    press(juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(processor.value("amount"), 111.0f);
    press(juce::KeyPress::leftKey);
    EXPECT_EQ(processor.value("amount"), 110.0f);

    // 25 px of drag is a tenth of the range, or a hundredth with Shift held from the press.
    const auto centre = dial.getLocalBounds().getCentre();
    const auto drag = [&](juce::ModifierKeys mods)
    {
        const auto held = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
        mouse(dial, centre, held);
        EXPECT_EQ(dial.getMouseDragSensitivity(), mods.isShiftDown() ? 2500 : 250);
        for (int dy = 5; dy <= 25; dy += 5)
            mouse(dial, centre.translated(0, -dy), held);
        mouse(dial, centre.translated(0, -25), mods);
        EXPECT_EQ(dial.getMouseDragSensitivity(), 250);
    };

    drag({});
    EXPECT_NEAR(processor.value("amount"), 130.0f, 0.01f);
    drag(juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR(processor.value("amount"), 132.0f, 0.01f);
}

} // namespace
