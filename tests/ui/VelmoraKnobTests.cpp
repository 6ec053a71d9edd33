#include "KnobTestSupport.h"

#include <cmath>

namespace
{
using namespace velmora;
using velmora::test::countPixels;
using velmora::test::HostLog;
using velmora::test::KnobProcessor;
using velmora::test::oneGesture;
using velmora::test::render;

constexpr double pi = juce::MathConstants<double>::pi;

juce::MouseEvent clickAt(juce::Component& c, int x, int y)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> at(static_cast<float>(x), static_cast<float>(y));
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                            at, now, 1, false);
}

//==============================================================================
// The parser, on its own.

TEST(VelmoraKnobParser, FindsTheValueWhoseDisplayCarriesTheTypedText)
{
    const VelmoraKnob::Formatter twoDecimals = [](double v) { return juce::String::formatted("%.2f", v); };
    // Shows v x 1e9, so that reading a typed number as 1e9 and reading it as typed differ.
    const VelmoraKnob::Formatter billions = [](double v)
    { return juce::String::formatted("%.0f", v * 1.0e9); };

    const struct
    {
        const char* typed;
        VelmoraKnob::Formatter formatter;
        double lo, hi, interval;
        bool found;
        double value;
    } cases[] = {
        // One decimal and a unit, interval 0.1: the number typed, or the nearest one shown.
        {"6", test::decibels, -24, 24, 0.1, true, 6.0},
        {" 6.0 dB ", test::decibels, -24, 24, 0.1, true, 6.0},
        {"+30", test::decibels, -24, 24, 0.1, true, 24.0},
        {"-100", test::decibels, -24, 24, 0.1, true, -24.0},
        {"gain -3.5 dB", test::decibels, -24, 24, 0.1, true, -3.5},
        {"abc", test::decibels, -24, 24, 0.1, false, 0},
        // Without an interval: the first fine-search point whose text shows the number.
        {"6", test::decibels, -24, 24, 0, true, 5.9501953125},
        {"+30", test::decibels, -24, 24, 0, true, 23.9501953125},
        // Where the number starts: a sign or point counts only directly before a digit.
        {"x.25", twoDecimals, -10, 10, 0.01, true, 0.25},
        {"take 2", twoDecimals, -10, 10, 0.01, true, 2.0},
        {"- 4", twoDecimals, -10, 10, 0.01, true, 4.0},
        {"dB", twoDecimals, -10, 10, 0.01, false, 0},
        // Beyond 1e9 is read as 1e9 before the search (which would otherwise go to the top).
        {"5e12", billions, 0, 2, 0, true, 1.0},
        {"5e8", billions, 0, 2, 0, true, 0.5},
        // Words: the middle of the first run of texts starting with the typed word.
        {"so", test::clipStyle, 0, 1, 0, true, 0.5},
        {"SOFT", test::clipStyle, 0, 1, 0, true, 0.5},
        {"x", test::clipStyle, 0, 1, 0, false, 0},
        {"3", test::clipStyle, 0, 1, 0, false, 0},
        // Nothing to search with.
        {"   ", test::decibels, -24, 24, 0.1, false, 0},
        {"6", {}, -24, 24, 0.1, false, 0},
        {"6", test::decibels, 5, 5, 0.1, false, 0},
        {"6", test::decibels, 24, -24, 0.1, false, 0},
    };

    for (const auto& c : cases)
    {
        double out = -777.0;
        const auto found = VelmoraKnob::valueForText(c.typed, c.formatter, c.lo, c.hi, c.interval, out);
        EXPECT_EQ(found, c.found) << "'" << c.typed << "'";
        if (c.found)
            EXPECT_NEAR(out, c.value, 1.0e-9) << "'" << c.typed << "'";
        else
            EXPECT_EQ(out, -777.0) << "'" << c.typed << "' must leave the result alone";
    }

    // The two interval-free results are exact: grid points of a power-of-two division.
    double six = 0.0;
    ASSERT_TRUE(VelmoraKnob::valueForText("6", test::decibels, -24, 24, 0, six));
    EXPECT_EQ(six, 5.9501953125);
    EXPECT_EQ(test::decibels(six), "6.0 dB");
    EXPECT_EQ(test::decibels(six - (48.0 / 256.0) * 2.0 / 256.0), "5.9 dB"); // the candidate before it
}

TEST(VelmoraKnobParser, FrequencyInKilohertz)
{
    for (const auto* typed : {"1.5", "1.5k", "1.50 kHz"})
    {
        double hz = 0.0;
        ASSERT_TRUE(VelmoraKnob::valueForText(typed, test::frequency, 20.0, 20000.0, 0.0, hz)) << typed;
        EXPECT_EQ(test::frequency(hz), "1.50 kHz") << typed;
    }

    double hz = 0.0;
    ASSERT_TRUE(VelmoraKnob::valueForText("12", test::frequency, 20.0, 20000.0, 0.0, hz));
    EXPECT_EQ(test::frequency(hz), "12.00 kHz");
}

TEST(VelmoraKnobParser, SnapsToTheIntervalFromTheRangeStart)
{
    // One decimal over 0 ... 10: the search lands just above 3.25 and 3.15, which snap to the
    // nearest multiple of 0.5.
    const VelmoraKnob::Formatter oneDecimal = [](double v) { return juce::String::formatted("%.1f", v); };
    const struct
    {
        const char* typed;
        double unsnapped, snapped;
    } cases[] = {{"3.3", 3.3, 3.5}, {"3.2", 3.2, 3.0}, {"10", 10.0, 10.0}, {"0", 0.0, 0.0}};

    for (const auto& c : cases)
    {
        double free = 0.0, snapped = 0.0;
        ASSERT_TRUE(VelmoraKnob::valueForText(c.typed, oneDecimal, 0.0, 10.0, 0.0, free));
        ASSERT_TRUE(VelmoraKnob::valueForText(c.typed, oneDecimal, 0.0, 10.0, 0.5, snapped));
        EXPECT_NEAR(free, c.unsnapped, 0.05) << c.typed;
        EXPECT_EQ(snapped, c.snapped) << c.typed;
    }

    // Snapped from a range start that is not a multiple of the interval.
    double v = 0.0;
    ASSERT_TRUE(VelmoraKnob::valueForText("3.3", oneDecimal, 0.2, 10.0, 0.5, v));
    EXPECT_NEAR(v, 3.2, 1.0e-12);
}

//==============================================================================
// A knob on a real parameter tree.

class VelmoraKnobFixture : public ::testing::Test
{
protected:
    KnobProcessor processor;
    VelmoraKnob gain{processor.apvts, "gain", "Gain", test::decibels};
    VelmoraKnob trim{processor.apvts, "trim", "Trim", test::decibels};
    VelmoraKnob amount{processor.apvts, "amount", "Amount",
                       [](double v) { return juce::String::formatted("%.0f %%", v); }};
};

TEST_F(VelmoraKnobFixture, ConstructionBindsTheDialAndShowsTheValue)
{
    EXPECT_EQ(gain.getCaption(), "GAIN");
    EXPECT_EQ(gain.getValueText(), "0.0 dB");
    EXPECT_EQ(amount.getValueText(), "100 %");

    auto& dial = gain.getRotary();
    EXPECT_EQ(dial.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ(dial.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_NEAR(dial.getRotaryParameters().startAngleRadians, 1.25 * pi, 1e-6);
    EXPECT_NEAR(dial.getRotaryParameters().endAngleRadians, 2.75 * pi, 1e-6);
    EXPECT_TRUE(dial.getRotaryParameters().stopAtEnd);
    EXPECT_TRUE(dial.isScrollWheelEnabled());
    EXPECT_TRUE(dial.getWantsKeyboardFocus());
    EXPECT_EQ(dial.getMinimum(), -24.0);
    EXPECT_EQ(dial.getMaximum(), 24.0);
    EXPECT_NEAR(dial.getInterval(), 0.1, 1e-6);
    EXPECT_FALSE(gain.isEditing());

    // A host-side change reaches the dial and the text.
    processor.set("gain", -6.5f);
    EXPECT_NEAR(dial.getValue(), -6.5, 1e-5);
    EXPECT_EQ(gain.getValueText(), "-6.5 dB");

    VelmoraKnob silent(processor.apvts, "gain", "mix", {});
    EXPECT_EQ(silent.getValueText(), "");
    EXPECT_EQ(silent.getCaption(), "MIX");
}

TEST_F(VelmoraKnobFixture, ValueTextRepaintsOnlyWhenItChanges)
{
    gain.setSize(84, 91);
    test::RepaintCounter repaints(gain);
    processor.set("gain", 3.0f);
    EXPECT_GT(repaints.get(), 0);

    // A move too small for the display changes nothing that is shown under the dial.
    repaints.reset();
    const auto before = gain.getValueText();
    gain.refreshValueText();
    EXPECT_EQ(gain.getValueText(), before);
    EXPECT_EQ(repaints.get(), 0);
}

TEST_F(VelmoraKnobFixture, TypedValueIsOneGestureAndUnreadableTextChangesNothing)
{
    const struct
    {
        VelmoraKnob* knob;
        const char* id;
        const char* typed;
        float expected, tolerance;
    } cases[] = {
        {&gain, "gain", "6", 6.0f, 1.0e-5f},          {&gain, "gain", "+30", 24.0f, 1.0e-5f},
        {&trim, "trim", "6", 5.9501953125f, 1.0e-5f}, {&trim, "trim", "+30", 23.9501953125f, 1.0e-5f},
        {&amount, "amount", "42", 41.505f, 0.01f}, // the first value displayed as 42
    };

    for (const auto& c : cases)
    {
        processor.set(c.id, 0.0f);
        HostLog log(processor.parameter(c.id));
        EXPECT_TRUE(c.knob->setValueFromText(c.typed)) << c.typed;
        EXPECT_NEAR(processor.value(c.id), c.expected, c.tolerance) << c.typed;
        EXPECT_EQ(log.events, oneGesture) << c.typed;
        EXPECT_NEAR(c.knob->getRotary().getValue(), processor.value(c.id), 1.0e-4) << c.typed;
    }

    processor.set("gain", 1.5f);
    HostLog log(processor.parameter("gain"));
    EXPECT_FALSE(gain.setValueFromText("abc"));
    EXPECT_FALSE(gain.setValueFromText(""));
    EXPECT_NEAR(processor.value("gain"), 1.5f, 1.0e-5);
    EXPECT_TRUE(log.events.empty());

    // The value already set: no gesture at all.
    EXPECT_TRUE(gain.setValueFromText("1.5"));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(VelmoraKnobFixture, ArrowKeysNudgeByTheIntervalOrARangeTwoHundredth)
{
    const struct
    {
        VelmoraKnob* knob;
        const char* id;
        float start;
        int key;
        bool shift;
        float expected;
    } cases[] = {
        {&amount, "amount", 100, juce::KeyPress::upKey, false, 101},
        {&amount, "amount", 100, juce::KeyPress::rightKey, false, 101},
        {&amount, "amount", 100, juce::KeyPress::downKey, false, 99},
        {&amount, "amount", 100, juce::KeyPress::leftKey, false, 99},
        {&amount, "amount", 100, juce::KeyPress::upKey, true, 110},
        {&amount, "amount", 100, juce::KeyPress::downKey, true, 90},
        {&amount, "amount", 195, juce::KeyPress::upKey, true, 200}, // clamped
        {&amount, "amount", 3, juce::KeyPress::leftKey, true, 0},
        {&gain, "gain", 0, juce::KeyPress::upKey, false, 0.1f},
        {&gain, "gain", 0, juce::KeyPress::downKey, true, -1.0f},
    };

    for (const auto& c : cases)
    {
        processor.set(c.id, c.start);
        HostLog log(processor.parameter(c.id));
        const juce::KeyPress key(c.key, c.shift ? juce::ModifierKeys::shiftModifier : 0, 0);
        EXPECT_TRUE(c.knob->getRotary().keyPressed(key));
        EXPECT_NEAR(processor.value(c.id), c.expected, 1.0e-4) << c.id << " from " << c.start;
        EXPECT_EQ(log.events, oneGesture) << c.id << " from " << c.start;
    }

    // At the end of the range the value stays and nothing at all reaches the host.
    for (const auto shift : {false, true})
    {
        processor.set("amount", 200.0f);
        HostLog log(processor.parameter("amount"));
        amount.getRotary().keyPressed(
            juce::KeyPress(juce::KeyPress::upKey, shift ? juce::ModifierKeys::shiftModifier : 0, 0));
        EXPECT_EQ(processor.value("amount"), 200.0f);
        EXPECT_TRUE(log.events.empty()) << "shift " << shift;
    }

    // Other keys are the slider's own business.
    processor.set("amount", 100.0f);
    amount.getRotary().keyPressed(juce::KeyPress('a'));
    EXPECT_EQ(processor.value("amount"), 100.0f);
}

TEST_F(VelmoraKnobFixture, UnknownParameterLeavesTheDialWorkingOnItsOwn)
{
    VelmoraKnob loose(processor.apvts, "missing", "Loose", test::decibels);
    auto& dial = loose.getRotary();
    dial.setRange(0.0, 200.0, 0.0);
    dial.setValue(100.0, juce::dontSendNotification);

    dial.keyPressed(juce::KeyPress(juce::KeyPress::upKey));
    EXPECT_DOUBLE_EQ(dial.getValue(), 101.0);
    EXPECT_TRUE(loose.setValueFromText("12"));
    EXPECT_NEAR(dial.getValue(), 12.0, 0.05);
    EXPECT_EQ(loose.getValueText(), "12.0 dB");
}

TEST_F(VelmoraKnobFixture, TextEntryWithoutAWindow)
{
    gain.setSize(84, 91);
    processor.set("gain", -3.0f);

    gain.beginTextEntry();
    auto& field = gain.getEditor();
    EXPECT_TRUE(gain.isEditing());
    EXPECT_EQ(field.getText(), "-3.0 dB");
    EXPECT_EQ(field.getHighlightedText(), "-3.0 dB");
    EXPECT_EQ(field.getBounds(), gain.valueRow());

    // A failed commit keeps the field and its text; a good one applies the value.
    field.setText("loud", false);
    gain.commitTextEntry();
    EXPECT_EQ(processor.value("gain"), -3.0f);
    EXPECT_TRUE(gain.isEditing());
    EXPECT_EQ(field.getText(), "loud");

    field.setText("7.5", false);
    gain.commitTextEntry();
    gain.endTextEntry();
    EXPECT_NEAR(processor.value("gain"), 7.5f, 1.0e-5);
    EXPECT_EQ(gain.getValueText(), "7.5 dB");
    EXPECT_FALSE(gain.isEditing());
}

TEST_F(VelmoraKnobFixture, OnlyAClickOnTheValueRowOpensTheField)
{
    gain.setSize(84, 91); // dial 64 x 64 at (10, 0), value row y 64 ... 77, caption row 78 ... 90
    EXPECT_EQ(gain.valueRow(), juce::Rectangle<int>(0, 64, 84, 14));
    EXPECT_EQ(gain.getRotary().getBounds(), juce::Rectangle<int>(10, 0, 64, 64));

    const struct
    {
        int x, y;
        bool opens;
    } cases[] = {{0, 64, true},   {83, 77, true},  {42, 70, true},  {42, 63, false},
                 {42, 78, false}, {42, 90, false}, {84, 70, false}, {5, 30, false}};

    for (const auto& c : cases)
    {
        gain.endTextEntry();
        gain.mouseDown(clickAt(gain, c.x, c.y));
        EXPECT_EQ(gain.isEditing(), c.opens) << c.x << ", " << c.y;
    }
}

TEST(VelmoraKnobLayout, BandsOfAKnob)
{
    KnobProcessor processor;
    VelmoraKnob knob(processor.apvts, "gain", "Gain", test::decibels);

    const struct
    {
        int w, h;
        juce::Rectangle<int> dial, valueRow;
    } cases[] = {
        {84, 91, {10, 0, 64, 64}, {0, 64, 84, 14}},
        {50, 100, {0, 11, 50, 50}, {0, 73, 50, 14}}, // taller than wide: centred vertically
        {120, 60, {43, 0, 33, 33}, {0, 33, 120, 14}},
        {100, 20, {50, 0, 0, 0}, {0, 0, 100, 14}}, // no room for a dial
        {100, 10, {50, 0, 0, 0}, {0, 0, 100, 10}},
    };

    for (const auto& c : cases)
    {
        knob.setSize(c.w, c.h);
        EXPECT_EQ(knob.getRotary().getBounds(), c.dial) << c.w << " x " << c.h;
        EXPECT_EQ(knob.valueRow(), c.valueRow) << c.w << " x " << c.h;
        EXPECT_EQ(knob.getEditor().getBounds(), c.valueRow) << c.w << " x " << c.h;
    }
}

TEST(VelmoraKnobLayout, FaceSizeStaysBetweenFortyAndSixtyFour)
{
    const struct
    {
        juce::Rectangle<int> area;
        int columns, rows, size;
    } cases[] = {
        {{0, 0, 0, 0}, 1, 1, 40},     {{0, 0, 10000, 10000}, 1, 1, 64},
        {{0, 0, 300, 200}, 3, 2, 64}, {{0, 0, 200, 150}, 3, 2, 44}, // by height: 142 / 2 - 27
        {{0, 0, 190, 400}, 3, 1, 43},                               // by width: 190 / 3 - 20
        {{0, 0, 190, 400}, 0, 0, 64},                               // columns and rows below 1 count as 1
        {{5, 5, -50, -50}, 2, 2, 40},
    };

    for (const auto& c : cases)
        EXPECT_EQ(VelmoraKnob::faceSizeFor(c.area, c.columns, c.rows), c.size)
            << c.area.toString() << " " << c.columns << " x " << c.rows;
}

TEST(VelmoraKnobLayout, GridIsCentredAndFillsRowsFromTheLeft)
{
    KnobProcessor processor;
    std::vector<std::unique_ptr<VelmoraKnob>> knobs;
    EXPECT_EQ(VelmoraKnob::layoutGrid({0, 0, 400, 300}, knobs, 3), 64);

    for (int i = 0; i < 5; ++i)
        knobs.push_back(std::make_unique<VelmoraKnob>(processor.apvts, "gain", "K", test::decibels));

    // 3 + 2 knobs of 84 x 91 at a row pitch of 99, in a 252 x 190 grid centred in the area.
    EXPECT_EQ(VelmoraKnob::layoutGrid({10, 20, 400, 300}, knobs, 3), 64);
    const juce::Rectangle<int> expected[] = {
        {84, 75, 84, 91}, {168, 75, 84, 91}, {252, 75, 84, 91}, {84, 174, 84, 91}, {168, 174, 84, 91}};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(knobs[i]->getBounds(), expected[i]) << i;
    EXPECT_EQ(knobs[0]->getRotary().getWidth(), 64);

    // A tight area: dials of the minimum 40, the grid clipped to the area's width.
    EXPECT_EQ(VelmoraKnob::layoutGrid({0, 0, 200, 100}, knobs, 5), 40);
    EXPECT_EQ(knobs[0]->getBounds(), juce::Rectangle<int>(0, 16, 60, 67));
    EXPECT_EQ(knobs[4]->getBounds(), juce::Rectangle<int>(240, 16, 60, 67));

    // No column limit: one column.
    EXPECT_EQ(VelmoraKnob::layoutGrid({0, 0, 100, 1000}, knobs, 0), 64);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(knobs[i]->getBounds(), juce::Rectangle<int>(8, 256 + 99 * static_cast<int>(i), 84, 91))
            << i;
}

TEST(VelmoraKnobOrder, NextKnobFollowsTheWindowDepthFirstAndWraps)
{
    KnobProcessor processor;
    juce::Component window, panel, nested;
    VelmoraKnob a(processor.apvts, "gain", "A", test::decibels);
    VelmoraKnob b(processor.apvts, "gain", "B", test::decibels);
    VelmoraKnob c(processor.apvts, "gain", "C", test::decibels);
    VelmoraKnob d(processor.apvts, "gain", "D", test::decibels);

    // window: [panel: [nested: [b], a], c, d] gives b, a, c, d.
    window.addChildComponent(panel);
    nested.addChildComponent(b);
    panel.addChildComponent(nested);
    panel.addChildComponent(a);
    window.addChildComponent(c);
    window.addChildComponent(d);

    EXPECT_EQ(b.nextKnob(), &a);
    EXPECT_EQ(a.nextKnob(), &c);
    EXPECT_EQ(c.nextKnob(), &d);
    EXPECT_EQ(d.nextKnob(), &b);

    VelmoraKnob alone(processor.apvts, "gain", "Alone", test::decibels);
    EXPECT_EQ(alone.nextKnob(), &alone);
}

//==============================================================================
// Pixels.

class VelmoraKnobPaint : public ::testing::Test
{
protected:
    VelmoraKnobPaint() { knob.setSize(84, 91); }

    juce::Image paintAt(float value)
    {
        processor.set("gain", value);
        return render(knob);
    }

    // Pixels of the dial's amber lying on the value arc's ring (away from the pointer).
    int amberOnRing(const juce::Image& image)
    {
        const auto centre = knob.getRotary().getBounds().toFloat().getCentre();
        const auto radius = 32.0f * 0.9160305f;
        const auto halfThickness = radius * 0.18333334f * 0.5f;
        return ringCount(image, centre, radius - halfThickness + 1.0f, radius + halfThickness - 1.0f);
    }

    static int ringCount(const juce::Image& image, juce::Point<float> centre, float inner, float outer)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto d = centre.getDistanceFrom({x + 0.5f, y + 0.5f});
                if (d >= inner && d <= outer && test::isAmberish(image.getPixelAt(x, y)))
                    ++n;
            }
        return n;
    }

    // Direction of the pointer: the amber pixels well inside the face, clockwise from up.
    float pointerAngle(const juce::Image& image)
    {
        const auto centre = knob.getRotary().getBounds().toFloat().getCentre();
        juce::Point<float> sum;
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const juce::Point<float> p(x + 0.5f, y + 0.5f);
                if (centre.getDistanceFrom(p) < 0.62f * 29.3f && test::isAmberish(image.getPixelAt(x, y)))
                {
                    sum += p - centre;
                    ++n;
                }
            }
        return n == 0 ? -100.0f : std::atan2(sum.x, -sum.y);
    }

    KnobProcessor processor;
    VelmoraKnob knob{processor.apvts, "gain", "Gain", test::decibels};
};

TEST_F(VelmoraKnobPaint, ValueArcAndPointerFollowTheValue)
{
    const auto atMin = paintAt(-24.0f);
    const auto atMid = paintAt(0.0f);
    const auto atMax = paintAt(24.0f);
    test::saveRender(atMin, "knob_min");
    test::saveRender(atMid, "knob_mid");
    test::saveRender(atMax, "knob_max");

    // At the minimum only the wood track shows; the full arc at the maximum, half of it between.
    const auto full = amberOnRing(atMax);
    EXPECT_EQ(amberOnRing(atMin), 0);
    EXPECT_GT(full, 300);
    EXPECT_NEAR(amberOnRing(atMid), full / 2, full / 10);
    const auto onTrack = [](juce::Colour c)
    { return c.getAlpha() == 255 && test::colourDistance(c, theme::woodShadow) < 4; };
    EXPECT_GT(countPixels(atMin, atMin.getBounds(), onTrack), 300);

    // 7:30 at the minimum, 12 o'clock in the middle, 4:30 at the maximum.
    EXPECT_NEAR(pointerAngle(atMin), -0.75f * pi, 0.12);
    EXPECT_NEAR(pointerAngle(atMid), 0.0f, 0.12);
    EXPECT_NEAR(pointerAngle(atMax), 0.75f * pi, 0.12);

    // The value in amber in its row, the caption dimmer below it.
    EXPECT_GT(countPixels(atMid, knob.valueRow(), test::isAmberish), 10);
    EXPECT_GT(countPixels(atMid, {0, 78, 84, 13}, test::isPainted), 10);
    EXPECT_EQ(countPixels(atMid, {0, 78, 84, 13}, test::isAmberish), 0);
}

TEST_F(VelmoraKnobPaint, TinyDialPaintsNothing)
{
    knob.setSize(60, 34); // a 7-px dial
    ASSERT_EQ(knob.getRotary().getHeight(), 7);
    const auto image = paintAt(24.0f);
    EXPECT_EQ(countPixels(image, knob.getRotary().getBounds(), test::isPainted), 0);

    knob.setSize(60, 35); // 8 px: drawn
    EXPECT_GT(countPixels(paintAt(24.0f), knob.getRotary().getBounds(), test::isPainted), 0);
}

TEST_F(VelmoraKnobPaint, OpenFieldRender)
{
    processor.set("gain", -3.0f);
    knob.beginTextEntry();
    const auto image = render(knob);
    test::saveRender(image, "knob_editing");
    // The field covers the value row with its dark background and amber text.
    EXPECT_COLOUR_NEAR(image.getPixelAt(2, 70), theme::faceEdge, 0);
    EXPECT_GT(countPixels(image, knob.valueRow(), [](juce::Colour c) { return c.getRed() > 120; }), 10);
}

} // namespace
