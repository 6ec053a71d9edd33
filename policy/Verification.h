#pragma once

#include "analyzer/Profile.h"
#include "analyzer/Readout.h"

namespace velmora::policy
{
// The verification of finished material that Result mode shows: loudness against the profile's
// target and true peak against its ceiling, with the AAC risk beside them.
struct Verification
{
    double loudnessLufs = 0.0;         // integrated loudness, or short-term while it is not valid
    double loudnessDifferenceDb = 0.0; // loudness minus the target
    double truePeakDbtp = 0.0;
    bool loudnessPasses = false; // within 0.5 LU of the target
    bool truePeakPasses = false; // at most 0.1 dB over the ceiling
    bool aacRisk = false;        // true peak over -1 dBTP

    bool passes() const noexcept { return loudnessPasses && truePeakPasses; }
};

Verification verify(const analyzer::Readout& readout, const analyzer::Profile& profile) noexcept;
} // namespace velmora::policy
