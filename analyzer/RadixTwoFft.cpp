#include "analyzer/RadixTwoFft.h"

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
// One radix-2 butterfly, written out exactly as the plain transform computes it.
struct Butterfly
{
    static void apply(double& uRe, double& uIm, double& vRe, double& vIm, double wRe, double wIm) noexcept
    {
        const double tRe = wRe * vRe - wIm * vIm;
        const double tIm = wRe * vIm + wIm * vRe;
        const double aRe = uRe, aIm = uIm;
        uRe = aRe + tRe;
        uIm = aIm + tIm;
        vRe = aRe - tRe;
        vIm = aIm - tIm;
    }
};
} // namespace

namespace
{
// The four rows of one group of a stage pair (see stagePair) never overlap; saying so lets the
// compiler vectorise along j.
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

void butterflyGroup(GroupRows r, const double* __restrict wRe1, const double* __restrict wIm1,
                    const double* __restrict wRe2, const double* __restrict wIm2,
                    const double* __restrict wRe3, const double* __restrict wIm3, int count) noexcept
{
    double* __restrict aRe = r.aRe;
    double* __restrict aIm = r.aIm;
    double* __restrict bRe = r.bRe;
    double* __restrict bIm = r.bIm;
    double* __restrict cRe = r.cRe;
    double* __restrict cIm = r.cIm;
    double* __restrict dRe = r.dRe;
    double* __restrict dIm = r.dIm;

    for (int j = 0; j < count; ++j)
    {
        double ar = aRe[j], ai = aIm[j], br = bRe[j], bi = bIm[j];
        double cr = cRe[j], ci = cIm[j], dr = dRe[j], di = dIm[j];

        Butterfly::apply(ar, ai, br, bi, wRe1[j], wIm1[j]);
        Butterfly::apply(cr, ci, dr, di, wRe1[j], wIm1[j]);
        Butterfly::apply(ar, ai, cr, ci, wRe2[j], wIm2[j]);
        Butterfly::apply(br, bi, dr, di, wRe3[j], wIm3[j]);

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
        for (int j = 0; j < half; ++j)
            Butterfly::apply(real[g + j], imag[g + j], real[g + j + half], imag[g + j + half], wRe[j],
                             wIm[j]);
}

void RadixTwoFft::transformReordered(double* real, double* imag) const noexcept
{
    const int n = size();

    // The early stages work on small groups; running all of them on one cache-sized block before
    // moving to the next keeps the data in L1. Stage order per element is unchanged.
    const int block = std::min(n, blockSize);
    int length = 2;
    for (int from = 0; from < n; from += block)
        for (length = 2; 2 * length <= block; length *= 4)
            stagePair(real, imag, from, from + block, length);

    for (; 2 * length <= n; length *= 4)
        stagePair(real, imag, 0, n, length);

    if (length <= n)
        stage(real, imag, length);
}
} // namespace velmora::analyzer
