#include "analyzer/Verdicts.h"

namespace velmora::analyzer
{
void applyVerdicts(Readout& r, const Profile& profile, bool blockMeasured) noexcept
{
    // Every threshold is strict: a value exactly on it falls to the milder case.
    r.signalPresent = blockMeasured && r.shortTermLufs > -70.0;
    r.subLevel = r.subShare > 0.4 ? 2 : (r.subShare > 0.15 ? 1 : 0);
    r.preClipped = r.truePeakMaxDbtp > 0.0;
    r.alreadyDense = r.signalPresent && r.crestDb < 9.0;
    r.monoFragile = r.signalPresent && r.monoLossDb > 2.0;

    const double loudness = r.integratedValid ? r.integratedLufs : r.shortTermLufs;
    r.stagingDb = profile.stagingLufs - loudness;
    r.gainToTargetDb = profile.targetLufs - loudness;

    // Only a shortfall of highs is corrected, and by no more than 6 dB.
    const double tiltDelta = profile.tiltTargetDb - r.tiltDb;
    r.tiltDeltaDb = tiltDelta > 6.0 ? 6.0 : (tiltDelta < 0.0 ? 0.0 : tiltDelta);

    if (r.subShare > 0.5)
        r.subTrimDb = -4.0;
    else if (r.subShare > 0.25)
        r.subTrimDb = -2.5;
    else if (r.subShare > 0.15)
        r.subTrimDb = -1.5;
    else
        r.subTrimDb = 0.0;

    r.widthFactor = r.monoLossDb > 4.0 ? 0.6 : (r.monoLossDb > 2.0 ? 0.75 : 1.0);
    r.ceilingDbtp = profile.ceilingDbtp;
}
} // namespace velmora::analyzer
