#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::analyzer
{
// Forward complex FFT of a fixed power-of-two length, unscaled, on split real and imaginary arrays.
// The twiddle factors of each stage are the successive powers of exp(-2 pi i / L) obtained by
// repeated multiplication from one sine/cosine pair; they are stored once by prepare(), so the
// butterflies see exactly the values a running product would give, without the serial chain.
class RadixTwoFft
{
public:
    // Allocates the tables for `size` points (a power of two, at least 2).
    void prepare(int size);

    int size() const noexcept { return static_cast<int>(reversed.size()); }

    // Transforms the real sequence samples[n] * window[n] and adds the power re^2 + im^2 of bins
    // 0 ... size()/2 to sums[k] (positive infinity for a bin with an infinite part). The transform
    // is exactly the textbook in-place one: bit-reversal permutation, then stages of length 2, 4,
    // ..., size() with butterflies u + w v, u - w v; `real` and `imag` (size() each) are its work
    // area. Returns the sequence's energy, the sum of its squares added in eight interleaved partial
    // sums (far within 1e-9 relative of the sum in time order, all terms being squares); the
    // transform needs it anyway, to know that nothing can overflow.
    double accumulatePowers(const double* samples, const double* window, double* real, double* imag,
                            double* sums) noexcept;

private:
    static constexpr int blockSize = 1024; // 16 kB of split complex data: fits L1

    void stagePair(double* real, double* imag, int from, int to, int length) const noexcept;
    // Runs the stages from `length` on, on data whose shorter stages are done, except a last stage
    // of its own (not paired with the one before); returns its length, past size() if none is left.
    int stagesBeforeLast(double* real, double* imag, int length) const noexcept;
    // That last stage, if any, and the bin powers.
    void finish(double* real, double* imag, int length, double* sums) const noexcept;
    int reversedIndex(int n) const noexcept { return reversed[static_cast<std::size_t>(n)]; }

    std::vector<std::int32_t> reversed;
    std::vector<double> windowed;                 // the frame times the window, in natural order
    std::vector<double> twiddleReal, twiddleImag; // stage of length L at offset L/2 - 1
};
} // namespace velmora::analyzer
