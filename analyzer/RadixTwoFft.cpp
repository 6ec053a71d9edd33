#include "analyzer/RadixTwoFft.h"
#include "analyzer/VectorClones.h"

#include <algorithm>
#include <cmath>

namespace velmora::analyzer
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

void RadixTwoFft::prepare(int size)
{
    const auto n = static_cast<size_t>(size);
    reversed.assign(n, 0);
    for (int i = 1, j = 0; i < size; ++i)
    {
        int bit = size >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        reversed[static_cast<size_t>(i)] = j;
    }

    twiddleReal.assign(n, 0.0);
    twiddleImag.assign(n, 0.0);
    for (int length = 2; length <= size; length <<= 1)
    {
        const int half = length / 2;
        const double angle = -2.0 * pi / length;
        const double stepRe = std::cos(angle);
        const double stepIm = std::sin(angle);
        double wRe = 1.0, wIm = 0.0;

        for (int j = 0; j < half; ++j)
        {
            twiddleReal[static_cast<size_t>(half - 1 + j)] = wRe;
            twiddleImag[static_cast<size_t>(half - 1 + j)] = wIm;
            const double nextRe = wRe * stepRe - wIm * stepIm;
            wIm = wRe * stepIm + wIm * stepRe;
            wRe = nextRe;
        }
    }
}

namespace
{
// One radix-2 butterfly, exactly as the textbook transform computes it: t = w v, u + t, u - t.
inline void butterfly(double& uRe, double& uIm, double& vRe, double& vIm, double wRe, double wIm) noexcept
{
    const double tRe = wRe * vRe - wIm * vIm;
    const double tIm = wRe * vIm + wIm * vRe;
    const double aRe = uRe, aIm = uIm;
    uRe = aRe + tRe;
    uIm = aIm + tIm;
    vRe = aRe - tRe;
    vIm = aIm - tIm;
}

// The four rows of one group of a stage pair (see stagePair). They never overlap; saying so lets
// the compiler vectorise along j.
struct GroupRows
{
    double* __restrict aRe;
    double* __restrict aIm;
    double* __restrict bRe;
    double* __restrict bIm;
    double* __restrict cRe;
    double* __restrict cIm;
    double* __restrict dRe;
    double* __restrict dIm;
};

VELMORA_VECTOR_CLONES void butterflyGroup(GroupRows rows, const double* __restrict wRe1,
                                          const double* __restrict wIm1, const double* __restrict wRe2,
                                          const double* __restrict wIm2, const double* __restrict wRe3,
                                          const double* __restrict wIm3, int count) noexcept
{
    double* __restrict aRe = rows.aRe;
    double* __restrict aIm = rows.aIm;
    double* __restrict bRe = rows.bRe;
    double* __restrict bIm = rows.bIm;
    double* __restrict cRe = rows.cRe;
    double* __restrict cIm = rows.cIm;
    double* __restrict dRe = rows.dRe;
    double* __restrict dIm = rows.dIm;

    for (int j = 0; j < count; ++j)
    {
        double ar = aRe[j], ai = aIm[j], br = bRe[j], bi = bIm[j];
        double cr = cRe[j], ci = cIm[j], dr = dRe[j], di = dIm[j];

        butterfly(ar, ai, br, bi, wRe1[j], wIm1[j]);
        butterfly(cr, ci, dr, di, wRe1[j], wIm1[j]);
        butterfly(ar, ai, cr, ci, wRe2[j], wIm2[j]);
        butterfly(br, bi, dr, di, wRe3[j], wIm3[j]);

        aRe[j] = ar;
        aIm[j] = ai;
        bRe[j] = br;
        bIm[j] = bi;
        cRe[j] = cr;
        cIm[j] = ci;
        dRe[j] = dr;
        dIm[j] = di;
    }
}

// The two halves of one group of a single stage.
VELMORA_VECTOR_CLONES void butterflyRow(double* __restrict uRe, double* __restrict uIm,
                                        double* __restrict vRe, double* __restrict vIm,
                                        const double* __restrict wRe, const double* __restrict wIm,
                                        int count) noexcept
{
    for (int j = 0; j < count; ++j)
        butterfly(uRe[j], uIm[j], vRe[j], vIm[j], wRe[j], wIm[j]);
}
} // namespace

void RadixTwoFft::stagePair(double* real, double* imag, int from, int to, int length) const noexcept
{
    // Stages of length L and 2L in one sweep: each group of 2L elements holds, for j < L/2, the four
    // elements j, j + L/2, j + L and j + 3L/2. Stage L pairs (j, j + L/2) and (j + L, j + 3L/2),
    // stage 2L then pairs (j, j + L) and (j + L/2, j + 3L/2): the same operations on the same values
    // as two separate sweeps, with half the memory traffic.
    const int quarter = length / 2;
    const double* wRe1 = twiddleReal.data() + quarter - 1;
    const double* wIm1 = twiddleImag.data() + quarter - 1;
    const double* wRe2 = twiddleReal.data() + length - 1;
    const double* wIm2 = twiddleImag.data() + length - 1;

    for (int g = from; g < to; g += 2 * length)
    {
        double* aRe = real + g;
        double* aIm = imag + g;
        const GroupRows rows{aRe,          aIm,          aRe + quarter,          aIm + quarter,
                             aRe + length, aIm + length, aRe + length + quarter, aIm + length + quarter};
        butterflyGroup(rows, wRe1, wIm1, wRe2, wIm2, wRe2 + quarter, wIm2 + quarter, quarter);
    }
}

void RadixTwoFft::stage(double* real, double* imag, int length) const noexcept
{
    const int half = length / 2;
    const double* wRe = twiddleReal.data() + half - 1;
    const double* wIm = twiddleImag.data() + half - 1;

    for (int g = 0; g < size(); g += length)
        butterflyRow(real + g, imag + g, real + g + half, imag + g + half, wRe, wIm, half);
}

void RadixTwoFft::stagesFrom(double* real, double* imag, int length) const noexcept
{
    const int n = size();

    // The early stages work on small groups; running all of them on one cache-sized block before
    // moving to the next keeps the data in L1. Stage order per element is unchanged.
    if (2 * length <= blockSize)
    {
        const int block = std::min(n, blockSize);
        const int first = length;
        for (int from = 0; from < n; from += block)
            for (length = first; 2 * length <= block; length *= 4)
                stagePair(real, imag, from, from + block, length);
    }

    for (; 2 * length <= n; length *= 4)
        stagePair(real, imag, 0, n, length);

    if (length <= n)
        stage(real, imag, length);
}

void RadixTwoFft::transformWindowed(const double* samples, const double* window, double* real,
                                    double* imag) const noexcept
{
    const int n = size();

    // The two first stages work on groups of four neighbours in bit-reversed order; they are done
    // on the fly while gathering, with the stored twiddles, so they cost no pass of their own.
    if (n < 4)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto source = static_cast<std::size_t>(reversedIndex(i));
            real[i] = samples[source] * window[source];
            imag[i] = 0.0;
        }
        stagesFrom(real, imag, 2);
        return;
    }

    const double w2Re = twiddleReal[0], w2Im = twiddleImag[0];
    const double w4Re0 = twiddleReal[1], w4Im0 = twiddleImag[1];
    const double w4Re1 = twiddleReal[2], w4Im1 = twiddleImag[2];

    for (int i = 0; i < n; i += 4)
    {
        double re[4], im[4];
        for (int q = 0; q < 4; ++q)
        {
            const auto source = static_cast<std::size_t>(reversedIndex(i + q));
            re[q] = samples[source] * window[source];
            im[q] = 0.0;
        }

        butterfly(re[0], im[0], re[1], im[1], w2Re, w2Im);
        butterfly(re[2], im[2], re[3], im[3], w2Re, w2Im);
        butterfly(re[0], im[0], re[2], im[2], w4Re0, w4Im0);
        butterfly(re[1], im[1], re[3], im[3], w4Re1, w4Im1);

        for (int q = 0; q < 4; ++q)
        {
            real[i + q] = re[q];
            imag[i + q] = im[q];
        }
    }

    stagesFrom(real, imag, 8);
}
} // namespace velmora::analyzer
