#pragma once

#include "GalleryProcessor.h"
#include "TestSignal.h"

#include <utility>
#include <vector>

namespace gallery
{
// Every widget of the kit in one face, bound to the gallery's own parameter tree and fed moving
// demo values: a module card (three knobs, a bypass toggle and a needle meter), an EQ graph whose
// spectrum shows a generated test signal, a meter strip, verdict chips, a target list, and a learn
// button in the header that runs through its states on its own.
class GalleryComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int width = 1080;
    static constexpr int height = 470;
    static constexpr int ticksPerSecond = 30;

    // live: the demo runs on its own timer. Otherwise it moves only when advanceHeadless is called.
    explicit GalleryComponent(bool live);
    ~GalleryComponent() override;

    // One demo tick plus the widgets' own refresh ticks, for rendering without a message loop.
    void advanceHeadless();

    // Each widget's name and rectangle in this component's coordinates.
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> widgetAreas();

    void resized() override;
    void paintOverChildren(juce::Graphics& g) override;

private:
    void timerCallback() override;
    void tick(double seconds);
    void runLearnCycle();

    GalleryProcessor processor;
    TestSignal signal;

    velmora::ChassisPanel chassis;
    velmora::HeaderBar header{"KIT GALLERY"};
    velmora::LearnButton learn;

    velmora::ModuleCard card{"Drive stage"};
    velmora::VelmoraKnob drive;
    velmora::VelmoraKnob mix;
    velmora::VelmoraKnob output;
    velmora::VelmoraToggle bypass{"BYPASS"};
    velmora::NeedleMeter needle;

    velmora::EqGraphEditor eq;
    velmora::MeterStrip meters{ticksPerSecond};
    velmora::VerdictChips chips;
    velmora::TargetList targets;

    std::vector<std::pair<const char*, juce::Rectangle<int>>> captions;

    double clock = 0.0;      // seconds of demo time
    double learnClock = 0.0; // seconds into the learn button's cycle
    double level = -18.0;    // the demo's momentary level, dB
    double peakHold = -24.0;
    bool learnCompleted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GalleryComponent)
};
} // namespace gallery
