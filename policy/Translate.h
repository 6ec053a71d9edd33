#pragma once

#include "analyzer/Profile.h"
#include "analyzer/Readout.h"
#include "policy/ChainSettings.h"

namespace velmora::policy
{
// Suggests chain settings for material with this readout, aiming at this profile. Reads only the
// readout's stagingDb, widthFactor, subLevel, subTrimDb and tiltDeltaDb, and the profile's name
// and targetLufs. Pure: equal inputs give equal results.
ChainSettings translate(const analyzer::Readout& readout, const analyzer::Profile& profile) noexcept;
} // namespace velmora::policy
