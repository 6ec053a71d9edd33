#include "analyzer/AnalyzerCore.h"

#include <cmath>

namespace velmora::analyzer
{
void AnalyzerCore::KLane::design(double sampleRate) noexcept
{
    // High shelf of about +4 dB above 1681.97 Hz (the numerator of K is pi times that frequency).
    {
        const double k = std::tan(5284.078578647624 / sampleRate);
        const double vh = 1.5848647011308556;
        const double vb = 1.2587209302325617;
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;

        shelf.b0 = (vh + vb * k / q + k * k) / a0;
        shelf.b1 = 2.0 * (k * k - vh) / a0;
        shelf.b2 = (vh - vb * k / q + k * k) / a0;
        shelf.a1 = 2.0 * (k * k - 1.0) / a0;
        shelf.a2 = (1.0 - k / q + k * k) / a0;
    }

    // High-pass at about 38.135 Hz. The numerator is normalised too, so the gain at half the
    // sample rate is exactly 1.
    {
        const double k = std::tan(119.8061151453059 / sampleRate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;

        highPass.b0 = 1.0 / a0;
        highPass.b1 = -2.0 / a0;
        highPass.b2 = 1.0 / a0;
        highPass.a1 = 2.0 * (k * k - 1.0) / a0;
        highPass.a2 = (1.0 - k / q + k * k) / a0;
    }

    clear();
}
} // namespace velmora::analyzer
