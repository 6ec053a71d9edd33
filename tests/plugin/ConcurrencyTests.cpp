// The audio thread never waits for a reader, and no audio escapes measurement: blocks that find
// the engine busy are measured later, in order. Also built with ThreadSanitizer.
#include "PluginProcessor.h"
#include "TestSignal.h"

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
    for (long frame = 0; frame < total; frame += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            double l = 0.0, r = 0.0;
            testProgramme(frame + i, rate, l, r);
            buffer.setSample(0, i, static_cast<Sample>(l));
            buffer.setSample(1, i, static_cast<Sample>(r));
        }
        processor.processBlock(buffer, midi);

        // Paced like a host's audio thread, only fifty times faster than real time, so the
        // reader finds the engine free between blocks as it would in a session.
        if (withReader)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    finished.store(true);
    if (reader.joinable())
        reader.join();

    // Audio kept back at the very end is measured with the next block; give both runs one.
    buffer.clear();
    processor.processBlock(buffer, midi);
    if (withReader)
    {
        EXPECT_GT(reads.load(), 100);
    }

    deferred = processor.framesDeferred();
    dropped = processor.framesDropped();
    return processor.readout();
}

void expectSame(const velmora::analyzer::Readout& a, const velmora::analyzer::Readout& b)
{
    EXPECT_EQ(a.integratedLufs, b.integratedLufs);
    EXPECT_EQ(a.shortTermLufs, b.shortTermLufs);
    EXPECT_EQ(a.truePeakMaxDbtp, b.truePeakMaxDbtp);
    EXPECT_EQ(a.truePeakShortDbtp, b.truePeakShortDbtp);
    EXPECT_EQ(a.samplePeakMaxDbfs, b.samplePeakMaxDbfs);
    EXPECT_EQ(a.clipCount, b.clipCount);
    EXPECT_EQ(a.crestDb, b.crestDb);
    EXPECT_EQ(a.tiltDb, b.tiltDb);
    for (size_t i = 0; i < a.bandShares.size(); ++i)
        EXPECT_EQ(a.bandShares[i], b.bandShares[i]) << "band " << i;
    EXPECT_EQ(a.monoLossDb, b.monoLossDb);
    EXPECT_EQ(a.spectrumValid, b.spectrumValid);
    EXPECT_EQ(a.integratedValid, b.integratedValid);
    EXPECT_EQ(a.signalPresent, b.signalPresent);
    EXPECT_EQ(a.subLevel, b.subLevel);
    EXPECT_EQ(a.stagingDb, b.stagingDb);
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
    expectSame(alone, contended);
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
