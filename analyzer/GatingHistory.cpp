#include "analyzer/GatingHistory.h"

#include "analyzer/Loudness.h"

#include <algorithm>
#include <cmath>

namespace velmora::analyzer
{
void GatingHistory::Sum::add(double x) noexcept
{
    const double t = value + x;

    // Once the sum overflows there is nothing left to compensate; inf - inf would turn it into NaN.
    if (std::isfinite(t))
        compensation += std::abs(value) >= std::abs(x) ? (value - t) + x : (x - t) + value;

    value = t;
}

// Monotonic in the level (every step rounds monotonically), so a block in a higher bin is never
// quieter than one in a lower bin: only the bin that holds a gate can hold blocks on both sides.
int GatingHistory::fineBinOf(double lufs) noexcept
{
    const double position = (lufs - absoluteGateLufs) * binsPerLu;

    if (!(position >= 0.0))
        return 0;
    if (position >= double(fineBins - 1))
        return fineBins - 1;
    return static_cast<int>(position);
}

void GatingHistory::prepare(std::size_t expectedBlocks)
{
    values.reserve(expectedBlocks);
    gated.reserve(expectedBlocks);

    fineSums.assign(fineBins, {});
    fineCounts.assign(fineBins, 0);
    fineHeads.assign(fineBins, -1);
    coarseSums.assign(coarseBins, {});
    coarseCounts.assign(coarseBins, 0);
    lowestUsedBin = fineBins; // all bins are fresh
    highestUsedBin = -1;

    clear();
}

void GatingHistory::clear() noexcept
{
    values.clear();
    gated.clear();
    passedSum = 0.0;
    passedCount = 0;

    // Loudness stays within a few tens of LU in practice; only the bins that were used need clearing.
    if (lowestUsedBin <= highestUsedBin && !fineHeads.empty())
    {
        const auto from = static_cast<std::ptrdiff_t>(lowestUsedBin);
        const auto to = static_cast<std::ptrdiff_t>(highestUsedBin) + 1;
        std::fill(fineSums.begin() + from, fineSums.begin() + to, Sum{});
        std::fill(fineCounts.begin() + from, fineCounts.begin() + to, 0);
        std::fill(fineHeads.begin() + from, fineHeads.begin() + to, -1);

        const auto coarseFrom = from / binsPerLu;
        const auto coarseTo = (to - 1) / binsPerLu + 1;
        std::fill(coarseSums.begin() + coarseFrom, coarseSums.begin() + coarseTo, Sum{});
        std::fill(coarseCounts.begin() + coarseFrom, coarseCounts.begin() + coarseTo, 0);
    }

    lowestUsedBin = fineBins;
    highestUsedBin = -1;
}

void GatingHistory::append(double meanSquare) noexcept
{
    values.push_back(meanSquare);

    const double lufs = lufsOf(meanSquare);
    if (!(lufs > absoluteGateLufs) || fineHeads.empty())
        return;

    passedSum += meanSquare;
    ++passedCount;

    const int bin = fineBinOf(lufs);
    const auto fine = static_cast<std::size_t>(bin);
    const auto coarse = static_cast<std::size_t>(bin / binsPerLu);

    gated.push_back({meanSquare, lufs, fineHeads[fine]});
    fineHeads[fine] = static_cast<std::int32_t>(gated.size() - 1);
    fineSums[fine].add(meanSquare);
    ++fineCounts[fine];
    coarseSums[coarse].add(meanSquare);
    ++coarseCounts[coarse];

    lowestUsedBin = std::min(lowestUsedBin, bin);
    highestUsedBin = std::max(highestUsedBin, bin);
}

bool GatingHistory::gatedLoudness(double& lufs) const noexcept
{
    if (passedCount == 0)
        return false;

    const double relativeGate = lufsOf(passedSum / double(passedCount)) - relativeGateLu;
    const int gateBin = fineBinOf(relativeGate);
    const int gateCoarse = gateBin / binsPerLu;

    Sum sum;
    std::int64_t count = 0;

    // Every block in a bin above the gate's bin is louder than the gate.
    for (auto c = static_cast<std::size_t>(gateCoarse + 1); c < coarseSums.size(); ++c)
    {
        sum.add(coarseSums[c].value);
        sum.add(coarseSums[c].compensation);
        count += coarseCounts[c];
    }

    const auto coarseEnd = static_cast<std::size_t>((gateCoarse + 1) * binsPerLu);
    for (auto f = static_cast<std::size_t>(gateBin + 1); f < coarseEnd; ++f)
    {
        sum.add(fineSums[f].value);
        sum.add(fineSums[f].compensation);
        count += fineCounts[f];
    }

    // The gate's own bin: each block is compared with the gate.
    for (auto i = fineHeads[static_cast<std::size_t>(gateBin)]; i >= 0;)
    {
        const auto& block = gated[static_cast<std::size_t>(i)];
        if (block.lufs > relativeGate)
        {
            sum.add(block.meanSquare);
            ++count;
        }
        i = block.nextInBin;
    }

    if (count == 0)
        return false;

    lufs = lufsOf(sum.total() / double(count));
    return true;
}
} // namespace velmora::analyzer
