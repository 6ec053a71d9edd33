#pragma once

#include "BandShareRow.h"
#include "HintPanel.h"
#include "PluginProcessor.h"

#include "analyzer/Profile.h"
#include "analyzer/Readout.h"
#include "policy/ChainSettings.h"

#include <velmora_ui/velmora_ui.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

// The plug-in's window: meters, band shares, verdicts, targets and the chain hint, all fed by one
// 20 Hz tick from the processor. Its only way back to the processor is the three parameters.
class VelmoraSondrelEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    using Readout = velmora::analyzer::Readout;
    using Profile = velmora::analyzer::Profile;

    // The window's own panels, each in its own files; named here as parts of this window.
    using HintPanel = ::HintPanel;
    using BandShareRow = ::BandShareRow;

    explicit VelmoraSondrelEditor(VelmoraSondrelProcessor& p);
    ~VelmoraSondrelEditor() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    // One refresh: snapshot and profile from the processor, then every display.
    void timerCallback() override;

    void refreshSourceMode(const Readout& r, const Profile& p);
    void refreshResultMode(const Readout& r, const Profile& p);
    juce::String hintText() const;

    // Sends "reset" the values 1 then 0 inside one gesture; does nothing if the tree has no such
    // parameter. The processor reacts to the rise, the editor clears nothing itself.
    static void sendResetPulse(juce::AudioProcessorValueTreeState& state);

private:
    friend struct EditorProbe;

    void showSnapshot(const Readout& r, const Profile& p, VelmoraSondrelProcessor::Mode mode);
    void setupBar(juce::ComboBox& box,
                  std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& attachment,
                  const juce::String& parameterId, const juce::StringArray& items,
                  std::vector<velmora::VelmoraToggle*> buttons);

    VelmoraSondrelProcessor& processor;

    velmora::ChassisPanel chassis;
    velmora::HeaderBar header{"SONDREL / THE EAR BEFORE THE CHAIN"};
    velmora::MeterStrip meters{20};
    BandShareRow bandRow;
    velmora::VerdictChips verdicts;
    velmora::TargetList targets;
    HintPanel hint;

    velmora::VelmoraToggle sourceButton{"SOURCE"};
    velmora::VelmoraToggle resultButton{"RESULT"};
    velmora::VelmoraToggle studioButton{"STUDIO"};
    velmora::VelmoraToggle reelButton{"REEL"};
    velmora::VelmoraToggle resetButton{"RESET"};

    // Never shown: they only carry the attachments behind the button rows.
    juce::ComboBox modeBox;
    juce::ComboBox profileBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> profileAttachment;

    juce::TooltipWindow tooltipWindow{this, 500};

    juce::Rectangle<int> bandCaptionArea;
    juce::Rectangle<int> verdictCaptionArea;
    juce::Rectangle<int> targetsCaptionArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraSondrelEditor)
};
