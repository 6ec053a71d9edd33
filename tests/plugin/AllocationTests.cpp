// Once prepared, neither the audio path nor the reader allocates.
#include "PluginProcessor.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include "../common/CountingAllocator.h"

#include <cstdlib>
#include <functional>
#include <optional>

struct ProcessorProbe
{
    static juce::SpinLock& engineLock(VelmoraSondrelProcessor& p) { return p.coreLock; }
};

template <typename Sample> static void expectNoAllocation(juce::AudioProcessor::ProcessingPrecision precision)
{
    VelmoraSondrelProcessor processor;
    processor.setProcessingPrecision(precision);
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<Sample> buffer(2, 512);
    juce::MidiBuffer midi;

    velmora::test::AllocationCounter counter;
    // Two minutes: many blocks, spectrum frames and gating entries, with readouts in between, and
    // now and then a reader holding the engine for a while, so blocks are kept and caught up.
    std::optional<juce::SpinLock::ScopedLockType> reader;
    for (long frame = 0; frame < 48000L * 120; frame += 512)
    {
        const long block = frame / 512;
        if (block % 1000 == 500)
            reader.emplace(ProcessorProbe::engineLock(processor));
        else if (block % 1000 == 560)
            reader.reset();

        for (int i = 0; i < 512; ++i)
        {
            double l = 0.0, r = 0.0;
            testProgramme(frame + i, 48000.0, l, r);
            buffer.setSample(0, i, static_cast<Sample>(l));
            buffer.setSample(1, i, static_cast<Sample>(r));
        }
        processor.processBlock(buffer, midi);
        if (frame % (512 * 50) == 0 && !reader)
            (void)processor.readout();
    }
    const auto r = processor.readout();

    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_TRUE(r.integratedValid);
    EXPECT_GT(processor.framesDeferred(), 0);
    EXPECT_EQ(processor.framesDropped(), 0);
}

// The guard must see what JUCE's buffers use: malloc, calloc and realloc, not only operator new.
// Each is called through a volatile pointer, so the compiler cannot drop a pair of malloc and free.
TEST(Allocation, CounterSeesTheCAllocatorsAndJuceBuffers)
{
    void* (*volatile mallocCall)(std::size_t) = std::malloc;
    void* (*volatile callocCall)(std::size_t, std::size_t) = std::calloc;
    void* (*volatile reallocCall)(void*, std::size_t) = std::realloc;
    juce::AudioBuffer<float> buffer(2, 16);

    const struct
    {
        const char* what;
        std::function<void()> call;
    } cases[] = {{"malloc", [&] { std::free(mallocCall(64)); }},
                 {"calloc", [&] { std::free(callocCall(8, 8)); }},
                 {"realloc", [&] { std::free(reallocCall(nullptr, 64)); }},
                 {"AudioBuffer::setSize", [&] { buffer.setSize(2, 4096); }}}; // a resize on the audio path
    for (const auto& c : cases)
    {
        velmora::test::AllocationCounter counter;
        c.call();
        EXPECT_GE(counter.allocations(), 1) << c.what;
        EXPECT_GE(counter.bytes(), 64u) << c.what;
    }
}

TEST(Allocation, ProcessBlockAndReadoutAllocateNothingFloat)
{
    expectNoAllocation<float>(juce::AudioProcessor::singlePrecision);
}

TEST(Allocation, ProcessBlockAndReadoutAllocateNothingDouble)
{
    expectNoAllocation<double>(juce::AudioProcessor::doublePrecision);
}
