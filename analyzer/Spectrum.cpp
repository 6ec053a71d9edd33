#include "analyzer/AnalyzerCore.h"
#include "analyzer/SimdLanes.h"
#include "analyzer/VectorClones.h"

#include <cmath>
#include <limits>

namespace velmora::analyzer
{
namespace
{
// sums[k] += re[k]^2 + im[k]^2, and positive infinity for a bin with an infinite part (whose power
// would otherwise be NaN when the other part is NaN).
VELMORA_VECTOR_CLONES void addPowers(const double* re, const double* im, double* sums, int bins) noexcept
{
    int k = 0;
    for (; k + 4 <= bins; k += 4)
        storeLanes(sums + k, loadLanes(sums + k) + powerLanes(loadLanes(re + k), loadLanes(im + k)));
    for (; k < bins; ++k)
        sums[k] += std::isinf(re[k]) || std::isinf(im[k]) ? std::numeric_limits<double>::infinity()
                                                          : re[k] * re[k] + im[k] * im[k];
}
} // namespace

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
    const double energy = fft.transformWindowed(specBuffer.data(), window.data(), re, im);

    // A mean windowed square above 1e-8 (about -80 dB) counts as signal; quieter frames are still
    // summed but do not make the spectrum valid.
    if (windowedEnergyAbove(energy, 8.192e-5))
        ++specFrames;

    addPowers(re, im, specSum.data(), spectrumBins);
}
} // namespace velmora::analyzer
