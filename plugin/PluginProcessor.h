#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "analyzer/AnalyzerCore.h"

#include <atomic>
#include <type_traits>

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

    // For the offline analyzer: a mono input's loudness counted once (BS.1770's weighting of a single
    // channel) instead of as dual mono. The plug-in itself never sets it. Applied by prepareToPlay.
    void setSingleChannelLoudness(bool single) noexcept { singleChannelLoudness = single; }

    // The input has ended (an offline tool at the end of a file). Call it from the thread that calls
    // processBlock, after the last block: measures the audio still kept back, then the true peak
    // between the last samples and the silence after them, so the readout holds every sample.
    // Waits for a reader; never call it from a host's audio callback.
    void finishInput();

    // Message-thread accessors for the editor.
    velmora::analyzer::Readout readout();
    velmora::analyzer::Profile activeProfile();
    Mode mode() const;

    // Frames that could not be measured because the deferral buffer was full (any thread).
    juce::int64 framesDropped() const noexcept { return droppedFrames.load(std::memory_order_relaxed); }
    // Frames that were kept back because a reader held the engine, measured later (any thread).
    // Blocks that then queue behind them until they are caught up are not counted.
    juce::int64 framesDeferred() const noexcept { return deferredFrames.load(std::memory_order_relaxed); }

    juce::AudioProcessorValueTreeState apvts;

private:
    friend struct ProcessorProbe; // lets tests hold the engine as a reader would

    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}

    // The parameter tree to restore from a saved state whose root tag matched.
    juce::ValueTree restoredState(const juce::XmlElement& xml) const;

    // Copies the chosen profile into the engine when it changed; the caller holds coreLock.
    void syncProfile();

    template <typename Sample> void processBlockT(juce::AudioBuffer<Sample>& buffer);

    // Blocks that arrive while a reader holds the engine are kept here, in their own precision, in
    // a ring: `fill` frames from `start` on, oldest first. Once the engine is free again they are
    // measured a bounded slice per callback, and blocks that arrive meanwhile queue behind them,
    // so a long readout never makes one callback measure a second of audio. Audio thread only.
    template <typename Sample> struct Deferral
    {
        juce::AudioBuffer<Sample> samples;
        int start = 0;
        int fill = 0;

        void clear() noexcept { start = fill = 0; }
    };

    template <typename Sample> Deferral<Sample>& deferral() noexcept
    {
        if constexpr (std::is_same_v<Sample, float>)
            return deferredFloat;
        else
            return deferredDouble;
    }
    // Appends a block to the kept audio; returns the frames kept, counting the rest as dropped.
    template <typename Sample> int defer(const Sample* left, const Sample* right, int n) noexcept;
    // Measures at most `frames` of the oldest kept audio; the caller holds coreLock.
    template <typename Sample> void measureDeferred(int frames) noexcept;
    void clearDeferred() noexcept;

    std::atomic<bool> resetRequested{false};
    velmora::analyzer::AnalyzerCore core;
    juce::SpinLock coreLock;

    // Counts every change of the engine's state (audio measured, reset, prepared, profile
    // switched); coreLock guards it. A window left open over a still engine then gets the last
    // readout again instead of a new computation, whose cost grows with the loudness history.
    juce::uint64 engineChanges = 1;
    juce::uint64 lastReadoutAt = 0; // message thread, under coreLock
    velmora::analyzer::Readout lastReadout{};
    std::atomic<float>* modeValue = nullptr;
    std::atomic<float>* profileValue = nullptr;
    int syncedProfile = -1;
    bool singleChannelLoudness = false;

    Deferral<float> deferredFloat;
    Deferral<double> deferredDouble;
    int catchUpFrames = 480;   // kept audio measured per callback beyond the callback's own length
    bool resetPending = false; // a reset seen while deferring, performed before the deferred audio
    std::atomic<bool> discardDeferred{false}; // set by the host's reset()
    std::atomic<juce::int64> droppedFrames{0};
    std::atomic<juce::int64> deferredFrames{0};

    // Test seam: runs in reset() the moment the engine's lock is free again, so a test can put an
    // audio block exactly there. Null outside tests.
    void (*afterResetReleasedEngine)(VelmoraSondrelProcessor&) = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraSondrelProcessor)
};
