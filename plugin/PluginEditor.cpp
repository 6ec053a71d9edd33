#include "PluginEditor.h"

#include "policy/Translate.h"

namespace theme = velmora::theme;
using Mode = VelmoraSondrelProcessor::Mode;

namespace
{
constexpr int timerRateHz = 20;
constexpr int editorWidth = 920;
constexpr int editorHeight = 470;

// Section captions sit over the chassis child, so they are painted after the children.
void drawSectionCaption(juce::Graphics& g, juce::Rectangle<int> area, const char* text)
{
    // Painted over every repainted region; most of them are nowhere near a caption.
    if (!g.clipRegionIntersects(area))
        return;

    g.setColour(theme::labelDim);
    g.setFont(theme::monoTracked(9.0f, true, 0.12f));
    g.drawText(text, area, juce::Justification::centredLeft, false);
}
} // namespace

VelmoraSondrelEditor::VelmoraSondrelEditor(VelmoraSondrelProcessor& p)
    : juce::AudioProcessorEditor(p)
    , processor(p)
{
    addAndMakeVisible(chassis);
    addAndMakeVisible(header);

    meters.addLane({"LUFS-I", -36.0, 0.0, "LU", 1, false});
    meters.addLane({"LUFS-S", -36.0, 0.0, "LU", 1, false});
    meters.addLane({"TRUE PEAK", -24.0, 3.0, "dBTP", 2, true});
    meters.addLane({"CREST", 0.0, 24.0, "dB", 1, false});
    meters.addLane({"TILT", -30.0, 6.0, "dB", 1, false});
    meters.addLane({"MONO LOSS", 0.0, 6.0, "dB", 2, false});
    addAndMakeVisible(meters);
    addAndMakeVisible(bandRow);

    verdicts.setVertical(true);
    for (const char* chip :
         {"SUB HEAVY", "SUB LEANING", "DARK", "BRIGHT", "PRE-CLIPPED", "ALREADY DENSE", "MONO FRAGILE"})
        verdicts.addChip(chip);
    addAndMakeVisible(verdicts);

    targets.addRow("STAGING", "dB", true, 1);
    targets.addRow("GAIN TO TARGET", "dB", true, 1);
    targets.addRow("TILT DELTA", "dB", true, 1);
    targets.addRow("SUB TRIM", "dB", true, 1);
    targets.addRow("WIDTH", {}, false, 2);
    targets.addRow("CEILING", "dBTP", false, 1);
    addAndMakeVisible(targets);
    addAndMakeVisible(hint);

    const auto* ids = VelmoraSondrelProcessor::paramIDs();
    setupBar(modeBox, modeAttachment, ids[0], {"Source", "Result"}, {&sourceButton, &resultButton});
    setupBar(profileBox, profileAttachment, ids[1], {"Studio", "Reel"}, {&studioButton, &reelButton});

    addAndMakeVisible(resetButton);
    resetButton.onClick = [this] { sendResetPulse(processor.apvts); };

    startTimerHz(timerRateHz);
    setSize(editorWidth, editorHeight);
}

VelmoraSondrelEditor::~VelmoraSondrelEditor() = default;

void VelmoraSondrelEditor::setupBar(
    juce::ComboBox& box, std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>& attachment,
    const juce::String& parameterId, const juce::StringArray& items,
    std::vector<velmora::VelmoraToggle*> buttons)
{
    for (int i = 0; i < items.size(); ++i)
        box.addItem(items[i], i + 1);
    addChildComponent(box);

    // The buttons never flip themselves: a click selects the box item, the attachment carries
    // it to the parameter, and the box's change handler relights the row.
    for (size_t j = 0; j < buttons.size(); ++j)
    {
        auto* button = buttons[j];
        button->setClickingTogglesState(false);
        button->onClick = [&box, j]
        { box.setSelectedItemIndex(static_cast<int>(j), juce::sendNotificationSync); };
        addAndMakeVisible(*button);
    }

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(processor.apvts,
                                                                                          parameterId, box);

    box.onChange = [&box, buttons]
    {
        const int index = box.getSelectedItemIndex();
        for (size_t k = 0; k < buttons.size(); ++k)
            buttons[k]->setToggleState(index == static_cast<int>(k), juce::dontSendNotification);
    };
    box.onChange();
}

void VelmoraSondrelEditor::sendResetPulse(juce::AudioProcessorValueTreeState& state)
{
    if (auto* reset = state.getParameter(VelmoraSondrelProcessor::paramIDs()[2]))
    {
        reset->beginChangeGesture();
        reset->setValueNotifyingHost(1.0f);
        reset->setValueNotifyingHost(0.0f);
        reset->endChangeGesture();
    }
}

void VelmoraSondrelEditor::resized()
{
    auto area = velmora::ChassisPanel::layoutFrame(getLocalBounds(), chassis, header);

    auto buttonRow = area.removeFromTop(22);
    area.removeFromTop(10);
    const auto placeButton = [&buttonRow](juce::Button& button)
    { button.setBounds(buttonRow.removeFromRight(62).reduced(1)); };
    placeButton(resetButton);
    buttonRow.removeFromRight(12);
    placeButton(reelButton);
    placeButton(studioButton);
    buttonRow.removeFromRight(12);
    placeButton(resultButton);
    placeButton(sourceButton);

    // Three columns: meters and bands on the left, targets and hint in the middle, verdicts
    // on the right; all start at the same top.
    const int leftWidth = juce::jmax(0, area.getWidth() - 442);
    auto left = area.withWidth(leftWidth);
    auto middle = area.withX(left.getRight() + 16).withWidth(260);
    auto right = area.withX(left.getRight() + 292).withWidth(150);

    meters.setBounds(left.removeFromTop(38 * 6));
    left.removeFromTop(10);
    bandCaptionArea = left.removeFromTop(15);
    bandRow.setBounds(left.removeFromTop(96));

    targetsCaptionArea = middle.removeFromTop(15);
    targets.setBounds(middle.removeFromTop(19 * 6));
    middle.removeFromTop(20);
    hint.setBounds(middle);

    verdictCaptionArea = right.removeFromTop(15);
    verdicts.setBounds(right.removeFromTop(verdicts.preferredHeight(150)));
}

void VelmoraSondrelEditor::paint(juce::Graphics& g)
{
    g.fillAll(theme::bg);
}

void VelmoraSondrelEditor::paintOverChildren(juce::Graphics& g)
{
    drawSectionCaption(g, bandCaptionArea, "BAND SHARE");
    drawSectionCaption(g, verdictCaptionArea, "VERDICT");
    drawSectionCaption(g, targetsCaptionArea, "TARGETS");
}

void VelmoraSondrelEditor::timerCallback()
{
    const auto r = processor.readout();
    const auto p = processor.activeProfile();
    showSnapshot(r, p, processor.mode());
}

void VelmoraSondrelEditor::showSnapshot(const Readout& r, const Profile& p, Mode mode)
{
    // The readout's -100 markers for "nothing measured yet" go in as they are: the strip shows
    // any value at or below its missing-value threshold as such.
    meters.push(0, r.integratedLufs, 0.0);
    meters.push(1, r.shortTermLufs, 0.0);
    meters.push(2, r.truePeakShortDbtp, r.truePeakMaxDbtp);
    meters.push(3, r.crestDb, 0.0);
    meters.push(4, r.tiltDb, 0.0);
    meters.push(5, r.monoLossDb, 0.0);
    meters.advance();

    bandRow.setShares(r.bandShares.data());

    // Every chip is set on every tick, so a verdict goes dark as soon as it stops holding.
    verdicts.setActive(0, r.subLevel == 2);
    verdicts.setActive(1, r.subLevel == 1);
    verdicts.setActive(2, r.tiltDeltaDb > 0.0 && r.spectrumValid);
    verdicts.setActive(3, r.tiltDb > p.tiltTargetDb && r.spectrumValid);
    verdicts.setActive(4, r.preClipped);
    verdicts.setActive(5, r.alreadyDense);
    verdicts.setActive(6, r.monoFragile);

    // Without signal the targets keep what was last measured (or their initial zeros) rather
    // than jumping to the meaningless values of an empty snapshot.
    if (r.signalPresent || r.integratedValid)
    {
        targets.setValue(0, r.stagingDb);
        targets.setValue(1, r.gainToTargetDb);
        targets.setValue(2, r.tiltDeltaDb);
        targets.setValue(3, r.subTrimDb);
        targets.setValue(4, r.widthFactor);
        targets.setValue(5, r.ceilingDbtp);
    }

    if (mode == Mode::Result)
        refreshResultMode(r, p);
    else
        refreshSourceMode(r, p);
}

void VelmoraSondrelEditor::refreshSourceMode(const Readout& r, const Profile& p)
{
    hint.showChain(velmora::policy::translate(r, p));
}

void VelmoraSondrelEditor::refreshResultMode(const Readout& r, const Profile& p)
{
    hint.showVerification(r, p);
}

juce::String VelmoraSondrelEditor::hintText() const
{
    return hint.text();
}
