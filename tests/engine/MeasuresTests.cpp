// Switching off the true peak or the spectrum saves their work and changes nothing else: every
// figure that a selection includes reads bit for bit as with everything measured.
#include "EngineTestSupport.h"

#include <random>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::Readout;
using namespace velmora::test;

namespace
{
// 20 s of stereo material with clipped frames, a crest and unequal channels.
std::pair<std::vector<float>, std::vector<float>> material()
{
    // The fixed seed makes the noise the same on every run, so the bit-for-bit comparisons below
    // can be repeated.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.1f);
    const auto tone = sine(997.0, 1.2, 48000.0, 20 * 48000);
    std::vector<float> left(tone.size()), right(tone.size());
    for (size_t i = 0; i < tone.size(); ++i)
    {
        // For the first 240000 frames (5 s) the tone is scaled to 0.1. After that it plays at 1.2,
        // which clips and gives the material a crest. Noise only on the right makes the channels
        // unequal, so mono loss is not zero.
        left[i] = static_cast<float>(tone[i]) * (i < 48000 * 5 ? 0.1f : 1.0f) + noise(random);
        right[i] = 0.5f * noise(random);
    }
    return {left, right};
}

Readout measure(AnalyzerCore::Measures measures, int bufferSize)
{
    // The static local builds the 960000-frame signal once. Every call of measure() then reads the
    // very same samples.
    static const auto signal = material();
    AnalyzerCore core;
    core.prepare(48000.0);
    core.setMeasures(measures);
    // Buffer sizes differ by case, so equal results also show that how the input is cut up changes
    // nothing. 960000 frames split into 1875 buffers of 512 or 960 buffers of 1000. With 37 the
    // split leaves a last buffer of 35.
    for (size_t start = 0; start < signal.first.size(); start += size_t(bufferSize))
    {
        // Clamps the final chunk to the frames that are left, so the pointers never run past the
        // end of the signal.
        const int n = static_cast<int>(std::min(size_t(bufferSize), signal.first.size() - start));
        core.process(signal.first.data() + start, signal.second.data() + start, n);
    }
    return core.readout();
}
} // namespace

TEST(Measures, SelectionsReadTheSameForWhatTheyInclude)
{
    // Reference run with everything on. The assertions make sure the material really yields a
    // spectrum, clips and an inter-sample peak above the sample peak. Without that, the equalities
    // below could pass with nothing to compare.
    const auto all = measure({true, true}, 512);
    ASSERT_TRUE(all.spectrumValid);
    ASSERT_GT(all.clipCount, 0);
    ASSERT_GT(all.truePeakMaxDbtp, all.samplePeakMaxDbfs);

    struct Case
    {
        AnalyzerCore::Measures measures;
        int bufferSize;
    };
    for (const Case c : {Case{{false, false}, 512}, Case{{true, false}, 1000}, Case{{false, true}, 37}})
    {
        const auto r = measure(c.measures, c.bufferSize);
        SCOPED_TRACE(testing::Message()
                     << "true peak " << c.measures.truePeak << ", spectrum " << c.measures.spectrum);
        EXPECT_EQ(r.integratedLufs, all.integratedLufs);
        EXPECT_EQ(r.shortTermLufs, all.shortTermLufs);
        EXPECT_EQ(r.samplePeakMaxDbfs, all.samplePeakMaxDbfs);
        EXPECT_EQ(r.clipCount, all.clipCount);
        EXPECT_EQ(r.crestDb, all.crestDb);
        EXPECT_EQ(r.monoLossDb, all.monoLossDb);
        if (c.measures.truePeak)
            EXPECT_EQ(r.truePeakMaxDbtp, all.truePeakMaxDbtp);
        else // nothing interpolated: the samples are the only points known
            EXPECT_EQ(r.truePeakMaxDbtp, all.samplePeakMaxDbfs);
        // The spectrum figures are compared only when they were asked for. When it is off,
        // spectrumValid must read false.
        EXPECT_EQ(r.spectrumValid, c.measures.spectrum);
        if (c.measures.spectrum)
        {
            EXPECT_EQ(r.tiltDb, all.tiltDb);
            EXPECT_EQ(r.bandShares, all.bandShares);
        }
    }
}

TEST(Measures, ChangingTheSelectionStartsAfresh)
{
    AnalyzerCore core;
    core.prepare(48000.0);
    feedBoth(core, sine(1000.0, 0.5, 48000.0, 48000));
    // Changing the selection clears what the 1 s of sine built up, so the readout reports no
    // signal. The new selection is kept.
    core.setMeasures({false, false});
    EXPECT_FALSE(core.readout().signalPresent);
    EXPECT_FALSE(core.measures().truePeak);
    EXPECT_FALSE(core.measures().spectrum);
}
