/*
 * Builds the plug-in window's arrangement by hand from the kit's widgets, fills them with fixed
 * readings and states, checks the computed layout at a few corners and saves renders at one and
 * two times scale. All placement is carved from the frame area that ChassisPanel::layoutFrame
 * returns for a 920 x 470 window. A 22-px button bar runs along the top, followed by a 10-px gap.
 * The meters sit in a left column, with the target list and the vertical verdict chips to their
 * right.
 */
#include "UiTestSupport.h"

#include <cmath>

namespace
{
using namespace velmora;

// The kit's widgets arranged as the plug-in's window places them, rendered for people to look at.
TEST(Gallery, EditorArrangementRenders)
{
    juce::Component window;
    window.setSize(920, 470);

    ChassisPanel chassis;
    HeaderBar header{"Sondrel / the ear before the chain"};
    MeterStrip meters(20);
    VerdictChips verdicts;
    TargetList targets;
    VelmoraToggle source("SOURCE"), result("RESULT"), studio("STUDIO"), reel("REEL"), reset("RESET");

    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &chassis, &header, &meters, &verdicts, &targets, &source, &result, &studio, &reel, &reset})
        window.addAndMakeVisible(c);

    // Each lane gives a label, the low and high ends of its range, a unit, its decimals and
    // whether a hold marker is drawn; only TRUE PEAK draws one here.
    const MeterStrip::Lane lanes[] = {
        {"LUFS-I", -36, 0, "LU", 1, false},     {"LUFS-S", -36, 0, "LU", 1, false},
        {"TRUE PEAK", -24, 3, "dBTP", 2, true}, {"CREST", 0, 24, "dB", 1, false},
        {"TILT", -30, 6, "dB", 1, false},       {"MONO LOSS", 0, 6, "dB", 2, false},
    };
    for (const auto& lane : lanes)
        meters.addLane(lane);

    verdicts.setVertical(true);
    for (const auto* v :
         {"SUB HEAVY", "SUB LEANING", "DARK", "BRIGHT", "PRE-CLIPPED", "ALREADY DENSE", "MONO FRAGILE"})
        verdicts.addChip(v);

    targets.addRow("STAGING", "dB", true, 1);
    targets.addRow("GAIN TO TARGET", "dB", true, 1);
    targets.addRow("TILT DELTA", "dB", true, 1);
    targets.addRow("SUB TRIM", "dB", true, 1);
    targets.addRow("WIDTH", "", false, 2);
    targets.addRow("CEILING", "dBTP", false, 1);

    // A minute of plausible readings.
    for (int tick = 0; tick < 80; ++tick)
    {
        const auto wobble = std::sin(tick * 0.3);
        // The first three ticks read -100, which the strip treats as not yet measured, so those
        // samples sit on the trace's bottom edge.
        meters.push(0, tick < 3 ? -100.0 : -14.2 + 0.2 * wobble, 0.0);
        meters.push(1, -13.0 + 3.0 * wobble, 0.0);
        meters.push(2, -1.3 + 0.5 * wobble, -0.8);
        meters.push(3, 9.5 + wobble, 0.0);
        meters.push(4, -11.0 + wobble, 0.0);
        meters.push(5, 0.42, 0.0);
        // At 20 Hz the strip keeps 60 ticks, so 80 ticks fill its history and scroll the oldest 20
        // out.
        meters.advance();
    }
    verdicts.setActive(0, true);
    verdicts.setActive(5, true);
    targets.setValue(0, -4.2);
    targets.setValue(1, 3.8);
    targets.setValue(4, 0.87);
    targets.setValue(5, -1.0);
    source.setToggleState(true, juce::dontSendNotification);
    studio.setToggleState(true, juce::dontSendNotification);

    auto area = ChassisPanel::layoutFrame(window.getLocalBounds(), chassis, header);
    ASSERT_EQ(area, juce::Rectangle<int>(20, 48, 880, 408));

    auto bar = area.removeFromTop(22);
    area.removeFromTop(10);
    // Each button takes 62 px from the right of the bar and loses 1 px on every side. Reset lands
    // at x 839, 60 px wide. After reel, studio, two 12-px gaps and result, source ends at x 567.
    const auto place = [&bar](juce::Component& c) { c.setBounds(bar.removeFromRight(62).reduced(1)); };
    place(reset);
    bar.removeFromRight(12);
    place(reel);
    place(studio);
    bar.removeFromRight(12);
    place(result);
    place(source);

    // The left column is 880 - 442 = 438 px wide and starts at y 48 + 22 + 10 = 80. The verdicts
    // start at 20 + 292 + 438 = 750, and the targets at 458 + 16 = 474.
    const auto left = area.withWidth(area.getWidth() - 442);
    meters.setBounds(left.withHeight(228));
    targets.setBounds(left.getRight() + 16, area.getY() + 15, 260, 114);
    verdicts.setBounds(left.getX() + 292 + left.getWidth(), area.getY() + 15, 150,
                       verdicts.preferredHeight(150));

    EXPECT_EQ(source.getBounds(), juce::Rectangle<int>(567, 49, 60, 20));
    EXPECT_EQ(reset.getBounds(), juce::Rectangle<int>(839, 49, 60, 20));
    EXPECT_EQ(verdicts.getBounds(), juce::Rectangle<int>(750, 95, 150, 204));

    test::saveRender(test::render(window), "gallery_editor", 1);
    test::saveRender(test::render(window), "gallery_editor_2x", 2);
}

} // namespace
