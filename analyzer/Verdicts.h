#pragma once

#include "analyzer/Profile.h"
#include "analyzer/Readout.h"

namespace velmora::analyzer
{
// Fills the flags, verdicts and targets of a readout from its measured members and the profile.
// `blockMeasured` tells whether at least one 100 ms block exists; without one no signal is present
// however the short-term loudness reads. Kept apart from AnalyzerCore so the thresholds can be
// exercised with exact values.
void applyVerdicts(Readout& readout, const Profile& profile, bool blockMeasured) noexcept;
} // namespace velmora::analyzer
