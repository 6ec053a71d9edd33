#include "analyzer/AnalyzerCore.h"

#include <cmath>
#include <limits>

namespace velmora::analyzer
{
// Whether the windowed frame's energy, summed in time order, exceeds the threshold. Summed in time
// order the energy is one long chain of dependent additions; eight interleaved partial sums are
// much faster and, all terms being squares, differ from it by far less than 1e-9 relative. Only a
// frame that close to the threshold is summed again in time order, so the decision is always the
// time-ordered one.
bool AnalyzerCore::windowedEnergyAbove(double threshold) const noexcept
{
    const double* samples = specBuffer.data();
    const double* w = window.data();
    constexpr int lanes = 8;
    double partial[lanes] = {};

    for (int n = 0; n < fftSize; n += lanes)
        for (int i = 0; i < lanes; ++i)
        {
            const double v = samples[n + i] * w[n + i];
            partial[i] += v * v;
        }

    double energy = 0.0;
    for (const double p : partial)
        energy += p;

    if (std::isfinite(energy) && std::abs(energy - threshold) > 1e-9 * threshold)
        return energy > threshold;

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
    // A mean windowed square above 1e-8 (about -80 dB) counts as signal; quieter frames are still
    // summed but do not make the spectrum valid.
    if (windowedEnergyAbove(8.192e-5))
        ++specFrames;

    double* re = fftReal.data();
    double* im = fftImag.data();
    fft.transformWindowed(specBuffer.data(), window.data(), re, im);

    for (size_t k = 0; k < static_cast<size_t>(spectrumBins); ++k)
        specSum[k] += std::isinf(re[k]) || std::isinf(im[k]) ? std::numeric_limits<double>::infinity()
                                                             : re[k] * re[k] + im[k] * im[k];
}
} // namespace velmora::analyzer
