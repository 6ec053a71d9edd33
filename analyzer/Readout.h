#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

namespace velmora::analyzer
{
// One complete snapshot of the engine's measurements, verdicts and targets. The default values
// are the empty state (nothing measured yet), except the profile-dependent targets, which only
// AnalyzerCore::readout() fills in.
struct Readout
{
    // Measurements
    double integratedLufs = -100.0;
    double shortTermLufs = -100.0;
    double truePeakMaxDbtp = -600.0;
    double truePeakShortDbtp = -100.0;
    double samplePeakMaxDbfs = -600.0;
    int clipCount = 0;
    // Frames in which a channel was not a number, infinite or beyond +-1e6 (no converter produces
    // that; it is a damaged word, not audio). They are measured as silence on that channel.
    std::int64_t nonFiniteFrames = 0;
    double crestDb = 0.0;
    double tiltDb = 0.0;
    std::array<double, 6> bandShares{}; // 20-60, 60-150, 150-400, 400-2k, 2k-6k, 6k-16k Hz
    double monoLossDb = 0.0;

    // Validity
    bool spectrumValid = false;
    bool integratedValid = false;
    bool signalPresent = false;

    // Verdicts
    int subLevel = 0; // 0 none, 1 leaning, 2 heavy
    bool preClipped = false;
    bool alreadyDense = false;
    bool monoFragile = false;
    double subShare = 0.0;

    // Targets
    double stagingDb = 0.0;
    double gainToTargetDb = 0.0;
    double tiltDeltaDb = 0.0;
    double subTrimDb = 0.0;
    double widthFactor = 1.0;
    double ceilingDbtp = 0.0;
};

static_assert(std::is_trivially_copyable_v<Readout>);
static_assert(sizeof(int) == 4, "Readout's int members are meant to be 32-bit");
} // namespace velmora::analyzer
