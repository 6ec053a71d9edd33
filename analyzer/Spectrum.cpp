#include "analyzer/AnalyzerCore.h"

#include <cmath>
#include <limits>

namespace velmora::analyzer
{
// Whether the windowed frame's energy, summed in time order, exceeds the threshold. Summed in time
// order the energy is one long chain of dependent additions; the transform's interleaved partial
// sums are much faster and, all terms being squares, differ from it by far less than 1e-9 relative.
// Only a frame that close to the threshold is summed again in time order, so the decision is always
// the time-ordered one.
bool AnalyzerCore::windowedEnergyAbove(double energy, double threshold) const noexcept
{
    if (std::isfinite(energy) && std::abs(energy - threshold) > 1e-9 * threshold)
        return energy > threshold;

    const double* samples = specBuffer.data();
    const double* w = window.data();
    double ordered = 0.0;
    for (int n = 0; n < fftSize; ++n)
    {
        const double v = samples[n] * w[n];
        ordered += v * v;
    }
    return ordered > threshold;
}

void AnalyzerCore::accumulateSpectrum() noexcept
{
    double* re = fftReal.data();
    double* im = fftImag.data();
    const double energy = fft.accumulatePowers(specBuffer.data(), window.data(), re, im, specSum.data());

    // A mean windowed square above 1e-8 (about -80 dB) counts as signal; quieter frames are still
    // summed but do not make the spectrum valid.
    if (windowedEnergyAbove(energy, 8.192e-5))
        ++specFrames;
}
} // namespace velmora::analyzer
