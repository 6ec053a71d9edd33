// The audio thread never waits for a reader, and no audio escapes measurement: blocks that find
// the engine busy are measured later, in order. Also built with ThreadSanitizer.
#include "PluginProcessor.h"
#include "TestSignal.h"
#include "../common/ReadoutExpectations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

#ifndef VELMORA_CONCURRENCY_SECONDS
#define VELMORA_CONCURRENCY_SECONDS 180
#endif

template <typename Sample>
velmora::analyzer::Readout run(bool withReader, juce::int64& deferred, juce::int64& dropped)
{
    VelmoraSondrelProcessor processor;
    processor.setProcessingPrecision(std::is_same_v<Sample, double> ? juce::AudioProcessor::doublePrecision
                                                                    : juce::AudioProcessor::singlePrecision);
    processor.prepareToPlay(rate, blockSize);

    std::atomic<bool> finished{false};
    std::atomic<long> reads{0};
    std::thread reader;
    if (withReader)
    {
        reader = std::thread(
            [&]
            {
                // Thousands of times a second, far more often than the editor's 20 Hz. A reader that
                // never let go at all would starve any try-lock, so it pauses briefly between reads.
                while (!finished.load())
                {
                    const auto r = processor.readout();
                    if (r.clipCount >= 0)
                        reads.fetch_add(1);
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            });
    }

    juce::AudioBuffer<Sample> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const long total = static_cast<long>(rate) * VELMORA_CONCURRENCY_SECONDS;
    int blocksDeferredInARow = 0;
    for (long frame = 0; frame < total; frame += blockSize)
    {
        const auto deferredBefore = processor.framesDeferred();
        for (int i = 0; i < blockSize; ++i)
        {
            double l = 0.0, r = 0.0;
            testProgramme(frame + i, rate, l, r);
            buffer.setSample(0, i, static_cast<Sample>(l));
            buffer.setSample(1, i, static_cast<Sample>(r));
        }
        processor.processBlock(buffer, midi);

        // Paced like a host's audio thread, only fifty times faster than real time, so the
        // reader finds the engine free between blocks as it would in a session. At that pace the
        // one second the processor keeps back lasts 20 ms of wall time, shorter than the scheduler
        // may stall a reader that holds the engine on a loaded machine. So once the reader has
        // held it for a run of blocks, the audio arrives in real time, as a host's would, and
        // only a reader that keeps the engine for most of a second can lose audio.
        if (withReader)
        {
            blocksDeferredInARow = processor.framesDeferred() > deferredBefore ? blocksDeferredInARow + 1 : 0;
            if (blocksDeferredInARow > 16)
                std::this_thread::sleep_for(std::chrono::microseconds(blockSize * 1000000L / long(rate)));
            else
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    finished.store(true);
    if (reader.joinable())
        reader.join();

    // Audio kept back at the very end is measured a slice per block over the next ones (a full
    // second within 94 blocks of 512); give both runs the same silent blocks.
    buffer.clear();
    for (int block = 0; block < 100; ++block)
        processor.processBlock(buffer, midi);
    if (withReader)
    {
        EXPECT_GT(reads.load(), 100);
    }

    deferred = processor.framesDeferred();
    dropped = processor.framesDropped();
    return processor.readout();
}

template <typename Sample> void expectReaderChangesNothing()
{
    juce::int64 deferred = 0, dropped = 0;
    const auto alone = run<Sample>(false, deferred, dropped);
    EXPECT_EQ(deferred, 0);
    EXPECT_EQ(dropped, 0);
    EXPECT_GT(alone.clipCount, 0);
    EXPECT_TRUE(alone.integratedValid);

    const auto contended = run<Sample>(true, deferred, dropped);
    EXPECT_GT(deferred, 0) << "the reader never held the engine while audio arrived";
    EXPECT_EQ(dropped, 0);
    velmora::test::expectSameReadout(alone, contended);
}
} // namespace

TEST(Concurrency, BusyReaderLosesNoAudioFloat)
{
    expectReaderChangesNothing<float>();
}

TEST(Concurrency, BusyReaderLosesNoAudioDouble)
{
    expectReaderChangesNothing<double>();
}
