// The processor's behaviour that a host cannot observe: reset requests, profile sync, the
// empty readout, bad blocks and bad state.
#include "PluginProcessor.h"
#include "TestSignal.h"

#include "../common/ReadoutExpectations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

struct ProcessorProbe
{
    static juce::SpinLock& engineLock(VelmoraSondrelProcessor& p) { return p.coreLock; }
    static auto& afterResetReleasedEngine(VelmoraSondrelProcessor& p) { return p.afterResetReleasedEngine; }
    static int keptFrames(VelmoraSondrelProcessor& p) { return p.deferredFloat.fill; }
};

namespace
{
constexpr double rate = 48000.0;

class Processor : public testing::Test
{
protected:
    void SetUp() override { processor.prepareToPlay(rate, 512); }

    // Feeds `seconds` of a stereo 1 kHz sine of the given amplitude in 512-frame blocks.
    void play(double amplitude, double seconds)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        const auto frames = static_cast<int>(seconds * rate);
        for (int done = 0; done < frames; done += 512)
        {
            for (int i = 0; i < 512; ++i)
            {
                const auto v = static_cast<float>(amplitude * std::sin(2.0 * juce::MathConstants<double>::pi *
                                                                       1000.0 * (phase + i) / rate));
                buffer.setSample(0, i, v);
                buffer.setSample(1, i, v);
            }
            phase += 512;
            processor.processBlock(buffer, midi);
        }
    }

    void pressReset()
    {
        auto* reset = processor.apvts.getParameter("reset");
        reset->setValueNotifyingHost(1.0f);
        reset->setValueNotifyingHost(0.0f);
    }

    VelmoraSondrelProcessor processor;
    long phase = 0;
};

double db(double amplitude)
{
    return 20.0 * std::log10(amplitude);
}
} // namespace

TEST_F(Processor, ResetRiseClearsTheEngineAtTheNextBlockOnly)
{
    play(0.5, 1.0);
    EXPECT_NEAR(processor.readout().samplePeakMaxDbfs, db(0.5), 0.01);

    pressReset();
    pressReset(); // a second request before the audio thread sees the first: still one reset
    EXPECT_NEAR(processor.readout().samplePeakMaxDbfs, db(0.5), 0.01) << "cleared before the next block";

    play(0.25, 0.2);
    const auto afterReset = processor.readout();
    EXPECT_NEAR(afterReset.samplePeakMaxDbfs, db(0.25), 0.01);

    play(0.125, 0.2); // measured on top of the previous blocks, not cleared again
    const auto later = processor.readout();
    EXPECT_NEAR(later.samplePeakMaxDbfs, db(0.25), 0.01);
    EXPECT_GT(later.shortTermLufs, -100.0);
}

TEST_F(Processor, ReelProfileChangesTargetsButNothingMeasured)
{
    play(0.3, 1.0);
    const auto studio = processor.readout();
    EXPECT_EQ(processor.activeProfile().ceilingDbtp, -1.5);

    processor.apvts.getParameter("profile")->setValueNotifyingHost(1.0f);
    const auto reel = processor.readout();
    EXPECT_STREQ(processor.activeProfile().name, "reel");

    const double loudness = studio.integratedValid ? studio.integratedLufs : studio.shortTermLufs;
    EXPECT_DOUBLE_EQ(reel.ceilingDbtp, -1.0);
    EXPECT_DOUBLE_EQ(studio.ceilingDbtp, -1.5);
    EXPECT_DOUBLE_EQ(reel.stagingDb, -14.0 - loudness);
    EXPECT_DOUBLE_EQ(reel.gainToTargetDb, -8.5 - loudness);
    EXPECT_DOUBLE_EQ(reel.stagingDb - studio.stagingDb, 2.0);
    EXPECT_DOUBLE_EQ(reel.gainToTargetDb - studio.gainToTargetDb, 1.0);
    ASSERT_TRUE(studio.spectrumValid);
    EXPECT_DOUBLE_EQ(reel.tiltDeltaDb, juce::jlimit(0.0, 6.0, -13.0 - studio.tiltDb));
    EXPECT_DOUBLE_EQ(studio.tiltDeltaDb, juce::jlimit(0.0, 6.0, -15.0 - studio.tiltDb));

    EXPECT_EQ(reel.integratedLufs, studio.integratedLufs);
    EXPECT_EQ(reel.shortTermLufs, studio.shortTermLufs);
    EXPECT_EQ(reel.truePeakMaxDbtp, studio.truePeakMaxDbtp);
    EXPECT_EQ(reel.samplePeakMaxDbfs, studio.samplePeakMaxDbfs);
    EXPECT_EQ(reel.crestDb, studio.crestDb);
    EXPECT_EQ(reel.tiltDb, studio.tiltDb);
    EXPECT_EQ(reel.clipCount, studio.clipCount);
}

TEST(ProcessorLifecycle, ReadoutBeforePrepareIsEmptyAgainstStudio)
{
    VelmoraSondrelProcessor processor;
    const auto r = processor.readout();
    EXPECT_EQ(r.integratedLufs, -100.0);
    EXPECT_EQ(r.shortTermLufs, -100.0);
    EXPECT_FALSE(r.signalPresent);
    EXPECT_DOUBLE_EQ(r.stagingDb, 84.0);
    EXPECT_DOUBLE_EQ(r.gainToTargetDb, 90.5);
    EXPECT_DOUBLE_EQ(r.ceilingDbtp, -1.5);
    EXPECT_EQ(processor.mode(), VelmoraSondrelProcessor::Mode::Source);
    EXPECT_EQ(processor.getProgramName(5), "Default");
}

TEST_F(Processor, AbsorbsBadBlocks)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty(2, 0);
    processor.processBlock(empty, midi);
    juce::AudioBuffer<double> noChannels(0, 64);
    processor.processBlock(noChannels, midi);

    juce::AudioBuffer<double> nasty(2, 512);
    for (int i = 0; i < 512; ++i)
    {
        nasty.setSample(0, i, i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : 0.25);
        nasty.setSample(1, i, i % 5 == 0 ? std::numeric_limits<double>::infinity() : -0.25);
    }
    for (int block = 0; block < 20; ++block)
        processor.processBlock(nasty, midi);

    const auto r = processor.readout();
    EXPECT_TRUE(std::isfinite(r.shortTermLufs));
    EXPECT_TRUE(std::isfinite(r.integratedLufs));
    EXPECT_NEAR(r.samplePeakMaxDbfs, db(0.25), 1e-9);
    EXPECT_EQ(r.clipCount, 0);
    juce::int64 damagedFrames = 0;
    for (int i = 0; i < 512; ++i)
        damagedFrames += i % 3 == 0 || i % 5 == 0 ? 1 : 0;
    EXPECT_EQ(r.nonFiniteFrames, 20 * damagedFrames);
    EXPECT_TRUE(std::isnan(nasty.getSample(0, 0))) << "the audio itself passes untouched";
    EXPECT_TRUE(std::isinf(nasty.getSample(1, 0)));
}

TEST_F(Processor, MonoToMonoCopiesNothingAndMonoToStereoDuplicates)
{
    juce::MidiBuffer midi;
    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses.add(juce::AudioChannelSet::mono());
    monoToStereo.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(processor.setBusesLayout(monoToStereo));

    juce::AudioBuffer<float> buffer(2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample(0, i, 0.01f * static_cast<float>(i));
        buffer.setSample(1, i, -1.0f);
    }
    processor.processBlock(buffer, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffer.getSample(1, i), buffer.getSample(0, i));

    juce::AudioProcessor::BusesLayout monoToMono;
    monoToMono.inputBuses.add(juce::AudioChannelSet::mono());
    monoToMono.outputBuses.add(juce::AudioChannelSet::mono());
    ASSERT_TRUE(processor.setBusesLayout(monoToMono));
    juce::AudioBuffer<float> single(1, 64);
    single.clear();
    single.setSample(0, 3, 0.5f);
    processor.processBlock(single, midi);
    EXPECT_EQ(single.getSample(0, 3), 0.5f);
}

TEST_F(Processor, StateRoundTripsAndForeignStateIsIgnored)
{
    auto& apvts = processor.apvts;
    apvts.getParameter("mode")->setValueNotifyingHost(1.0f);
    apvts.getParameter("profile")->setValueNotifyingHost(1.0f);

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("VelmoraAnalyzer"));
    EXPECT_EQ(xml->getNumChildElements(), 3);

    apvts.getParameter("mode")->setValueNotifyingHost(0.0f);
    apvts.getParameter("profile")->setValueNotifyingHost(0.0f);
    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(processor.mode(), VelmoraSondrelProcessor::Mode::Result);
    EXPECT_STREQ(processor.activeProfile().name, "reel");

    // Truncated, foreign-tagged and unrelated data all leave the parameters alone.
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("SomethingElse"), foreign);
    const char junk[] = "not a saved state at all";
    struct Case
    {
        const void* data;
        int size;
    };
    const Case cases[] = {{saved.getData(), static_cast<int>(saved.getSize()) / 2},
                          {foreign.getData(), static_cast<int>(foreign.getSize())},
                          {junk, static_cast<int>(sizeof(junk))},
                          {nullptr, 0}};
    for (const auto& c : cases)
    {
        processor.setStateInformation(c.data, c.size);
        EXPECT_EQ(processor.mode(), VelmoraSondrelProcessor::Mode::Result);
        EXPECT_STREQ(processor.activeProfile().name, "reel");
    }
}

TEST_F(Processor, BlocksThatFindTheEngineBusyAreMeasuredLaterInOrder)
{
    auto& lock = ProcessorProbe::engineLock(processor);
    {
        const juce::SpinLock::ScopedLockType reader(lock);
        play(0.5, 0.3); // kept back while the "reader" holds the engine
        EXPECT_EQ(processor.framesDeferred(), 14848);
    }
    EXPECT_EQ(processor.framesDropped(), 0);
    play(0.25, 0.1); // the next block measures what was kept, then itself
    const auto r = processor.readout();
    EXPECT_NEAR(r.samplePeakMaxDbfs, db(0.5), 0.01);
    EXPECT_GT(r.shortTermLufs, -100.0);
}

TEST_F(Processor, ResetRequestDropsWhatWasKeptBeforeItButNotAfter)
{
    auto& lock = ProcessorProbe::engineLock(processor);
    {
        const juce::SpinLock::ScopedLockType reader(lock);
        play(0.5, 0.2); // kept, then dropped by the reset request below
        pressReset();
        play(0.25, 0.2); // kept after the request: measured after the reset
    }
    play(0.125, 0.1);
    EXPECT_NEAR(processor.readout().samplePeakMaxDbfs, db(0.25), 0.01);
}

TEST_F(Processor, HostResetDiscardsWhatWasKeptBeforeIt)
{
    auto& lock = ProcessorProbe::engineLock(processor);
    {
        const juce::SpinLock::ScopedLockType reader(lock);
        play(0.5, 0.2);
    }
    processor.reset();
    play(0.125, 0.2);
    EXPECT_NEAR(processor.readout().samplePeakMaxDbfs, db(0.125), 0.01);
}

// The host's reset() clears the engine, releases it, and must already have asked for the kept
// audio to be dropped: a block that takes the engine in that very moment (the seam runs it there)
// would otherwise measure the 0.5 kept from before the reset into the fresh engine.
TEST_F(Processor, HostResetDropsKeptAudioBeforeReleasingTheEngine)
{
    auto& lock = ProcessorProbe::engineLock(processor);
    {
        const juce::SpinLock::ScopedLockType reader(lock);
        play(0.5, 0.2);
    }
    ProcessorProbe::afterResetReleasedEngine(processor) = [](VelmoraSondrelProcessor& p)
    {
        juce::AudioBuffer<float> block(2, 512);
        for (int i = 0; i < 512; ++i)
            block.setSample(0, i, i % 2 == 0 ? 0.125f : -0.125f);
        block.copyFrom(1, 0, block, 0, 0, 512);
        juce::MidiBuffer midi;
        p.processBlock(block, midi);
    };
    processor.reset();
    ProcessorProbe::afterResetReleasedEngine(processor) = nullptr;

    EXPECT_NEAR(processor.readout().samplePeakMaxDbfs, db(0.125), 1e-9);
    EXPECT_EQ(ProcessorProbe::keptFrames(processor), 0);
}

struct HoldCase
{
    int blockSize;
    int callbacksToCatchUp; // after the hold, until nothing kept is left
};

class KeptAudio : public testing::TestWithParam<HoldCase>
{
};

// A reader held the engine for a whole second. The callbacks after it measure the kept audio a
// bounded slice each (their own length plus 10 ms, or twice their length), with every new block
// queued behind it: nothing is lost, the order is kept, so the result is bit for bit that of an
// engine that measured the programme straight through.
TEST_P(KeptAudio, IsMeasuredInBoundedSlicesInOrder)
{
    const int n = GetParam().blockSize;
    VelmoraSondrelProcessor processor;
    processor.prepareToPlay(rate, n);
    velmora::analyzer::AnalyzerCore reference;
    reference.prepare(rate);

    juce::AudioBuffer<float> block(2, n);
    juce::MidiBuffer midi;
    long frame = 0;
    auto next = [&]
    {
        for (int i = 0; i < n; ++i, ++frame)
        {
            double l = 0.0, r = 0.0;
            testProgramme(frame, rate, l, r);
            block.setSample(0, i, static_cast<float>(l));
            block.setSample(1, i, static_cast<float>(r));
        }
        reference.process(block.getReadPointer(0), block.getReadPointer(1), n);
        processor.processBlock(block, midi);
    };

    for (int b = 0; b < 20; ++b)
        next();
    const int held = 48000 / n * n; // as much as the one second's buffer holds
    {
        const juce::SpinLock::ScopedLockType reader(ProcessorProbe::engineLock(processor));
        while (frame < 20L * n + held)
            next();
    }
    ASSERT_EQ(ProcessorProbe::keptFrames(processor), held);
    ASSERT_EQ(processor.framesDropped(), 0);

    const int slice = std::max(480, n); // beyond each callback's own length
    int callbacks = 0;
    for (int kept = held; kept > 0; ++callbacks)
    {
        next();
        kept = kept <= n + slice ? 0 : kept - slice; // the last slice takes the queued block too
        ASSERT_EQ(ProcessorProbe::keptFrames(processor), kept) << "after callback " << callbacks + 1;
    }
    EXPECT_EQ(callbacks, GetParam().callbacksToCatchUp);
    for (int b = 0; b < 20; ++b)
        next();

    EXPECT_EQ(processor.framesDropped(), 0);
    velmora::test::expectSameReadout(processor.readout(), reference.readout());
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, KeptAudio,
                         testing::Values(HoldCase{64, 100}, HoldCase{500, 95}, HoldCase{4096, 10}));

// An offline tool ends a file whose last 5 ms overshoot to +0.5 dBFS, while the end of it is
// still kept back (a reader held the engine): finishInput() measures the kept audio and the true
// peak up to the silence after the last sample, exactly as the engine does for the whole file.
TEST_F(Processor, FinishedInputHoldsEverySample)
{
    velmora::analyzer::AnalyzerCore reference;
    reference.prepare(rate);
    juce::AudioBuffer<float> block(2, 480);
    juce::MidiBuffer midi;
    auto& lock = ProcessorProbe::engineLock(processor);
    for (int b = 0; b < 200; ++b) // two seconds of 480-frame blocks, the last 20 kept back
    {
        const double amplitude = b == 199 ? std::pow(10.0, 0.5 / 20.0) : std::pow(10.0, -9.5 / 20.0);
        for (int i = 0; i < 480; ++i)
        {
            const auto v = static_cast<float>(
                amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * 997.0 * (480.0 * b + i) / rate));
            block.setSample(0, i, v);
            block.setSample(1, i, -v);
        }
        reference.process(block.getReadPointer(0), block.getReadPointer(1), 480);
        if (b >= 180)
        {
            const juce::SpinLock::ScopedLockType reader(lock);
            processor.processBlock(block, midi);
        }
        else
        {
            processor.processBlock(block, midi);
        }
    }
    ASSERT_GT(ProcessorProbe::keptFrames(processor), 0);

    processor.finishInput();
    reference.finish();
    EXPECT_EQ(ProcessorProbe::keptFrames(processor), 0);
    const auto r = processor.readout();
    EXPECT_GT(r.truePeakMaxDbtp, 0.5 - 0.05);
    EXPECT_GT(r.clipCount, 0);
    velmora::test::expectSameReadout(r, reference.readout());
}

// A host may reset on its audio thread while the window reads the engine: the call must return
// at once (with a waiting lock this very test would hang, the reader being this thread), and the
// reset still happens before the next measured audio, dropping what was kept before it.
TEST_F(Processor, HostResetNeverWaitsForAReader)
{
    play(0.9, 0.5);
    auto& lock = ProcessorProbe::engineLock(processor);
    {
        const juce::SpinLock::ScopedLockType reader(lock);
        play(0.5, 0.2);
        processor.reset();
        play(0.25, 0.2); // kept after the reset: measured after it
    }
    play(0.125, 0.1);
    EXPECT_NEAR(processor.readout().samplePeakMaxDbfs, db(0.25), 0.01);
    EXPECT_EQ(processor.framesDropped(), 0);
}

// Rates and block sizes no host should send: nothing undefined, no gigabyte buffers, and the
// processor still passes audio and measures it.
TEST(ProcessorLifecycle, PrepareAbsorbsNonsenseRatesAndBlockSizes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Bad rates measure as 48 kHz; absurdly high ones are taken at their word (no 100 ms block
    // ever closes), which must still pass audio and answer readouts.
    const struct
    {
        double sampleRate;
        int blockSize;
        bool measures;
    } cases[] = {{nan, 512, true},    {inf, 512, true},  {-48000.0, 512, true}, {0.0, 0, true},
                 {1e300, 512, false}, {2e9, 512, false}, {48000.0, -5, true},   {48000.0, 1 << 30, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.blockSize << " frames");
        VelmoraSondrelProcessor processor;
        processor.prepareToPlay(c.sampleRate, c.blockSize);

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block) // 10240 frames: two 100 ms blocks at 48 kHz
        {
            buffer.clear();
            for (int i = 0; i < 512; ++i)
                buffer.setSample(0, i, 0.5f);
            processor.processBlock(buffer, midi);
            ASSERT_EQ(buffer.getSample(0, 511), 0.5f);
            ASSERT_EQ(buffer.getSample(1, 511), 0.0f);
        }
        const auto r = processor.readout();
        if (c.measures)
            EXPECT_NEAR(r.samplePeakMaxDbfs, db(0.5), 0.01);
        else
            EXPECT_FALSE(r.integratedValid);
    }
}

TEST_F(Processor, OnlyAFullDeferralBufferDropsAudio)
{
    auto& lock = ProcessorProbe::engineLock(processor);
    {
        const juce::SpinLock::ScopedLockType reader(lock);
        play(0.5, 2.0); // twice what the buffer holds
    }
    const auto frames = static_cast<juce::int64>(std::ceil(2.0 * rate / 512.0)) * 512;
    EXPECT_EQ(processor.framesDeferred(), 48000);
    EXPECT_EQ(processor.framesDropped(), frames - 48000);
    play(0.1, 0.01);
    EXPECT_NEAR(processor.readout().samplePeakMaxDbfs, db(0.5), 0.01);
}
