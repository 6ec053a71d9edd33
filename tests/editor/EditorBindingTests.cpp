// The five buttons against the real parameter tree: choice buttons through the hidden combo
// boxes and their attachments, RESET as a one-gesture pulse.
#include "TestSupport.h"
#include <velmora_ui/support/TreeOnlyProcessor.h>

#include <gtest/gtest.h>

#include <thread>

using editortest::choiceOf;
using editortest::pumpMessages;
using editortest::setChoice;
using P = EditorProbe;

namespace
{
// Indices into paramIDs(); index 2, the reset parameter, is used by number below.
constexpr int modeId = 0;
constexpr int profileId = 1;

// Records what a parameter's listeners hear, in order.
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and unregisters on destruction, so each log must be destroyed
    // before its parameter; every use here declares the log after the processor that owns the
    // parameter.
    explicit ParameterLog(juce::AudioProcessorParameter& p)
        : parameter(p)
    {
        parameter.addListener(this);
    }
    ~ParameterLog() override { parameter.removeListener(this); }

    // juce::String of a float drops a zero fraction, so 1.0f is logged as "value 1".
    void parameterValueChanged(int, float value) override { events.add("value " + juce::String(value)); }
    void parameterGestureChanged(int, bool starting) override { events.add(starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    juce::StringArray events;
};

struct BindingFixture : ::testing::Test
{
    VelmoraSondrelProcessor processor;
    std::unique_ptr<VelmoraSondrelEditor> editor;

    VelmoraSondrelEditor& open()
    {
        editor = std::make_unique<VelmoraSondrelEditor>(processor);
        return *editor;
    }

    void click(juce::Button& button)
    {
        // triggerClick posts the click as a message, so nothing happens until the pump delivers
        // it.
        button.triggerClick();
        pumpMessages();
    }

    // Lit states of SOURCE, RESULT, STUDIO, REEL, RESET as one string, e.g. "10100".
    std::string lit()
    {
        // Order SOURCE, RESULT, STUDIO, REEL, RESET; "10100" means Source and Studio are lit.
        std::string s;
        for (auto* b : {&P::sourceButton(*editor), &P::resultButton(*editor), &P::studioButton(*editor),
                        &P::reelButton(*editor), &P::resetButton(*editor)})
            s += b->getToggleState() ? '1' : '0';
        return s;
    }

    juce::AudioProcessorParameter& parameter(int idIndex)
    {
        // The parameter is looked up by its ID and dereferenced without a null check.
        return *processor.apvts.getParameter(VelmoraSondrelProcessor::paramIDs()[idIndex]);
    }
};
} // namespace

TEST_F(BindingFixture, ClicksSetTheChoiceParametersAndRelightTheRows)
{
    auto& e = open();
    // A new processor opens on mode 0 (Source) and profile 0 (Studio), with RESET dark.
    EXPECT_EQ(lit(), "10100");

    struct Step
    {
        velmora::VelmoraToggle& button;
        int mode, profile;
        const char* lit;
    };
    // Steps run in order on one editor; each one changes one parameter from the state the step
    // before left.
    const Step steps[] = {
        {P::resultButton(e), 1, 0, "01100"},
        {P::reelButton(e), 1, 1, "01010"},
        {P::sourceButton(e), 0, 1, "10010"},
        {P::studioButton(e), 0, 0, "10100"},
    };
    for (const auto& step : steps)
    {
        click(step.button);
        EXPECT_EQ(choiceOf(processor, modeId), step.mode) << step.button.getButtonText();
        EXPECT_EQ(choiceOf(processor, profileId), step.profile) << step.button.getButtonText();
        EXPECT_EQ(lit(), step.lit) << step.button.getButtonText();
    }
}

TEST_F(BindingFixture, ClickingTheLitButtonChangesNothing)
{
    auto& e = open();
    // Attached after opening, so only events from the clicks below are recorded.
    ParameterLog modeLog(parameter(modeId));
    // SOURCE is already lit; neither click may send a value or even open a gesture.
    click(P::sourceButton(e));
    click(P::sourceButton(e));
    EXPECT_TRUE(modeLog.events.isEmpty()) << modeLog.events.joinIntoString(", ");
    EXPECT_EQ(lit(), "10100");
}

TEST_F(BindingFixture, ButtonsNeverFlipThemselves)
{
    auto& e = open();
    // Clicking never flips the toggle itself, so the lit state comes only from the parameters.
    for (auto* b : {&P::sourceButton(e), &P::resultButton(e), &P::studioButton(e), &P::reelButton(e),
                    &P::resetButton(e)})
        EXPECT_FALSE(b->getClickingTogglesState()) << b->getButtonText();
}

TEST_F(BindingFixture, OpensWithTheCurrentChoicesLit)
{
    // Set before the editor exists, so its constructor must read the current choices itself.
    setChoice(processor, modeId, 1);
    setChoice(processor, profileId, 1);
    open();
    EXPECT_EQ(lit(), "01010"); // before any message is delivered or anything is painted
}

TEST_F(BindingFixture, HostChangesRelightTheButtonsWithoutAClick)
{
    open();
    setChoice(processor, modeId, 1); // automation on the message thread
    pumpMessages();
    EXPECT_EQ(lit(), "01100");

    // Automation from another thread reaches the buttons through the message loop.
    std::thread automation([this] { setChoice(processor, profileId, 1); });
    // Joining first guarantees the change has happened before the pump delivers it to the buttons.
    automation.join();
    pumpMessages();
    EXPECT_EQ(lit(), "01010");
}

TEST_F(BindingFixture, RestoredStateRelightsTheButtons)
{
    open();
    VelmoraSondrelProcessor other;
    setChoice(other, modeId, 1);
    setChoice(other, profileId, 1);
    juce::MemoryBlock state;
    // A second processor supplies a saved state with Result and Reel chosen.
    other.getStateInformation(state);

    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    pumpMessages();
    EXPECT_EQ(lit(), "01010");
}

TEST_F(BindingFixture, ResetSendsOneThenZeroInsideOneGestureAndNeverLights)
{
    auto& e = open();
    // Index 2 is the reset parameter.
    ParameterLog resetLog(parameter(2));
    click(P::resetButton(e));
    // Both values go out inside one gesture, 1 before 0; the button never lights.
    EXPECT_EQ(resetLog.events.joinIntoString(", "), "begin, value 1, value 0, end");
    EXPECT_FALSE(P::resetButton(e).getToggleState());
    EXPECT_EQ(parameter(2).getValue(), 0.0f);
}

TEST_F(BindingFixture, ResetClearsTheMeasurementsAtTheNextBlock)
{
    auto& e = open();
    // Prepared before feeding; one second of test signal is needed for a signal to be detected.
    processor.prepareToPlay(editortest::sampleRate, editortest::blockSize);
    editortest::TestSignal signal;
    editortest::feed(processor, 1.0, &signal);
    ASSERT_TRUE(processor.readout().signalPresent);

    click(P::resetButton(e));
    // One silent block is enough for the reset to take effect in processBlock.
    juce::AudioBuffer<float> tiny(2, 64);
    tiny.clear();
    juce::MidiBuffer midi;
    processor.processBlock(tiny, midi);

    const auto r = processor.readout();
    EXPECT_FALSE(r.signalPresent);
    EXPECT_EQ(r.shortTermLufs, -100.0); // no 100 ms block measured since the reset
}

TEST(ResetPulse, DoesNothingWhenTheTreeHasNoResetParameter)
{
    // A layout with a mode choice and a bypass flag, but no "reset".
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{"mode", 1}, "Mode",
                                                            juce::StringArray{"Source", "Result"}, 0));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"bypass", 1}, "Bypass", false));
    velmora::TreeOnlyProcessor bare("VelmoraAnalyzer", std::move(layout)); // a tree without "reset"

    // One log per parameter of the bare tree; any event on any of them fails the test.
    std::vector<std::unique_ptr<ParameterLog>> logs;
    for (auto* p : bare.getParameters())
        logs.push_back(std::make_unique<ParameterLog>(*p));

    // Static, so it runs on any tree and not only on this plugin's processor.
    VelmoraSondrelEditor::sendResetPulse(bare.apvts);

    for (const auto& log : logs)
        EXPECT_TRUE(log->events.isEmpty()) << log->parameter.getName(20);
}

TEST(ResetPulse, PulsesAResetParameterOfAnyTree)
{
    // The processor's own layout in a bare tree shows the pulse depends only on the tree holding
    // "reset".
    velmora::TreeOnlyProcessor withReset("VelmoraAnalyzer", VelmoraSondrelProcessor::buildLayout());
    ParameterLog log(*withReset.apvts.getParameter("reset"));
    VelmoraSondrelEditor::sendResetPulse(withReset.apvts);
    EXPECT_EQ(log.events.joinIntoString(", "), "begin, value 1, value 0, end");
}
