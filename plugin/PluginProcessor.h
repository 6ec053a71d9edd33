#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "analyzer/AnalyzerCore.h"

#include <atomic>

// The object a host instantiates: declares the parameters and buses, passes audio through
// untouched, measures every block with the engine, and hands the editor consistent snapshots.
class VelmoraSondrelProcessor : public juce::AudioProcessor, private juce::AudioProcessorParameter::Listener
{
public:
    enum class Mode
    {
        Source = 0,
        Result = 1
    };

    VelmoraSondrelProcessor();
    ~VelmoraSondrelProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout buildLayout();
    // The parameter IDs in the order "mode", "profile", "reset".
    static const char* const* paramIDs();

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;

    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock(juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Message-thread accessors for the editor.
    velmora::analyzer::Readout readout();
    velmora::analyzer::Profile activeProfile();
    Mode mode() const;

    juce::AudioProcessorValueTreeState apvts;

private:
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}

    // Copies the chosen profile into the engine when it changed; the caller holds coreLock.
    void syncProfile();

    template <typename Sample>
    void processBlockT(juce::AudioBuffer<Sample>& buffer);

    std::atomic<bool> resetRequested{false};
    velmora::analyzer::AnalyzerCore core;
    juce::SpinLock coreLock;
    std::atomic<float>* modeValue = nullptr;
    std::atomic<float>* profileValue = nullptr;
    int syncedProfile = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraSondrelProcessor)
};
