#include "analyzer/RadixTwoFft.h"
#include "analyzer/SimdLanes.h"
#include "analyzer/Trigonometry.h"
#include "analyzer/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::analyzer
{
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

    windowed.assign(n, 0.0);
    twiddleReal.assign(n, 0.0);
    twiddleImag.assign(n, 0.0);
    for (int length = 2; length <= size; length <<= 1)
    {
        const int half = length / 2;
        const double stepRe = cosOfTurns(1, length);
        const double stepIm = sinOfTurns(-1, length);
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
template <typename Value>
VELMORA_INLINE_IN_CLONES void butterfly(Value& uRe, Value& uIm, Value& vRe, Value& vIm, const Value& wRe,
                                        const Value& wIm) noexcept
{
    const Value tRe = wRe * vRe - wIm * vIm;
    const Value tIm = wRe * vIm + wIm * vRe;
    const Value aRe = uRe, aIm = uIm;
    uRe = aRe + tRe;
    uIm = aIm + tIm;
    vRe = aRe - tRe;
    vIm = aIm - tIm;
}

// Stages of length L and 2L in one sweep over the groups of 2L elements in [from, to): each group
// holds, for j < L/2, the four elements j, j + L/2, j + L and j + 3L/2. Stage L pairs (j, j + L/2)
// and (j + L, j + 3L/2), stage 2L then pairs (j, j + L) and (j + L/2, j + 3L/2): the same
// operations on the same values as two separate sweeps, with half the memory traffic. Four
// neighbouring j share one vector (L/2 is a multiple of 4).
void stagePairLanes(double* real, double* imag, int from, int to, int length, const double* twiddleReal,
                    const double* twiddleImag) noexcept
{
    runVectorised(
        [&]() VELMORA_LOOP_BODY
        {
            const int quarter = length / 2;
            const double* wRe1 = twiddleReal + quarter - 1;
            const double* wIm1 = twiddleImag + quarter - 1;
            const double* wRe2 = twiddleReal + length - 1;
            const double* wIm2 = twiddleImag + length - 1;
            const double* wRe3 = wRe2 + quarter;
            const double* wIm3 = wIm2 + quarter;

            for (int g = from; g < to; g += 2 * length)
            {
                double* aRe = real + g;
                double* aIm = imag + g;
                double* bRe = aRe + quarter;
                double* bIm = aIm + quarter;
                double* cRe = aRe + length;
                double* cIm = aIm + length;
                double* dRe = cRe + quarter;
                double* dIm = cIm + quarter;

                for (int j = 0; j < quarter; j += 4)
                {
                    Lanes ar, ai, br, bi, cr, ci, dr, di, w1r, w1i, w2r, w2i, w3r, w3i;
                    loadLanes(ar, aRe + j);
                    loadLanes(ai, aIm + j);
                    loadLanes(br, bRe + j);
                    loadLanes(bi, bIm + j);
                    loadLanes(cr, cRe + j);
                    loadLanes(ci, cIm + j);
                    loadLanes(dr, dRe + j);
                    loadLanes(di, dIm + j);
                    loadLanes(w1r, wRe1 + j);
                    loadLanes(w1i, wIm1 + j);
                    loadLanes(w2r, wRe2 + j);
                    loadLanes(w2i, wIm2 + j);
                    loadLanes(w3r, wRe3 + j);
                    loadLanes(w3i, wIm3 + j);

                    butterfly(ar, ai, br, bi, w1r, w1i);
                    butterfly(cr, ci, dr, di, w1r, w1i);
                    butterfly(ar, ai, cr, ci, w2r, w2i);
                    butterfly(br, bi, dr, di, w3r, w3i);

                    storeLanes(aRe + j, ar);
                    storeLanes(aIm + j, ai);
                    storeLanes(bRe + j, br);
                    storeLanes(bIm + j, bi);
                    storeLanes(cRe + j, cr);
                    storeLanes(cIm + j, ci);
                    storeLanes(dRe + j, dr);
                    storeLanes(dIm + j, di);
                }
            }
        });
}

// sums[k] += re^2 + im^2 of bin k, positive infinity for a bin with an infinite part.
VELMORA_INLINE_IN_CLONES double binPower(double re, double im) noexcept
{
    return std::isinf(re) || std::isinf(im) ? std::numeric_limits<double>::infinity() : re * re + im * im;
}

void addPowers(const double* re, const double* im, double* sums, int bins) noexcept
{
    runVectorised(
        [&]() VELMORA_LOOP_BODY
        {
            int k = 0;
            for (; k + 4 <= bins; k += 4)
            {
                Lanes sum, binRe, binIm;
                loadLanes(sum, sums + k);
                loadLanes(binRe, re + k);
                loadLanes(binIm, im + k);
                addPowerLanes(sum, binRe, binIm);
                storeLanes(sums + k, sum);
            }
            for (; k < bins; ++k)
                sums[k] += binPower(re[k], im[k]);
        });
}

// The last stage (one group of length n), adding the powers of bins 0 ... n/2 to sums[] instead of
// storing the transform: bin j < n/2 is u + w v of butterfly j, bin n/2 is u - w v of butterfly 0.
void lastStagePowers(const double* real, const double* imag, int n, const double* wRe, const double* wIm,
                     double* sums) noexcept
{
    runVectorised(
        [&]() VELMORA_LOOP_BODY
        {
            const int half = n / 2;
            int j = 0;
            for (; j + 4 <= half; j += 4)
            {
                Lanes uRe, uIm, vRe, vIm, twiddleRe, twiddleIm, sum;
                loadLanes(uRe, real + j);
                loadLanes(uIm, imag + j);
                loadLanes(vRe, real + half + j);
                loadLanes(vIm, imag + half + j);
                loadLanes(twiddleRe, wRe + j);
                loadLanes(twiddleIm, wIm + j);
                butterfly(uRe, uIm, vRe, vIm, twiddleRe, twiddleIm);
                loadLanes(sum, sums + j);
                addPowerLanes(sum, uRe, uIm);
                storeLanes(sums + j, sum);
            }
            for (; j < half; ++j)
            {
                double uRe = real[j], uIm = imag[j], vRe = real[half + j], vIm = imag[half + j];
                butterfly(uRe, uIm, vRe, vIm, wRe[j], wIm[j]);
                sums[j] += binPower(uRe, uIm);
            }

            double uRe = real[0], uIm = imag[0], vRe = real[half], vIm = imag[half];
            butterfly(uRe, uIm, vRe, vIm, wRe[0], wIm[0]);
            sums[half] += binPower(vRe, vIm);
        });
}
} // namespace

void RadixTwoFft::stagePair(double* real, double* imag, int from, int to, int length) const noexcept
{
    if (length >= 8)
    {
        stagePairLanes(real, imag, from, to, length, twiddleReal.data(), twiddleImag.data());
        return;
    }

    const int quarter = length / 2;
    const double* wRe1 = twiddleReal.data() + quarter - 1;
    const double* wIm1 = twiddleImag.data() + quarter - 1;
    const double* wRe2 = twiddleReal.data() + length - 1;
    const double* wIm2 = twiddleImag.data() + length - 1;

    for (int g = from; g < to; g += 2 * length)
        for (int j = 0; j < quarter; ++j)
        {
            double* a = real + g + j;
            double* b = imag + g + j;
            butterfly(a[0], b[0], a[quarter], b[quarter], wRe1[j], wIm1[j]);
            butterfly(a[length], b[length], a[length + quarter], b[length + quarter], wRe1[j], wIm1[j]);
            butterfly(a[0], b[0], a[length], b[length], wRe2[j], wIm2[j]);
            butterfly(a[quarter], b[quarter], a[length + quarter], b[length + quarter], wRe2[quarter + j],
                      wIm2[quarter + j]);
        }
}

void RadixTwoFft::finish(double* real, double* imag, int length, double* sums) const noexcept
{
    const int n = size();
    if (length == n)
        lastStagePowers(real, imag, n, twiddleReal.data() + n / 2 - 1, twiddleImag.data() + n / 2 - 1, sums);
    else
        addPowers(real, imag, sums, n / 2 + 1);
}

int RadixTwoFft::stagesBeforeLast(double* real, double* imag, int length) const noexcept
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

    return length;
}

double RadixTwoFft::accumulatePowers(const double* samples, const double* window, double* real, double* imag,
                                     double* sums) noexcept
{
    const int n = size();

    // The windowed frame in natural order, and its energy in eight interleaved partial sums: the
    // gather below then reads one array at scattered places instead of two.
    double* v = windowed.data();
    constexpr int lanes = 8;
    double partial[lanes] = {};
    int m = 0;
    for (; m + lanes <= n; m += lanes)
        for (int k = 0; k < lanes; ++k)
        {
            v[m + k] = samples[m + k] * window[m + k];
            partial[k] += v[m + k] * v[m + k];
        }
    for (; m < n; ++m)
    {
        v[m] = samples[m] * window[m];
        partial[0] += v[m] * v[m];
    }
    double energy = 0.0;
    for (const double p : partial)
        energy += p;

    // The two first stages work on groups of four neighbours in bit-reversed order; they are done
    // on the fly while gathering, so they cost no pass of their own.
    if (n < 4)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto source = static_cast<std::size_t>(reversedIndex(i));
            real[i] = samples[source] * window[source];
            imag[i] = 0.0;
        }
        finish(real, imag, stagesBeforeLast(real, imag, 2), sums);
        return energy;
    }

    const double w2Re = twiddleReal[0], w2Im = twiddleImag[0];
    const double w4Re0 = twiddleReal[1], w4Im0 = twiddleImag[1];
    const double w4Re1 = twiddleReal[2], w4Im1 = twiddleImag[2];

    // The group starting at i holds the samples r, r + n/2, r + n/4 and r + 3n/4 (r the reversal of
    // i), all real. Their first butterflies use the twiddle 1 (w2 and the first w4), and a product
    // with an imaginary part of 0 is an exact 0, so leaving those products out gives the very same
    // values (a zero's sign aside, which no later sum or square can tell). That holds while nothing
    // overflows, which a finite energy guarantees (every windowed sample is below 1e155); otherwise
    // the butterflies are done in full, zeros included, as the textbook transform does them.
    const bool inRange = energy <= std::numeric_limits<double>::max();
    const int half = n / 2, quarter = n / 4;

    for (int i = 0; inRange && i < n; i += 4)
    {
        const auto a = static_cast<std::size_t>(reversedIndex(i));
        const auto b = a + static_cast<std::size_t>(half), c = a + static_cast<std::size_t>(quarter),
                   d = b + static_cast<std::size_t>(quarter);
        const double va = v[a], vb = v[b], vc = v[c], vd = v[d];

        const double sumAB = va + vb, differenceAB = va - vb, sumCD = vc + vd, differenceCD = vc - vd;
        const double tRe = w4Re1 * differenceCD, tIm = w4Im1 * differenceCD;

        real[i] = sumAB + sumCD;
        imag[i] = 0.0;
        real[i + 1] = differenceAB + tRe;
        imag[i + 1] = tIm;
        real[i + 2] = sumAB - sumCD;
        imag[i + 2] = 0.0;
        real[i + 3] = differenceAB - tRe;
        imag[i + 3] = -tIm;
    }

    for (int i = 0; !inRange && i < n; i += 4)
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

    finish(real, imag, stagesBeforeLast(real, imag, 8), sums);
    return energy;
}
} // namespace velmora::analyzer
