#pragma once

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

    // The text panel in the middle column: the chain suggestion (Source mode) or the
    // verification of finished material (Result mode), collapsible to its title line.
    class HintPanel : public juce::Component
    {
    public:
        struct Row
        {
            juce::String text;
            char buffer[96] = {}; // the last text set, compared byte for byte before any repaint
            bool alert = false;
            bool heading = false;
        };

        HintPanel();
        ~HintPanel() override;

        void setRow(int index, const char* text, bool alert, bool heading);
        void trimTo(int count);
        juce::String text() const;
        void setCollapsed(bool shouldBeCollapsed);

        void showChain(const velmora::policy::ChainSettings& settings);
        void showVerification(const Readout& readout, const Profile& profile);

        const juce::String& getTitle() const noexcept { return title; }
        const std::vector<Row>& getRows() const noexcept { return rows; }
        bool isCollapsed() const noexcept { return collapsed; }

        void mouseDown(const juce::MouseEvent& event) override;
        void paint(juce::Graphics& g) override;

    private:
        void setTitle(const char* newTitle);
        juce::Rectangle<int> rowArea(size_t index) const;
        velmora::CachedText& rowTextFor(size_t index);

        juce::String title{"CHAIN HINT"};
        std::vector<Row> rows;
        bool collapsed = false;

        // Fonts made once; each row's text laid out once per change.
        juce::Font headingFont;
        juce::Font valueFont;
        std::vector<velmora::CachedText> rowTexts;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HintPanel)
    };

    // Six vertical bars for the readout's band shares; hovering a bar highlights it and sets a
    // tooltip with the band's range and share.
    class BandShareRow : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        static constexpr int numBands = 6;

        BandShareRow();
        ~BandShareRow() override;

        // Takes six shares in band order; only moves larger than 0.0001 are stored and repainted.
        void setShares(const double* values);
        juce::Rectangle<int> barArea(int index) const;

        double getShare(int index) const { return shares[static_cast<size_t>(juce::jlimit(0, 5, index))]; }
        int getHovered() const noexcept { return hovered; }

        void mouseMove(const juce::MouseEvent& event) override;
        void mouseExit(const juce::MouseEvent& event) override;
        void paint(juce::Graphics& g) override;

    private:
        struct Geometry
        {
            int slot = 0, barWidth = 0, barHeight = 0, caption = 0;
        };
        Geometry barGeometry() const;

        std::array<double, numBands> shares{};
        int hovered = -1;

        // Tracks and captions, painted once per size, scale and hovered bar.
        velmora::LayerCache staticLayer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BandShareRow)
    };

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
