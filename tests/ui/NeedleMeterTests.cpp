#include "KnobTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using namespace velmora;
using velmora::test::countPixels;
using velmora::test::render;
using Range = NeedleMeter::Range;
using Mode = NeedleMeter::Mode;

constexpr double firstTickMs = 1000.0 / 30.0;
constexpr float swing = 0.663f;

// Paints a component at a pixel scale, as a high-density display would.
juce::Image renderAtScale(juce::Component& c, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(c.getWidth() * scale),
                      juce::roundToInt(c.getHeight() * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    c.paintEntireComponent(g, true);
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Ticks with real time passing, long enough for each to count as the longest step (100 ms).
void tickFor(NeedleMeter& meter, int ticks)
{
    for (int i = 0; i < ticks; ++i)
    {
        juce::Thread::sleep(105);
        meter.timerCallback();
    }
}

TEST(NeedleMeterMotion, BallisticsRiseFastFallSlowly)
{
    const auto rise = [](double dt) { return 1.0 - std::exp(-dt / 50.0); };
    const auto fall = [](double dt) { return 1.0 - std::exp(-dt / 300.0); };

    const struct
    {
        double current, target;
        Range range;
        double dt, expected;
    } cases[] = {
        {0, 1, {0, 1}, firstTickMs, rise(firstTickMs)},
        {1, 0, {0, 1}, 100, 1 - fall(100)},
        {0.5, 0.25, {0, 1}, firstTickMs, 0.5 - 0.25 * fall(firstTickMs)},
        // Reversed: moving toward the end (more negative) is the fast direction.
        {0, -20, {0, -20}, 50, -20 * rise(50)},
        {-20, 0, {0, -20}, 50, -20 + 20 * fall(50)},
        {-5, -20, {0, -20}, firstTickMs, -5 - 15 * rise(firstTickMs)},
        // A range of no width has no direction: always the slow constant.
        {0, 1, {5, 5}, 300, fall(300)},
        // No time, or time running backwards: no movement.
        {0.3, 1, {0, 1}, 0, 0.3},
        {0.3, 1, {0, 1}, -20, 0.3},
    };

    for (const auto& c : cases)
        EXPECT_NEAR(NeedleMeter::advance(c.current, c.target, c.range, c.dt), c.expected, 1e-12)
            << c.current << " -> " << c.target << " over " << c.dt << " ms";

    EXPECT_NEAR(rise(firstTickMs), 0.4866, 1e-4); // about 49 % in the first tick
}

TEST(NeedleMeterMotion, ProgressAndAngle)
{
    EXPECT_DOUBLE_EQ(NeedleMeter::progressFor(5, {0, 10}), 0.5);
    EXPECT_DOUBLE_EQ(NeedleMeter::progressFor(15, {0, 10}), 1.5); // not clamped
    EXPECT_DOUBLE_EQ(NeedleMeter::progressFor(-5, {0, -20}), 0.25);
    EXPECT_DOUBLE_EQ(NeedleMeter::progressFor(7, {3, 3 + 1e-10}), 0.0);

    const struct
    {
        Mode mode;
        Range range;
        double value;
        float angle;
    } cases[] = {
        {Mode::normal, {0, 1}, 0, -swing},
        {Mode::normal, {0, 1}, 1, swing},
        {Mode::normal, {0, 1}, 0.5, 0},
        {Mode::normal, {0, 1}, 3, swing},
        {Mode::normal, {0, 1}, -3, -swing},
        {Mode::reversed, {0, -20}, 0, swing},
        {Mode::reversed, {0, -20}, -20, -swing},
        {Mode::reversed, {0, -20}, -10, 0},
        {Mode::reversed, {0, -20}, -40, -swing},
        {Mode::normal, {2, 2}, 9, -swing},
        {static_cast<Mode>(7), {0, 1}, 1, swing}, // any mode but 0 is normal
        {Mode::normal, {0, 1}, std::numeric_limits<double>::quiet_NaN(), -swing},
    };

    for (const auto& c : cases)
    {
        const NeedleMeter meter(nullptr, c.mode, c.range, "");
        EXPECT_NEAR(meter.angleFor(c.value), c.angle, 1e-6) << c.value;
    }
}

TEST(NeedleMeterMotion, TicksFollowTheSourceAndRepaintOnlyOnVisibleMoves)
{
    NeedleMeter meter([] { return -20.0; }, Mode::reversed, {0, -20}, "gr");
    EXPECT_TRUE(meter.isTimerRunning());
    EXPECT_EQ(meter.getTimerInterval(), 1000 / 30);
    bool selfClicks = true, childClicks = true;
    meter.getInterceptsMouseClicks(selfClicks, childClicks);
    EXPECT_FALSE(selfClicks);
    EXPECT_FALSE(childClicks);

    // The first tick counts as one 30 Hz period.
    EXPECT_EQ(meter.getNeedleValue(), 0.0);
    meter.timerCallback();
    EXPECT_DOUBLE_EQ(meter.getNeedleValue(), NeedleMeter::advance(0, -20, {0, -20}, firstTickMs));
    EXPECT_NEAR(meter.getNeedleValue() / -20.0, 0.4866, 1e-4);

    // A needle that would move by 0.001 or less asks for no repaint.
    const struct
    {
        double target;
        int repaints;
    } cases[] = {{0.0, 0}, {0.002, 0}, {0.0021, 1}, {1.0, 1}};

    for (const auto& c : cases)
    {
        NeedleMeter quiet([v = c.target] { return v; }, Mode::normal, {0, 1}, "");
        quiet.setSize(100, 80);
        test::RepaintCounter repaints(quiet);
        quiet.timerCallback();
        EXPECT_EQ(repaints.get(), c.repaints) << c.target;
    }
}

TEST(NeedleMeterMotion, NoSourceOrNoNumberSettlesAtTheStart)
{
    double reading = 1.0;
    NeedleMeter meter([&reading] { return reading; }, Mode::normal, {0, 1}, "");
    meter.timerCallback();
    ASSERT_GT(meter.getNeedleValue(), 0.4);

    for (const auto bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()})
    {
        reading = bad;
        tickFor(meter, 1);
        EXPECT_TRUE(std::isfinite(meter.getNeedleValue())) << bad;
    }
    EXPECT_LT(meter.getNeedleValue(), 0.4); // falling back toward the start

    // And it recovers as soon as the numbers do.
    reading = 1.0;
    tickFor(meter, 3);
    EXPECT_GT(meter.getNeedleValue(), 0.9);

    NeedleMeter silent(nullptr, Mode::normal, {-3, 9}, "");
    silent.timerCallback();
    EXPECT_EQ(silent.getNeedleValue(), -3.0);
}

TEST(NeedleMeterScale, StepsAndNumbers)
{
    const struct
    {
        Mode mode;
        Range range;
        double step;
        std::vector<double> values;
        juce::StringArray labels;
    } cases[] = {
        {Mode::normal, {0, 5}, 1, {0, 1, 2, 3, 4, 5}, {"0", "1", "2", "3", "4", "5"}},
        {Mode::normal, {0, 100}, 20, {0, 20, 40, 60, 80, 100}, {"0", "20", "40", "60", "80", "100"}},
        {Mode::normal, {0, 151}, 37.75, {0, 37.75, 75.5, 113.25, 151}, {"0", "38", "76", "113", "151"}},
        {Mode::reversed, {0, -20}, 5, {-20, -15, -10, -5, 0}, {"20", "15", "10", "5", "0"}},
        {Mode::normal, {0, -20}, 5, {-20, -15, -10, -5, 0}, {"-20", "-15", "-10", "-5", "0"}},
        {Mode::normal, {-60, 0}, 12, {-60, -48, -36, -24, -12, 0}, {"-60", "-48", "-36", "-24", "-12", "0"}},
        {Mode::normal, {-1.5, 0.5}, 0.5, {-1.5, -1, -0.5, 0, 0.5}, {"-2", "-1", "-1", "0", "1"}},
        {Mode::normal, {3, 3}, 0.5, {3}, {"3"}}, // no width: one tick at the start
        {Mode::normal, {0, 150}, 30, {0, 30, 60, 90, 120, 150}, {"0", "30", "60", "90", "120", "150"}},
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ(NeedleMeter::scaleStep(c.range), c.step) << c.range.start << " ... " << c.range.end;
        const NeedleMeter meter(nullptr, c.mode, c.range, "");
        const auto ticks = meter.scaleTicks();
        ASSERT_EQ(ticks.size(), c.values.size()) << c.range.start << " ... " << c.range.end;
        for (size_t i = 0; i < ticks.size(); ++i)
        {
            EXPECT_NEAR(ticks[i].value, c.values[i], 1e-9);
            EXPECT_EQ(ticks[i].label, c.labels[static_cast<int>(i)]);
        }
    }

    // Reversed (0, -20): 0 at the right end of the arc, 20 at the left.
    const NeedleMeter gr(nullptr, Mode::reversed, {0, -20}, "");
    EXPECT_NEAR(gr.angleFor(gr.scaleTicks().back().value), swing, 1e-6);
    EXPECT_NEAR(gr.angleFor(gr.scaleTicks().front().value), -swing, 1e-6);

    // Where adding the step no longer changes the value, the scale still ends.
    for (const Range huge : {Range{1e17, 1e17 + 3}, Range{0, std::numeric_limits<double>::infinity()}})
        EXPECT_LE(NeedleMeter(nullptr, Mode::normal, huge, "").scaleTicks().size(), 8u);
}

//==============================================================================
// The face cache and the pixels.

class NeedleMeterPaint : public ::testing::Test
{
protected:
    NeedleMeterPaint() { meter.setBounds(0, 0, 200, 120); }

    // Pixels much darker than the bare face at the same place: the needle itself, not its
    // lighter shadow. Returns its direction from the pivot, clockwise from up.
    float needleAngle(const juce::Image& painted) const
    {
        // 198 x 118 face, 12-px caption strip: dial height 106, radius min(94, 151.1) = 94,
        // pivot (99, 100) in the face, which starts at (1, 1).
        const juce::Point<float> pivot(100.0f, 101.0f);
        juce::Image bare(juce::Image::ARGB, painted.getWidth(), painted.getHeight(), true);
        {
            juce::Graphics g(bare);
            g.drawImage(meter.getFaceImage(), {1.0f, 1.0f, 198.0f, 118.0f},
                        juce::RectanglePlacement::stretchToFit);
        }

        juce::Point<float> sum;
        int n = 0;
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
            {
                const juce::Point<float> p(x + 0.5f, y + 0.5f);
                const auto d = pivot.getDistanceFrom(p);
                const auto darker = bare.getPixelAt(x, y).getPerceivedBrightness() -
                                    painted.getPixelAt(x, y).getPerceivedBrightness();
                if (d > 20.0f && d < 80.0f && darker > 0.4f)
                {
                    sum += p - pivot;
                    ++n;
                }
            }
        return n < 20 ? -100.0f : std::atan2(sum.x, -sum.y);
    }

    NeedleMeter meter{[this] { return reading; }, Mode::reversed, {0, -20}, "gain reduction"};
    double reading = 0.0;
};

TEST_F(NeedleMeterPaint, FaceIsBuiltOncePerSizeAndScale)
{
    EXPECT_FALSE(meter.getFaceImage().isValid());
    const auto first = render(meter);
    const auto face = meter.getFaceImage();
    ASSERT_TRUE(face.isValid());
    EXPECT_EQ(face.getWidth(), 198);
    EXPECT_EQ(face.getHeight(), 118);

    // Same size and scale, also after a move within the parent: the same image object.
    render(meter);
    meter.setTopLeftPosition(30, 40);
    render(meter);
    EXPECT_EQ(meter.getFaceImage().getPixelData(), face.getPixelData());

    // Another size: rebuilt; the first size again: rebuilt, identical pixel for pixel.
    meter.setSize(210, 120);
    render(meter);
    EXPECT_NE(meter.getFaceImage().getPixelData(), face.getPixelData());
    EXPECT_EQ(meter.getFaceImage().getWidth(), 208);
    meter.setSize(200, 120);
    render(meter);
    EXPECT_NE(meter.getFaceImage().getPixelData(), face.getPixelData());
    EXPECT_TRUE(samePixels(meter.getFaceImage(), face));

    // Twice the pixel scale: a face of twice the pixels, kept while the scale stays.
    const auto sharp = renderAtScale(meter, 2.0f);
    const auto sharpFace = meter.getFaceImage();
    EXPECT_EQ(sharpFace.getWidth(), 396);
    EXPECT_EQ(sharpFace.getHeight(), 236);
    renderAtScale(meter, 2.0f);
    EXPECT_EQ(meter.getFaceImage().getPixelData(), sharpFace.getPixelData());
    test::saveRender(sharp, "needle_meter_2x", 1);

    // Another meter with the same face: the same texture.
    NeedleMeter twin(nullptr, Mode::reversed, {0, -20}, "Gain Reduction");
    twin.setSize(200, 120);
    EXPECT_TRUE(samePixels(render(twin), first));
}

TEST_F(NeedleMeterPaint, NeedleRestsAtTheStartAndSwingsToTheEnd)
{
    const auto atRest = render(meter);
    test::saveRender(atRest, "needle_meter_rest");
    EXPECT_NEAR(needleAngle(atRest), swing, 0.05); // 0 dB: right end

    reading = -20.0;
    tickFor(meter, 6);
    ASSERT_NEAR(meter.getNeedleValue(), -20.0, 0.01);
    const auto atEnd = render(meter);
    test::saveRender(atEnd, "needle_meter_full");
    EXPECT_NEAR(needleAngle(atEnd), -swing, 0.05);

    // The face glows amber behind the needle; the caption sits in its strip.
    EXPECT_GT(countPixels(atEnd, {20, 20, 160, 60}, test::isAmberish), 3000);
    EXPECT_GT(countPixels(atEnd, {50, 107, 100, 12},
                          [](juce::Colour c)
                          { return c.getPerceivedBrightness() < 0.35f && c.getAlpha() == 255; }),
              20);
}

TEST_F(NeedleMeterPaint, TooSmallForADialPaintsNothing)
{
    const struct
    {
        int w, h;
        const char* caption;
        bool paints;
    } cases[] = {
        {200, 33, "vu", false},                         // radius 31 - 12 - 12 = 7
        {200, 34, "vu", true},                          // 8
        {200, 33, "", true},                            // no caption strip: the dial has the full height
        {200, 21, "", false},   {23, 120, "vu", false}, // (21 / 2 - 6) / sin 0.663 = 7.3
        {24, 120, "vu", true},  {0, 0, "vu", false},
    };

    for (const auto& c : cases)
    {
        NeedleMeter small([] { return 0.5; }, Mode::normal, {0, 1}, c.caption);
        small.setSize(c.w, c.h);
        const auto image = render(small);
        EXPECT_EQ(countPixels(image, image.getBounds(), test::isPainted) > 0, c.paints)
            << c.w << " x " << c.h;
        EXPECT_EQ(small.getFaceImage().isValid(), c.paints) << c.w << " x " << c.h;
    }
}

// Knobs in a grid and meters together, for people to look at.
TEST(KitGallery, KnobsAndNeedleMetersRender)
{
    test::KnobProcessor processor;
    juce::Component window;
    window.setSize(560, 260);

    std::vector<std::unique_ptr<VelmoraKnob>> knobs;
    knobs.push_back(std::make_unique<VelmoraKnob>(processor.apvts, "gain", "Gain", test::decibels));
    knobs.push_back(std::make_unique<VelmoraKnob>(processor.apvts, "freq", "Frequency", test::frequency));
    knobs.push_back(std::make_unique<VelmoraKnob>(processor.apvts, "clip", "Clip", test::clipStyle));
    knobs.push_back(std::make_unique<VelmoraKnob>(
        processor.apvts, "amount", "Amount", [](double v) { return juce::String::formatted("%.0f %%", v); }));
    knobs.push_back(std::make_unique<VelmoraKnob>(processor.apvts, "trim", "Output trim", test::decibels));
    for (auto& knob : knobs)
        window.addAndMakeVisible(*knob);

    processor.set("gain", 6.0f);
    processor.set("freq", 2500.0f);
    processor.set("clip", 0.5f);
    processor.set("amount", 150.0f);
    processor.set("trim", -12.0f);
    VelmoraKnob::layoutGrid({10, 10, 270, 240}, knobs, 3);
    knobs[4]->beginTextEntry();

    NeedleMeter reduction([] { return -6.0; }, Mode::reversed, {0, -20}, "Gain reduction");
    NeedleMeter level([] { return -3.0; }, Mode::normal, {-30, 6}, "Level");
    window.addAndMakeVisible(reduction);
    window.addAndMakeVisible(level);
    reduction.setBounds(300, 10, 240, 115);
    level.setBounds(300, 135, 240, 115);
    reduction.timerCallback();
    level.timerCallback();
    tickFor(reduction, 4);
    tickFor(level, 4);

    const auto image = render(window);
    test::saveRender(image, "gallery_knobs_meters", 2);
    EXPECT_GT(countPixels(image, reduction.getBounds(), test::isAmberish), 5000);
    EXPECT_GT(countPixels(image, knobs[0]->getBounds(), test::isAmberish), 100);
}

} // namespace
