#include "policy/Verification.h"

#include <cmath>

namespace velmora::policy
{
Verification verify(const analyzer::Readout& r, const analyzer::Profile& p) noexcept
{
    Verification v;
    v.loudnessLufs = r.integratedValid ? r.integratedLufs : r.shortTermLufs;
    v.loudnessDifferenceDb = v.loudnessLufs - p.targetLufs;
    v.truePeakDbtp = r.truePeakMaxDbtp;

    // Written so that a comparison with NaN fails the check instead of passing it.
    v.loudnessPasses = std::abs(v.loudnessDifferenceDb) <= 0.5;
    v.truePeakPasses = v.truePeakDbtp <= p.ceilingDbtp + 0.1;
    v.aacRisk = v.truePeakDbtp > -1.0;
    return v;
}
} // namespace velmora::policy
