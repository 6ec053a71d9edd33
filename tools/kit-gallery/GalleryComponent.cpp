/*
 * Builds every kit widget, binds them to the gallery's parameter tree, lays them out in two
 * captioned columns and animates them from one demo clock. Each tick advances the clock and the
 * test signal, reads drive, mix, output and bypass from the tree, and derives from them a moving
 * level, meter values, chip states and target values. It then steps the learn button through its
 * round. The EQ graph pulls its samples from the same TestSignal, so it only ever gets samples
 * that a tick has made due. When live, a timer calls tick; headless, advanceHeadless calls it and
 * also runs the needle's and the EQ's refresh ticks.
 */
#include "GalleryComponent.h"

#include <cmath>

namespace gallery
{
namespace
{
using velmora::LearnButton;

constexpr double twoPi = juce::MathConstants<double>::twoPi;

// The learn button's round: idle, listening with rising progress, setting levels, then learned
// (the button flashes and goes back to idle by itself), and again.
constexpr double listenStart = 1.0;
// Listening runs from 1 to 4 s, setting levels from 4 to 5.5 s, and the round wraps at 8 s, which
// leaves 2.5 s for the learned flash and idle.
constexpr double levelsStart = 4.0;
constexpr double learnedAt = 5.5;
constexpr double cycleLength = 8.0;

constexpr const char* chipNames[] = {"Sub heavy",   "Dark",          "Bright",
                                     "Pre-clipped", "Already dense", "Mono fragile"};

juce::String withSign(double v, int decimals)
{
    return (v > 0.0 ? "+" : "") + juce::String(v, decimals);
}
} // namespace

// The header declares processor and signal before the widgets, so apvts and the test signal exist
// when the knobs bind and the EQ spec captures them. The needle reads `level` through its lambda,
// so it always shows the value the last tick wrote.
GalleryComponent::GalleryComponent(bool live)
    : drive(processor.apvts, "drive", "Drive", [](double v) { return juce::String(v, 1) + " dB"; })
    , mix(processor.apvts, "mix", "Mix", [](double v) { return juce::String(juce::roundToInt(v)) + " %"; })
    , output(processor.apvts, "output", "Output", [](double v) { return withSign(v, 1) + " dB"; })
    , needle([this] { return level; }, velmora::NeedleMeter::Mode::normal, {-30.0, 3.0}, "Level")
    , eq(processor.apvts,
         [this]
         {
             auto spec = GalleryProcessor::eqSpec();
             spec.getSampleRate = [] { return TestSignal::sampleRate; };
             spec.pullSamples = [this](float* buffer, int capacity) { return signal.read(buffer, capacity); };
             return spec;
         }())
{
    addAndMakeVisible(chassis);
    addAndMakeVisible(header);
    header.setSlotComponent(&learn, 120);
    learn.onClick = [this]
    {
        // A click starts a new round at once, as a real learn would.
        learnClock = listenStart;
        // Clearing the flag lets the learned state fire again in this new round.
        learnCompleted = false;
        runLearnCycle();
    };

    for (auto* knob : {&drive, &mix, &output})
        card.addControl(*knob);
    bypass.attachTo(processor.apvts, "bypass");
    card.setBypassComponent(&bypass, 64);
    card.setMeterComponent(&needle, 118, 0);
    addAndMakeVisible(card);

    addAndMakeVisible(eq);

    // Lane order is the index order that tick pushes to: 0 short-term loudness, 1 true peak, 2
    // crest, 3 width.
    meters.addLane({"LUFS-S", -36.0, 0.0, "LU", 1, false});
    meters.addLane({"TRUE PEAK", -24.0, 3.0, "dBTP", 2, true});
    meters.addLane({"CREST", 0.0, 24.0, "dB", 1, false});
    meters.addLane({"WIDTH", 0.0, 1.0, {}, 2, false});
    addAndMakeVisible(meters);

    // Chip i is the chip that tick switches with setActive(i), so the order of chipNames is the
    // order of the chips.
    for (const auto* name : chipNames)
        chips.addChip(name);
    addAndMakeVisible(chips);

    // Rows 0 to 3 are the indices that tick passes to setValue.
    targets.addRow("Staging", "dB", true, 1);
    targets.addRow("Gain to target", "dB", true, 1);
    targets.addRow("Tilt delta", "dB", true, 1);
    targets.addRow("Ceiling", "dBTP", false, 1);
    addAndMakeVisible(targets);

    setSize(width, height);
    // A zero-length tick fills every widget with its first values without moving the clock.
    tick(0.0);

    // Without a message loop no timer fires: advanceHeadless then drives the widgets' ticks too.
    if (live)
        startTimerHz(ticksPerSecond);
}

GalleryComponent::~GalleryComponent() = default;

// With no message loop the widgets' own timers never fire, so their callbacks are run here, once
// per demo tick.
void GalleryComponent::advanceHeadless()
{
    tick(1.0 / ticksPerSecond);
    needle.timerCallback();
    eq.timerCallback();
}

void GalleryComponent::timerCallback()
{
    tick(1.0 / ticksPerSecond);
}

void GalleryComponent::tick(double seconds)
{
    clock += seconds;
    signal.advance(seconds);

    const auto param = [this](const char* id)
    { return static_cast<double>(processor.apvts.getRawParameterValue(id)->load()); };
    // The bool parameter's raw value is 0 or 1, so 0.5 splits the two.
    const auto bypassed = param("bypass") > 0.5;
    card.setBypassed(bypassed);

    // A programme level that breathes, pushed up by the drive and moved by the output trim.
    const auto gain = bypassed ? 0.0 : 0.35 * param("drive") * param("mix") / 100.0 + param("output");
    // The two sines keep the level within 6 dB of -17 plus gain, that is -23 to -11 dB before
    // gain, inside the needle's -30 to +3 scale.
    level = -17.0 + 4.0 * std::sin(twoPi * 0.37 * clock) + 2.0 * std::sin(twoPi * 1.3 * clock + 0.7) + gain;

    const auto shortTerm = -15.0 + 1.5 * std::sin(twoPi * 0.11 * clock) + 0.4 * gain;
    // The peak rides 7 to 8.5 dB above the level and is capped at +3, the top of the true-peak
    // lane.
    const auto peak = std::min(3.0, level + 7.0 + 1.5 * std::abs(std::sin(twoPi * 2.1 * clock)));
    // The hold falls 6 dB per second of demo time, 0.2 dB a tick at 30 ticks a second, and it
    // never drops below the current peak.
    peakHold = std::max(peak, peakHold - 6.0 * seconds);
    const auto crest = peak - shortTerm;
    const auto stereoWidth = 0.55 + 0.2 * std::sin(twoPi * 0.07 * clock + 1.0);
    meters.push(0, shortTerm, 0.0);
    meters.push(1, peak, peakHold);
    meters.push(2, crest, 0.0);
    meters.push(3, stereoWidth, 0.0);
    meters.advance();

    // Verdicts come and go every few seconds.
    const auto phase = static_cast<int>(clock / 3.0);
    for (int i = 0; i < static_cast<int>(std::size(chipNames)); ++i)
        chips.setActive(i, (i + phase) % 3 == 1);

    // With shortTerm at -15 the staging row reads -3 dB and the gain-to-target row reads +1 dB.
    targets.setValue(0, -18.0 - shortTerm);
    targets.setValue(1, -14.0 - shortTerm);
    targets.setValue(2, 1.5 * std::sin(twoPi * 0.05 * clock));
    targets.setValue(3, -1.0);

    learnClock += seconds;
    // The clock restarts at exactly 0 rather than carrying the overshoot, so every round begins
    // idle.
    if (learnClock >= cycleLength)
    {
        learnClock = 0.0;
        learnCompleted = false;
    }
    runLearnCycle();
}

void GalleryComponent::runLearnCycle()
{
    if (learnClock < listenStart)
    {
        if (learn.getState() != LearnButton::learned)
            learn.setState(LearnButton::idle, 0.0);
    }
    else if (learnClock < levelsStart)
        learn.setState(LearnButton::listening, (learnClock - listenStart) / (levelsStart - listenStart));
    else if (learnClock < learnedAt)
        learn.setState(LearnButton::settingLevels, (learnClock - levelsStart) / (learnedAt - levelsStart));
    else if (!learnCompleted)
    {
        // Once: from here the button's own flash carries it back to idle.
        learnCompleted = true;
        learn.setState(LearnButton::learned, 1.0);
    }
}

// getLocalArea converts each child's bounds into this component's coordinates, so the knobs and
// toggle nested inside the card come out in gallery coordinates as well.
std::vector<std::pair<juce::String, juce::Rectangle<int>>> GalleryComponent::widgetAreas()
{
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> areas;
    const auto add = [&](const char* name, juce::Component& c)
    { areas.emplace_back(name, getLocalArea(&c, c.getLocalBounds())); };
    add("chassis", chassis);
    add("header", header);
    add("learn-button", learn);
    add("module-card", card);
    add("knob-drive", drive);
    add("knob-mix", mix);
    add("knob-output", output);
    add("bypass-toggle", bypass);
    add("needle-meter", needle);
    add("eq-graph", eq);
    add("meter-strip", meters);
    add("verdict-chips", chips);
    add("target-list", targets);
    return areas;
}

void GalleryComponent::resized()
{
    auto area = velmora::ChassisPanel::layoutFrame(getLocalBounds(), chassis, header);
    // Cleared first, because each layout pass adds its captions again.
    captions.clear();
    // Each placement takes 15 px for the caption, then the widget's height, then a 10 px gap, off
    // the top of the column. The left column uses 15 + 200 + 10 + 15 + 152 = 392 px.
    const auto place = [this](juce::Rectangle<int>& column, const char* caption, juce::Component& c, int h)
    {
        captions.emplace_back(caption, column.removeFromTop(15));
        c.setBounds(column.removeFromTop(h));
        column.removeFromTop(10);
    };

    auto left = area.removeFromLeft(430);
    area.removeFromLeft(20);
    place(left, "MODULE CARD", card, 200);
    place(left, "METER STRIP", meters, 38 * 4);

    auto right = area;
    place(right, "EQ GRAPH", eq, 290);
    // This is taken from what remains of the right side once the EQ is placed, so the target list
    // and the chips sit side by side below the graph. The chips get the leftover width and ask for
    // the height that width needs.
    auto targetColumn = right.removeFromLeft(250);
    right.removeFromLeft(20);
    place(targetColumn, "TARGET LIST", targets, 19 * 4);
    place(right, "VERDICT CHIPS", chips, chips.preferredHeight(right.getWidth()));
}

void GalleryComponent::paintOverChildren(juce::Graphics& g)
{
    // Section captions sit over the chassis child, so they are painted after the children.
    g.setColour(velmora::theme::labelDim);
    g.setFont(velmora::theme::monoTracked(9.0f, true, 0.12f));
    for (const auto& [text, area] : captions)
        g.drawText(text, area, juce::Justification::centredLeft, false);
}
} // namespace gallery
