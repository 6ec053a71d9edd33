/*
 * Static accessors hand tests references to the editor's panels, buttons, combo boxes and tooltip
 * window, plus copies of the three caption rectangles, by reaching the editor's members by name.
 * show drives the display half of a tick with a hand-made readout, profile and mode, without the
 * timer or the processor. The references are valid only while the editor lives.
 */
#pragma once

#include "PluginEditor.h"

// The tests' window into the editor's children, so the editor need not expose them publicly.
struct EditorProbe
{
    using Editor = VelmoraSondrelEditor;

    // Each reference is tied to the editor passed in and must not outlive it.
    static velmora::ChassisPanel& chassis(Editor& e) { return e.chassis; }
    static velmora::HeaderBar& header(Editor& e) { return e.header; }
    static velmora::MeterStrip& meters(Editor& e) { return e.meters; }
    static Editor::BandShareRow& bandRow(Editor& e) { return e.bandRow; }
    static velmora::VerdictChips& verdicts(Editor& e) { return e.verdicts; }
    static velmora::TargetList& targets(Editor& e) { return e.targets; }
    static Editor::HintPanel& hint(Editor& e) { return e.hint; }

    static velmora::VelmoraToggle& sourceButton(Editor& e) { return e.sourceButton; }
    static velmora::VelmoraToggle& resultButton(Editor& e) { return e.resultButton; }
    static velmora::VelmoraToggle& studioButton(Editor& e) { return e.studioButton; }
    static velmora::VelmoraToggle& reelButton(Editor& e) { return e.reelButton; }
    static velmora::VelmoraToggle& resetButton(Editor& e) { return e.resetButton; }

    static juce::ComboBox& modeBox(Editor& e) { return e.modeBox; }
    static juce::ComboBox& profileBox(Editor& e) { return e.profileBox; }
    static juce::TooltipWindow& tooltipWindow(Editor& e) { return e.tooltipWindow; }

    // The caption areas are returned by value, so later layout changes do not reach a copy already
    // taken.
    static juce::Rectangle<int> bandCaptionArea(const Editor& e) { return e.bandCaptionArea; }
    static juce::Rectangle<int> verdictCaptionArea(const Editor& e) { return e.verdictCaptionArea; }
    static juce::Rectangle<int> targetsCaptionArea(const Editor& e) { return e.targetsCaptionArea; }

    // Runs the display half of a tick on a hand-made snapshot.
    static void show(Editor& e, const Editor::Readout& r, const Editor::Profile& p,
                     VelmoraSondrelProcessor::Mode mode)
    {
        // Bypasses the timer and the processor, so the editor shows exactly the readout, profile
        // and mode given.
        e.showSnapshot(r, p, mode);
    }
};
