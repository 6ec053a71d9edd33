// Once prepared, neither the audio path nor the reader allocates: every operator new in this
// binary is counted while the counter is armed.
#include "PluginProcessor.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Only the thread under test counts: JUCE's own helper threads may allocate meanwhile.
thread_local bool armed = false;
std::atomic<long> allocations{0};

void* countedAlloc(std::size_t size)
{
    if (armed)
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return countedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return countedAlloc(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

template <typename Sample> static void expectNoAllocation(juce::AudioProcessor::ProcessingPrecision precision)
{
    VelmoraSondrelProcessor processor;
    processor.setProcessingPrecision(precision);
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<Sample> buffer(2, 512);
    juce::MidiBuffer midi;

    allocations = 0;
    armed = true;
    // Two minutes: many blocks, spectrum frames and gating entries, with readouts in between.
    for (long frame = 0; frame < 48000L * 120; frame += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            double l = 0.0, r = 0.0;
            testProgramme(frame + i, 48000.0, l, r);
            buffer.setSample(0, i, static_cast<Sample>(l));
            buffer.setSample(1, i, static_cast<Sample>(r));
        }
        processor.processBlock(buffer, midi);
        if (frame % (512 * 50) == 0)
            (void)processor.readout();
    }
    const auto r = processor.readout();
    armed = false;

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_TRUE(r.integratedValid);
}

TEST(Allocation, ProcessBlockAndReadoutAllocateNothingFloat)
{
    expectNoAllocation<float>(juce::AudioProcessor::singlePrecision);
}

TEST(Allocation, ProcessBlockAndReadoutAllocateNothingDouble)
{
    expectNoAllocation<double>(juce::AudioProcessor::doublePrecision);
}
