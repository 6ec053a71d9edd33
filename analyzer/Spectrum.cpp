#include "analyzer/AnalyzerCore.h"

#include <cmath>
#include <limits>
#include <utility>

namespace velmora::analyzer
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Forward complex FFT of a power-of-two length, in place and unscaled. The twiddle factor advances
// by repeated multiplication, so each stage costs one sine/cosine pair and no table is needed.
void fftInPlace(std::complex<double>* x, int n) noexcept
{
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;

        if (i < j)
            std::swap(x[i], x[j]);
    }

    for (int length = 2; length <= n; length <<= 1)
    {
        const int half = length / 2;
        const double angle = -2.0 * pi / length;
        const double stepRe = std::cos(angle);
        const double stepIm = std::sin(angle);

        for (int g = 0; g < n; g += length)
        {
            double wRe = 1.0, wIm = 0.0;

            for (int j = 0; j < half; ++j)
            {
                const std::complex<double> u = x[g + j];
                const std::complex<double> v = x[g + j + half];
                const double tRe = wRe * v.real() - wIm * v.imag();
                const double tIm = wRe * v.imag() + wIm * v.real();

                x[g + j] = {u.real() + tRe, u.imag() + tIm};
                x[g + j + half] = {u.real() - tRe, u.imag() - tIm};

                const double nextRe = wRe * stepRe - wIm * stepIm;
                wIm = wRe * stepIm + wIm * stepRe;
                wRe = nextRe;
            }
        }
    }
}
} // namespace

void AnalyzerCore::accumulateSpectrum() noexcept
{
    double energy = 0.0;

    for (size_t n = 0; n < static_cast<size_t>(fftSize); ++n)
    {
        const double v = specBuffer[n] * window[n];
        fftBuffer[n] = {v, 0.0};
        energy += v * v;
    }

    // A mean windowed square above 1e-8 (about -80 dB) counts as signal; quieter frames are still
    // summed but do not make the spectrum valid.
    if (energy > 8.192e-5)
        ++specFrames;

    fftInPlace(fftBuffer.data(), fftSize);

    for (size_t k = 0; k < static_cast<size_t>(spectrumBins); ++k)
    {
        const double re = fftBuffer[k].real();
        const double im = fftBuffer[k].imag();
        specSum[k] +=
            std::isinf(re) || std::isinf(im) ? std::numeric_limits<double>::infinity() : re * re + im * im;
    }
}
} // namespace velmora::analyzer
