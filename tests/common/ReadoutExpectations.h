/*
 * Checks two analyzer readouts member by member with non-fatal gtest expectations, so one run
 * reports every field that differs instead of stopping at the first.
 */
#pragma once

#include "analyzer/Readout.h"

#include <gtest/gtest.h>

namespace velmora::test
{
// Every member of two readouts, compared exactly.
inline void expectSameReadout(const analyzer::Readout& a, const analyzer::Readout& b)
{
    // EXPECT_EQ applies ==, so a floating member that holds NaN in both readouts is still reported
    // as differing.
    EXPECT_EQ(a.integratedLufs, b.integratedLufs);
    EXPECT_EQ(a.shortTermLufs, b.shortTermLufs);
    EXPECT_EQ(a.truePeakMaxDbtp, b.truePeakMaxDbtp);
    EXPECT_EQ(a.truePeakShortDbtp, b.truePeakShortDbtp);
    EXPECT_EQ(a.samplePeakMaxDbfs, b.samplePeakMaxDbfs);
    EXPECT_EQ(a.clipCount, b.clipCount);
    EXPECT_EQ(a.nonFiniteFrames, b.nonFiniteFrames);
    EXPECT_EQ(a.crestDb, b.crestDb);
    EXPECT_EQ(a.tiltDb, b.tiltDb);
    // Compared as a whole, which needs == on its type; a failure prints both values.
    EXPECT_EQ(a.bandShares, b.bandShares);
    EXPECT_EQ(a.monoLossDb, b.monoLossDb);
    EXPECT_EQ(a.spectrumValid, b.spectrumValid);
    EXPECT_EQ(a.integratedValid, b.integratedValid);
    EXPECT_EQ(a.signalPresent, b.signalPresent);
    EXPECT_EQ(a.subLevel, b.subLevel);
    EXPECT_EQ(a.preClipped, b.preClipped);
    EXPECT_EQ(a.alreadyDense, b.alreadyDense);
    EXPECT_EQ(a.monoFragile, b.monoFragile);
    EXPECT_EQ(a.subShare, b.subShare);
    EXPECT_EQ(a.stagingDb, b.stagingDb);
    EXPECT_EQ(a.gainToTargetDb, b.gainToTargetDb);
    EXPECT_EQ(a.tiltDeltaDb, b.tiltDeltaDb);
    EXPECT_EQ(a.subTrimDb, b.subTrimDb);
    EXPECT_EQ(a.widthFactor, b.widthFactor);
    EXPECT_EQ(a.ceilingDbtp, b.ceilingDbtp);
}
} // namespace velmora::test
