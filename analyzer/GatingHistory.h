#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::analyzer
{
// The mean squares of the 400 ms gating blocks, oldest first, and the two-stage gated loudness
// over all of them (absolute gate at -70 LUFS, relative gate 10 LU below the absolute-gated
// loudness) at a cost that does not grow with the number of blocks.
//
// Each block's level is computed once, on arrival, with lufsOf(); the gates compare exactly that
// value. Blocks above the absolute gate are filed into narrow level bins (1/128 LU) that keep a
// count and a compensated sum, grouped into 1 LU bins with the same totals. The absolute-gated sum
// is kept in arrival order, so the relative gate is bit for bit what a pass over the history gives.
// A readout then adds up the bins above the one holding the relative gate and compares only that
// bin's blocks one by one; which blocks pass is decided exactly as by two passes over the history,
// and only the order of summation differs.
class GatingHistory
{
public:
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double relativeGateLu = 10.0;

    // Allocates the bins and room for `expectedBlocks`, and empties the history.
    void prepare(std::size_t expectedBlocks);
    // Empties the history without releasing memory.
    void clear() noexcept;
    // Stores one gating block. Allocates only when more blocks arrive than prepare() made room for.
    void append(double meanSquare) noexcept;

    const std::vector<double>& meanSquares() const noexcept { return values; }
    std::size_t size() const noexcept { return values.size(); }
    bool empty() const noexcept { return values.empty(); }

    // Writes the gated loudness and returns true, or returns false when no block passes both gates.
    bool gatedLoudness(double& lufs) const noexcept;

private:
    static constexpr int binsPerLu = 128;
    static constexpr int coarseBins = 96; // -70 to +26 LUFS; louder blocks share the top bin
    static constexpr int fineBins = coarseBins * binsPerLu;

    // Neumaier's compensated sum: bins gather hundreds of thousands of blocks over a long session.
    struct Sum
    {
        double value = 0.0;
        double compensation = 0.0;

        void add(double x) noexcept;
        double total() const noexcept { return value + compensation; }
    };

    // A block above the absolute gate, linked to the previous arrival in the same fine bin.
    struct GatedBlock
    {
        double meanSquare;
        double lufs;
        std::int32_t nextInBin;
    };

    static int fineBinOf(double lufs) noexcept;

    std::vector<double> values;
    std::vector<GatedBlock> gated;

    std::vector<Sum> fineSums, coarseSums;
    std::vector<std::int64_t> fineCounts, coarseCounts;
    std::vector<std::int32_t> fineHeads; // newest block of each fine bin, -1 when empty
    int lowestUsedBin = fineBins, highestUsedBin = -1;

    double passedSum = 0.0; // absolute-gated blocks, summed in arrival order
    std::int64_t passedCount = 0;
};
} // namespace velmora::analyzer
