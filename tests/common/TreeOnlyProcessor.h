/*
 * Gives an AudioProcessorValueTreeState a real owning processor whose other overrides return fixed
 * answers or do nothing, so the tree built in the constructor is its only state.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A processor that is nothing but a parameter tree: widgets and bindings can then be tested
// against real parameters and attachments without any audio path.
struct TreeOnlyProcessor : juce::AudioProcessor
{
    // The layout is moved into the tree, and the null undo manager means parameter changes keep no
    // undo history.
    TreeOnlyProcessor(const juce::Identifier& type,
                      juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : apvts(*this, nullptr, type, std::move(layout))
    {
    }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "tree only"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    // State calls do nothing, so saving or restoring never touches the tree.
    void setStateInformation(const void*, int) override {}

    // Declared after the base it attaches to, so it is built after that base and destroyed before
    // it.
    juce::AudioProcessorValueTreeState apvts;
};
