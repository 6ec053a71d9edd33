// The widgets repaint only what changes: every pixel that a change alters must lie in a region
// the widget invalidated (or the window would keep showing the old one), and a widget whose
// content did not change must invalidate nothing.
#include "EqGraphTestSupport.h"
#include "UiTestSupport.h"
#include "WindowPainter.h"

#include <cmath>
#include <limits>

namespace
{
using namespace velmora;

MeterStrip::Lane lane(const char* label, double lo, double hi, bool hold)
{
    return {label, lo, hi, "dB", 1, hold};
}

struct StripFixture : ::testing::Test
{
    StripFixture()
    {
        strip.setSize(438, 38 * 3);
        strip.addLane(lane("A", -36.0, 0.0, false));
        strip.addLane(lane("PEAK", -24.0, 3.0, true));
        strip.addLane(lane("FLAT", 0.0, 0.0, true)); // empty range: marker at the bar's start
    }

    void tick(double a, double peak, double hold, double flat)
    {
        strip.push(0, a, 0.0);
        strip.push(1, peak, hold);
        strip.push(2, flat, flat);
        strip.advance();
    }

    MeterStrip strip{20};
    velmora::testing::WindowPainter window{strip};
};

TEST_F(StripFixture, EveryChangedPixelIsInvalidated)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto before = window.paintWhole();
    window.forgetPending();

    // Fills that grow, shrink, vanish and come back; a hold that jumps and goes missing; values
    // below and above the range; texts that grow and shrink; gaps in the history.
    for (int t = 0; t < 140; ++t)
    {
        const double swing = std::sin(t * 0.37);
        const double a = t % 23 == 5 ? nan : t % 17 == 3 ? -100.0 : -18.0 + 20.0 * swing;
        const double peak = t % 11 == 0 ? -30.0 : -6.0 + 8.0 * std::sin(t * 0.71);
        const double hold = t % 13 == 7 ? nan : -3.0 + 2.0 * std::sin(t * 0.05);
        tick(a, peak, hold, t % 29 < 3 ? -120.0 : double(t % 5));
        ASSERT_EQ(window.staleSince(before), 0) << window.firstStale() << " at tick " << t;
    }
}

TEST_F(StripFixture, UnchangedValuesInvalidateNothingOnceTheTracesAreFlat)
{
    // Until the history is full of the same value the traces still move.
    for (int t = 0; t < strip.getHistoryLength() + 1; ++t)
        tick(-14.0, -2.0, -1.0, 0.0);
    auto before = window.paintWhole();
    window.paintPending();

    for (int t = 0; t < 20; ++t)
    {
        tick(-14.0, -2.0, -1.0, 0.0);
        EXPECT_TRUE(window.pending().isEmpty()) << "tick " << t;
    }

    // One changed lane invalidates only spots inside its own row.
    tick(-13.0, -2.0, -1.0, 0.0);
    ASSERT_FALSE(window.pending().isEmpty());
    EXPECT_TRUE(juce::Rectangle<int>(0, 0, 438, 38).contains(window.pending().getBounds()))
        << window.pending().getBounds().toString();
    EXPECT_LT(window.pendingPixels(), 438.0 * 38.0 / 3.0);
    EXPECT_EQ(window.staleSince(before), 0) << window.firstStale();
}

TEST_F(StripFixture, AResizedStripIsRepaintedWhole)
{
    tick(-10.0, -1.0, 0.0, 0.0);
    window.paintPending();
    strip.setSize(300, 38 * 3);
    tick(-10.0, -1.0, 0.0, 0.0);
    EXPECT_TRUE(window.pending().containsRectangle(strip.getLocalBounds()));
}

TEST(TargetListRegions, AChangedValueRepaintsOnlyItsSpot)
{
    TargetList list;
    list.setSize(260, 114);
    for (const char* label : {"STAGING", "GAIN TO TARGET", "WIDTH"})
        list.addRow(label, "dB", true, 1);
    velmora::testing::WindowPainter window{list};
    auto before = window.paintWhole();
    window.forgetPending();

    const double values[] = {0.0, -12.5, 3.25, 123.4, -0.04, 7.0, -1234.5, 0.0};
    for (int step = 0; step < 8; ++step)
    {
        list.setValue(step % 3, values[step]);
        list.setValue((step + 1) % 3, -values[step]);
        ASSERT_EQ(window.staleSince(before), 0) << window.firstStale() << " at step " << step;
    }

    list.setValue(1, 9.9);
    const auto spot = window.pending().getBounds();
    EXPECT_TRUE(juce::Rectangle<int>(130, 19, 130, 19).contains(spot))
        << spot.toString(); // right half, row 1
    list.setValue(1, 9.9);  // the same text again
    EXPECT_EQ(window.pending().getBounds(), spot);
}

TEST(VerdictChipsRegions, ASwitchedChipRepaintsOnlyItself)
{
    for (const bool vertical : {true, false})
    {
        VerdictChips chips;
        chips.setVertical(vertical);
        for (const char* label : {"SUB HEAVY", "DARK", "BRIGHT", "ALREADY DENSE"})
            chips.addChip(label);
        chips.setSize(150, chips.preferredHeight(150));
        velmora::testing::WindowPainter window{chips};
        auto before = window.paintWhole();
        window.forgetPending();

        for (int step = 0; step < 12; ++step)
        {
            chips.setActive(step % 4, step % 3 != 0);
            ASSERT_EQ(window.staleSince(before), 0)
                << window.firstStale() << " at " << vertical << " " << step;
        }

        chips.setActive(2, !chips.isActive(2));
        EXPECT_EQ(window.pending().getNumRectangles(), 1);
        EXPECT_LT(window.pendingPixels(), 150.0 * 30.0);
    }
}

TEST(HeaderBarRegions, ALostSlotComponentGivesTheTitleItsWidthBack)
{
    HeaderBar header{"The ear before the chain"};
    header.setSize(400, 26);
    auto slot = std::make_unique<juce::Component>();
    header.setSlotComponent(slot.get(), 120);
    const auto withSlot = test::render(header);

    slot.reset(); // deleted elsewhere: the header no longer reserves its strip
    header.repaint();
    const auto without = test::render(header);

    HeaderBar fresh{"The ear before the chain"};
    fresh.setSize(400, 26);
    const auto expected = test::render(fresh);
    int differing = 0, fromSlotted = 0;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 400; ++x)
        {
            differing += without.getPixelAt(x, y) != expected.getPixelAt(x, y) ? 1 : 0;
            fromSlotted += without.getPixelAt(x, y) != withSlot.getPixelAt(x, y) ? 1 : 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(fromSlotted, 0);
}

// The EQ graph's ticks: a programme into the spectrum, the source falling quiet, automation moving
// bands, then a source that sends only silence. Everything that changes is invalidated, and once
// the picture is still a tick invalidates nothing at all.
TEST(EqGraphRegions, TicksInvalidateWhatMovedAndNothingOnceStill)
{
    test::EqOwner owner{3};
    owner.setBand(0, test::EqOwner::lowShelf, 120.0, 4.0, 0.7);
    owner.setBand(1, test::EqOwner::bell, 1000.0, -3.0, 1.4);
    owner.setBand(2, test::EqOwner::highPass, 40.0, 0.0, 0.7);

    int available = 0;
    float amplitude = 0.0f;
    double phase = 0.0;
    auto spec = test::EqOwner::spec(3);
    spec.pullSamples = [&](float* buffer, int capacity)
    {
        const auto n = std::min(available, capacity);
        for (int i = 0; i < n; ++i, phase += 0.05)
            buffer[i] = amplitude * static_cast<float>(std::sin(phase) + 0.3 * std::sin(7.3 * phase));
        available -= n;
        return n;
    };
    EqGraphEditor graph(owner.apvts, std::move(spec));
    graph.setSize(400, 200);
    velmora::testing::WindowPainter window{graph};
    auto before = window.paintWhole();
    window.forgetPending();

    const auto tickAndCheck = [&](int tick)
    {
        graph.timerCallback();
        ASSERT_EQ(window.staleSince(before), 0) << window.firstStale() << " at tick " << tick;
    };

    // A programme whose level swings, then nothing: the levels fall onto the last analysis.
    for (int tick = 0; tick < 100; ++tick)
    {
        available = tick < 40 ? 1600 : 0;
        amplitude = 0.05f + 0.4f * static_cast<float>(tick % 9) / 8.0f;
        if (tick == 50)
            owner.setNorm(1, "gain", test::EqOwner::valueForDb(7.5)); // automation, no mouse
        if (tick == 55)
            owner.setNorm(0, "on", 0.0);
        if (tick == 60)
            owner.setNorm(2, "freq", test::EqOwner::valueForHz(300.0));
        tickAndCheck(tick);
    }

    const auto stillTicksInvalidateNothing = [&](const char* when, int samplesPerTick)
    {
        window.paintPending();
        for (int tick = 0; tick < 10; ++tick)
        {
            available = samplesPerTick;
            graph.timerCallback();
            EXPECT_TRUE(window.pending().isEmpty())
                << when << " tick " << tick << ": " << window.pending().getBounds().toString();
        }
    };
    stillTicksInvalidateNothing("after the programme", 0);

    // A host that keeps sending digital silence: the spectrum falls to the floor and stays there.
    amplitude = 0.0f;
    for (int tick = 0; tick < 70; ++tick)
    {
        available = 1600;
        tickAndCheck(100 + tick);
    }
    EXPECT_EQ(graph.getSpectrumDb()[20], EqGraphEditor::spectrumFloor);
    stillTicksInvalidateNothing("in silence", 1600);

    // Partial regions, not the whole graph: a quiet spectrum change stays near the bottom.
    amplitude = 0.001f;
    available = 1600;
    graph.timerCallback();
    ASSERT_FALSE(window.pending().isEmpty());
    EXPECT_LT(window.pendingPixels(), 400.0 * 200.0 / 2.0) << window.pending().getBounds().toString();
    EXPECT_EQ(window.staleSince(before), 0) << window.firstStale();
}
} // namespace
