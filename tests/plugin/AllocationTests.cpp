// Once prepared, neither the audio path nor the reader allocates.
#include "PluginProcessor.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include "../common/CountingAllocator.h"

template <typename Sample> static void expectNoAllocation(juce::AudioProcessor::ProcessingPrecision precision)
{
    VelmoraSondrelProcessor processor;
    processor.setProcessingPrecision(precision);
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<Sample> buffer(2, 512);
    juce::MidiBuffer midi;

    velmora::test::AllocationCounter counter;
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

    EXPECT_EQ(counter.allocations(), 0);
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
