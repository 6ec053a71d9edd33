#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora
{

// A processor that is nothing but a parameter tree, named after the tree's state type: widgets and
// their bindings then work against real parameters and attachments without any audio path. The
// kit gallery holds its controls in one; tests and benchmarks bind widgets to one.
struct TreeOnlyProcessor : juce::AudioProcessor
{
    TreeOnlyProcessor(const juce::Identifier& type,
                      juce::AudioProcessorValueTreeState::ParameterLayout layout)
        : apvts(*this, nullptr, type, std::move(layout))
    {
    }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return apvts.state.getType().toString(); }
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
    void setStateInformation(const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};

} // namespace velmora
