/*
 * Drives LearnButton through its states and checks the caption, the stored progress, repaint
 * requests, the learned flash and the painted body colour. ClockedButton replaces the button's
 * clock with a field the test moves by hand. Calling timerCallback directly therefore sees exactly
 * the elapsed time each case needs. Colours are checked by sampling single pixels of paintButton's
 * output against blends of theme::faceEdge and theme::amber, so the expected mix for each state
 * and flag can be written as one number.
 */
#include "UiTestSupport.h"

#include <limits>

namespace juce::detail
{
// JUCE's own single-step dispatcher; the build forbids modal loops, so the tests pump with this.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
using namespace velmora;
using velmora::test::countPixels;
using velmora::test::render;

// A button on a clock the test moves by hand, with the paint flags exposed.
struct ClockedButton : LearnButton
{
    ClockedButton()
    {
        // The clock reads nowMs at each call, so timerCallback and setState see whatever time the
        // test has set, never the real time.
        setClock([this] { return nowMs; });
        setSize(120, 28);
    }

    using LearnButton::paintButton;

    // Paints into a fresh transparent image the size of the button, with the hover and down flags
    // given directly rather than taken from mouse state.
    juce::Image paintWith(bool highlighted, bool down)
    {
        juce::Image image(juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g(image);
        paintButton(g, highlighted, down);
        return image;
    }

    // Starts at 1000 ms; the cases only ever add offsets to it.
    double nowMs = 1000.0;
};

// Inside the body, left of the caption and below the outline; also inside the inner rectangle.
constexpr int bodyX = 4;
constexpr int bodyY = 14;

juce::Colour mix(float u)
{
    // The expected body colour lies u of the way from faceEdge to amber: 0 is the idle body and 1
    // is the full flash.
    return theme::faceEdge.interpolatedWith(theme::amber, u);
}

TEST(LearnButton, CaptionsAndInitialState)
{
    LearnButton button;
    EXPECT_EQ(button.getName(), "LEARN");
    EXPECT_EQ(button.getButtonText(), "LEARN");
    EXPECT_EQ(button.getState(), LearnButton::idle);
    EXPECT_EQ(button.getProgress(), 0.0);
    EXPECT_FALSE(button.isTimerRunning());

    // States 4 and -1 lie outside the enum's named values; both caption and button text fall back
    // to LEARN.
    const struct
    {
        int state;
        const char* caption;
    } cases[] = {{0, "LEARN"},   {1, "LISTENING"}, {2, "SETTING LEVELS"},
                 {3, "LEARNED"}, {4, "LEARN"},     {-1, "LEARN"}};

    for (const auto& c : cases)
    {
        EXPECT_EQ(LearnButton::captionFor(static_cast<LearnButton::State>(c.state)), c.caption) << c.state;
        button.setState(static_cast<LearnButton::State>(c.state), 0.0);
        EXPECT_EQ(button.getButtonText(), c.caption) << c.state;
    }
}

TEST(LearnButton, ProgressChangesBelowTheThresholdAreIgnored)
{
    LearnButton button;
    test::RepaintCounter repaints(button);

    // Any change from the initial idle/0 state repaints.
    button.setState(LearnButton::listening, 0.5);
    EXPECT_GT(repaints.get(), 0);
    EXPECT_EQ(button.getButtonText(), "LISTENING");

    repaints.reset();
    button.setState(LearnButton::listening, 0.5);
    // Moves of 0.0049 either side of the stored 0.5 are dropped, so the stored value stays 0.5. A
    // move of 0.01 is taken and stored exactly.
    button.setState(LearnButton::listening, 0.5049);
    button.setState(LearnButton::listening, 0.4951);
    EXPECT_EQ(repaints.get(), 0);
    EXPECT_EQ(button.getProgress(), 0.5);

    button.setState(LearnButton::listening, 0.51);
    EXPECT_GT(repaints.get(), 0);
    EXPECT_EQ(button.getProgress(), 0.51);

    // A new state with the same progress is a change.
    repaints.reset();
    // Only the state differs here, yet the button repaints and the caption changes.
    button.setState(LearnButton::settingLevels, 0.51);
    EXPECT_GT(repaints.get(), 0);
    EXPECT_EQ(button.getButtonText(), "SETTING LEVELS");
}

TEST(LearnButton, ProgressIsClampedAndNonFiniteCountsAsZero)
{
    const struct
    {
        // Values above 1 clamp to 1 and negatives clamp to 0. Infinity and NaN both become 0, not
        // 1.
        double in, stored;
    } cases[] = {{1.7, 1.0},
                 {-0.2, 0.0},
                 {std::numeric_limits<double>::infinity(), 0.0},
                 {std::numeric_limits<double>::quiet_NaN(), 0.0},
                 {0.25, 0.25}};

    for (const auto& c : cases)
    {
        LearnButton button;
        button.setState(LearnButton::listening, c.in);
        EXPECT_EQ(button.getProgress(), c.stored) << c.in;
    }
}

TEST(LearnButton, LearnedFlashesAndReturnsToIdleAfter900Ms)
{
    ClockedButton button;
    test::RepaintCounter repaints(button);

    // Entering learned sets the flash to full and starts a 33-ms timer; the body paints as pure
    // amber.
    button.setState(LearnButton::learned, 0.0);
    EXPECT_EQ(button.getButtonText(), "LEARNED");
    EXPECT_EQ(button.getFlash(), 1.0f);
    EXPECT_TRUE(button.isTimerRunning());
    EXPECT_EQ(button.getTimerInterval(), 33); // 30 Hz
    EXPECT_COLOUR_NEAR(button.paintWith(false, false).getPixelAt(bodyX, bodyY), theme::amber, 0);

    // Entering learned again does not restart the flash.
    button.nowMs = 1450.0;
    // At 450 ms the flash is 0.5, so it falls linearly from 1 to 0 over 900 ms. Measuring from the
    // first entry shows that the repeated setState kept the original start time.
    button.setState(LearnButton::learned, 0.0);
    button.timerCallback();
    EXPECT_FLOAT_EQ(button.getFlash(), 0.5f);
    EXPECT_EQ(button.getState(), LearnButton::learned);
    EXPECT_COLOUR_NEAR(button.paintWith(false, false).getPixelAt(bodyX, bodyY), mix(0.5f), 1);

    // At 899 ms the flash is not yet over; the state and the timer both stay.
    button.nowMs = 1899.0;
    button.timerCallback();
    EXPECT_EQ(button.getState(), LearnButton::learned);
    EXPECT_TRUE(button.isTimerRunning());

    repaints.reset();
    // At exactly 900 ms elapsed the button returns to idle. The flash drops to 0, the timer stops
    // and a repaint is requested.
    button.nowMs = 1900.0;
    button.timerCallback();
    EXPECT_EQ(button.getState(), LearnButton::idle);
    EXPECT_EQ(button.getButtonText(), "LEARN");
    EXPECT_EQ(button.getFlash(), 0.0f);
    EXPECT_FALSE(button.isTimerRunning());
    EXPECT_GT(repaints.get(), 0);
    EXPECT_COLOUR_NEAR(button.paintWith(false, false).getPixelAt(bodyX, bodyY), theme::faceEdge, 0);
}

TEST(LearnButton, ANewPhaseDuringTheFlashIsNotOverwritten)
{
    ClockedButton button;
    button.setState(LearnButton::learned, 0.0);
    button.nowMs += 300.0;
    // Leaving learned stops the timer and clears the flash at once.
    button.setState(LearnButton::listening, 0.1);
    EXPECT_FALSE(button.isTimerRunning());
    EXPECT_EQ(button.getFlash(), 0.0f);

    button.nowMs += 1000.0;
    // A late tick, 1300 ms after learned, must not push the new listening state back to idle.
    button.timerCallback(); // a tick that was already queued
    EXPECT_EQ(button.getState(), LearnButton::listening);
    EXPECT_EQ(button.getButtonText(), "LISTENING");

    // Learned again later flashes afresh.
    button.setState(LearnButton::learned, 0.0);
    EXPECT_EQ(button.getFlash(), 1.0f);
    EXPECT_TRUE(button.isTimerRunning());
}

TEST(LearnButton, TheTimerItselfEndsTheFlash)
{
    ClockedButton button;
    button.setState(LearnButton::learned, 0.0);
    // The real timer has to fire on its own here. Because the clock is already 900 ms on, the
    // first tick ends the flash.
    button.nowMs += 900.0; // the next tick finds the time up

    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // Pumps the system queue one message at a time until the state turns idle or 5 s pass,
    // sleeping 1 ms whenever the queue is empty.
    while (button.getState() != LearnButton::idle && juce::Time::getMillisecondCounter() < deadline)
        if (!juce::detail::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);

    EXPECT_EQ(button.getState(), LearnButton::idle);
    EXPECT_FALSE(button.isTimerRunning());
}

TEST(LearnButtonPaint, BodyMixTable)
{
    const struct
    {
        LearnButton::State state;
        double elapsedMs; // since entering learned
        bool highlighted, down;
        // The expected blend toward amber.
        float u;
    } cases[] = {
        {LearnButton::idle, 0, false, false, 0.0f},
        {LearnButton::idle, 0, true, false, 0.12f},
        {LearnButton::idle, 0, false, true, 0.35f},
        {LearnButton::idle, 0, true, true, 0.35f},
        {LearnButton::listening, 0, true, false, 0.0f}, // no hover tint while busy
        {LearnButton::listening, 0, false, true, 0.35f},
        {LearnButton::learned, 0, false, false, 1.0f},
        {LearnButton::learned, 0, true, true, 1.0f},
        {LearnButton::learned, 720, true, false, 0.2f},
        {LearnButton::learned, 720, false, true, 0.35f},
        {LearnButton::learned, 855, true, false, 0.12f}, // the flash has faded below the hover floor
        {static_cast<LearnButton::State>(9), 0, true, false, 0.12f},
    };

    for (const auto& c : cases)
    {
        ClockedButton button;
        button.setState(c.state, 0.0);
        button.nowMs += c.elapsedMs;
        // Brings the flash up to the case's elapsed time before painting.
        button.timerCallback();

        // The rows show that the body takes the largest of three levels: the flash, 0.12 when
        // hovered and 0.35 when down. At 720 ms the flash is 1 - 720/900 = 0.2, which beats hover.
        // At 855 ms it is 0.05, so hover's 0.12 shows instead. Hover adds nothing while listening,
        // and state 9 behaves like idle.
        const auto body = button.paintWith(c.highlighted, c.down).getPixelAt(bodyX, bodyY);
        EXPECT_COLOUR_NEAR(body, mix(c.u), 1) << "state " << c.state << " at " << c.elapsedMs << " ms, hover "
                                              << c.highlighted << ", down " << c.down;
    }

    // The table can tell the mixes apart.
    EXPECT_GT(test::colourDistance(mix(0.12f), theme::faceEdge), 10);
}

TEST(LearnButtonPaint, CaptionIsDarkOnAStrongMixAndAmberOtherwise)
{
    ClockedButton button;
    // A dark caption on the amber flash is detected by brightness below 0.3.
    const auto isDarkOnAmber = [](juce::Colour c) { return c.getBrightness() < 0.3f; };

    button.setState(LearnButton::learned, 0.0);
    const auto flashing = button.paintWith(false, false);
    // The caption region spans x 30 to 90 and y 6 to 22; more than 20 matching pixels count as
    // caption text.
    EXPECT_GT(countPixels(flashing, {30, 6, 60, 16}, isDarkOnAmber), 20);

    // After 900 ms the button is idle again and the caption turns amber.
    button.nowMs += 900.0;
    button.timerCallback();
    const auto idle = button.paintWith(false, false);
    EXPECT_GT(countPixels(idle, {30, 6, 60, 16}, test::isAmberish), 20);
}

TEST(LearnButtonPaint, ListeningBarAndLevelsTint)
{
    ClockedButton button;
    // The inner rectangle: x from 3, 114 wide. Row 5 lies inside it, above the caption.
    const auto bar = theme::faceEdge.overlaidWith(theme::amber.withAlpha(0.35f));

    // 2/114 of the 114-px inner width is a 2-px bar, and nothing is drawn. 3/114 gives a 3-px bar,
    // which shows.
    button.setState(LearnButton::listening, 2.0 / 114.0);
    auto image = button.paintWith(false, false);
    EXPECT_COLOUR_NEAR(image.getPixelAt(bodyX, bodyY), theme::faceEdge, 0) << "a 2-px bar is not drawn";

    button.setState(LearnButton::listening, 3.0 / 114.0);
    image = button.paintWith(false, false);
    EXPECT_COLOUR_NEAR(image.getPixelAt(bodyX, bodyY), bar, 1);

    // Half: the clip ends at the first whole pixel past 3 + 57.
    button.setState(LearnButton::listening, 0.5);
    image = button.paintWith(false, false);
    test::saveRender(image, "learn_listening");
    EXPECT_COLOUR_NEAR(image.getPixelAt(30, 5), bar, 1);
    EXPECT_COLOUR_NEAR(image.getPixelAt(59, 5), bar, 1);
    EXPECT_COLOUR_NEAR(image.getPixelAt(60, 5), theme::faceEdge, 0);

    // Full: rounded at both ends, like the inner rectangle.
    button.setState(LearnButton::listening, 1.0);
    image = button.paintWith(false, false);
    // At full progress the bar reaches x 115. The corner pixel at (116, 3) sits closer to the
    // plain body than the bar colour does, because of the rounded end.
    EXPECT_COLOUR_NEAR(image.getPixelAt(115, 14), bar, 1);
    EXPECT_LT(test::colourDistance(image.getPixelAt(116, 3), theme::faceEdge),
              test::colourDistance(bar, theme::faceEdge));

    // Setting levels draws no bar; the whole body takes a lighter 0.18 amber tint.
    button.setState(LearnButton::settingLevels, 0.0);
    image = button.paintWith(false, false);
    test::saveRender(image, "learn_setting_levels");
    EXPECT_COLOUR_NEAR(image.getPixelAt(bodyX, bodyY),
                       theme::faceEdge.overlaidWith(theme::amber.withAlpha(0.18f)), 1);
}

TEST(LearnButtonPaint, Renders)
{
    ClockedButton button;
    test::saveRender(render(button), "learn_idle");
    test::saveRender(button.paintWith(true, false), "learn_idle_hover");
    test::saveRender(button.paintWith(false, true), "learn_idle_down");

    button.setState(LearnButton::learned, 0.0);
    test::saveRender(render(button), "learn_learned");
    button.nowMs += 600.0;
    button.timerCallback();
    test::saveRender(render(button), "learn_learned_fading");

    // A narrow button squeezes its caption rather than cutting it.
    button.setState(LearnButton::settingLevels, 0.0);
    // At 90 px the caption still reaches both edge strips, x 2 to 12 and x 78 to 88.
    button.setSize(90, 24);
    const auto narrow = render(button);
    test::saveRender(narrow, "learn_setting_levels_narrow");
    EXPECT_GT(countPixels(narrow, {2, 4, 10, 16}, test::isAmberish), 0);
    EXPECT_GT(countPixels(narrow, {78, 4, 10, 16}, test::isAmberish), 0);
}

} // namespace
