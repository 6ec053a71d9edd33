#pragma once

#include "analyzer/Profile.h"
#include "analyzer/Readout.h"
#include "policy/ChainSettings.h"

#include <velmora_ui/velmora_ui.h>

#include <vector>

// The text panel in the middle column: the chain suggestion (Source mode) or the
// verification of finished material (Result mode), collapsible to its title line.
class HintPanel : public juce::Component
{
public:
    using Readout = velmora::analyzer::Readout;
    using Profile = velmora::analyzer::Profile;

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
