#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::analyzer
{
// The 400 ms gating blocks of a session and their two-stage gated loudness (absolute gate at
// -70 LUFS, relative gate 10 LU below the absolute-gated loudness), in memory and at a readout
// cost that do not grow with the session: a meter on a bus may run for days.
//
// Every block above the absolute gate is filed by its level into a fine bin (1/1024 LU) that keeps
// a count and a sum; 1/32 LU and 1 LU bins keep the same totals, so a readout adds up the bins
// above the relative gate in a bounded number of steps. The most recent hour of blocks is also
// kept one by one, each linked into its fine bin in arrival order. The absolute-gated sum that
// sets the relative gate is kept in arrival order, so the gate is bit for bit what a pass over
// the history gives.
//
// Only the bin holding the relative gate needs more than its totals. Its kept blocks are compared
// with the gate one by one. Its older blocks are known only by count and sum; they are counted in
// proportion to the part of the bin that lies above the gate. While a session is shorter than the
// kept hour the result is therefore exact up to the order of summation. Beyond that, the error
// comes only from older blocks within 1/1024 LU of the gate: the result always lies between the
// exact gated loudness with the gate moved to the lower and to the upper edge of its bin.
class GatingHistory
{
public:
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double relativeGateLu = 10.0;
    static constexpr int keptBlocks = 36000; // one hour of 100 ms steps
    static constexpr int binsPerLu = 1024;

    // Allocates everything the history will ever use and empties it.
    void prepare();
    // Empties the history without releasing memory, at the same small cost whatever it held: the
    // bins are not touched, they are only marked stale (see generation).
    void clear() noexcept;
    // Stores one gating block. Never allocates; does nothing before prepare() and with an energy
    // that is negative or not finite.
    void append(double meanSquare) noexcept;

    // Blocks appended since the last clear, including those no longer kept one by one.
    std::int64_t size() const noexcept { return appended; }
    bool empty() const noexcept { return appended == 0; }

    // The blocks kept one by one, oldest first: the last min(size(), keptBlocks).
    std::size_t keptCount() const noexcept { return static_cast<std::size_t>(count); }
    double keptMeanSquare(std::size_t index) const noexcept;

    // Writes the gated loudness and returns true, or returns false when no block passes both gates.
    bool gatedLoudness(double& lufs) const noexcept;

    // The blocks above the absolute gate by fine level bin, lowest bin first, bins in use only:
    // enough to gate several histories as one programme (the tracks of an album), in space that
    // grows with the range of levels rather than with the length. Allocates.
    struct BinTotal
    {
        int bin; // level from absoluteGateLufs + bin / binsPerLu up to the next bin
        std::int64_t count;
        double sum; // of the blocks' mean squares
    };
    std::vector<BinTotal> binTotals() const;

private:
    friend struct GatingHistoryProbe;

    static constexpr int coarseBins = 96; // -70 to +26 LUFS; louder blocks share the top bin
    static constexpr int midPerCoarse = 32;
    static constexpr int finePerMid = binsPerLu / midPerCoarse;
    static constexpr int midBins = coarseBins * midPerCoarse;
    static constexpr int fineBins = coarseBins * binsPerLu;

    // Neumaier's compensated sum: the wide bins gather millions of blocks over a long session.
    struct Sum
    {
        double value = 0.0;
        double compensation = 0.0;

        void add(double x) noexcept;
        double total() const noexcept { return value + compensation; }
    };

    // Every bin carries the generation it was last written in; one from an earlier generation is
    // empty, and is emptied for real on its first write.
    struct WideBin
    {
        Sum sum;
        std::int64_t count = 0;
        std::uint32_t generation = 0;
    };

    // All blocks ever filed here (a count of 2^32 would take 13 years at one level), plus the
    // first and last of the kept blocks in the bin, -1 when there are none.
    struct FineBin
    {
        double sum = 0.0;
        std::uint32_t count = 0;
        std::int32_t firstKept = -1, lastKept = -1;
        std::uint32_t generation = 0;
    };

    struct KeptBlock
    {
        double meanSquare;
        double lufs;
        std::int32_t nextInBin;
    };

    static int fineBinOf(double lufs) noexcept;
    void forget(std::int32_t slot) noexcept;

    // A bin for writing, emptied first when it is stale.
    template <typename Bin> Bin& current(std::vector<Bin>& bins, std::size_t index) noexcept;
    // A bin for reading: stale ones read as empty.
    template <typename Bin> const Bin& view(const std::vector<Bin>& bins, std::size_t index) const noexcept;

    std::vector<KeptBlock> kept; // a ring of keptBlocks slots
    std::int32_t oldest = 0, count = 0;
    std::int64_t appended = 0;

    std::vector<FineBin> fine;
    std::vector<WideBin> mid, coarse;
    // Bins written before the last clear() are stale. Never 0, the generation of unused bins.
    std::uint32_t generation = 1;

    double passedSum = 0.0; // absolute-gated blocks, summed in arrival order
    std::int64_t passedCount = 0;
};
} // namespace velmora::analyzer
