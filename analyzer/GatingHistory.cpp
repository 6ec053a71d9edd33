#include "analyzer/GatingHistory.h"

#include "analyzer/Loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

void GatingHistory::prepare()
{
    kept.assign(keptBlocks, KeptBlock{0.0, 0.0, -1});
    fine.assign(fineBins, {});
    mid.assign(midBins, {});
    coarse.assign(coarseBins, {});
    generation = 1; // every bin is at generation 0: stale

    clear();
}

// A host may reset on the audio thread, after a day of wide-ranging levels: emptying the bins
// in use could take 2 MB of writes there. A new generation empties them all at once instead.
void GatingHistory::clear() noexcept
{
    oldest = count = 0;
    appended = 0;
    passedSum = 0.0;
    passedCount = 0;

    // After 2^32 - 1 clears the generation would come round to bins written long ago; only then,
    // once, are they all emptied for real.
    if (++generation == 0)
    {
        std::fill(fine.begin(), fine.end(), FineBin{});
        std::fill(mid.begin(), mid.end(), WideBin{});
        std::fill(coarse.begin(), coarse.end(), WideBin{});
        generation = 1;
    }
}

template <typename Bin> Bin& GatingHistory::current(std::vector<Bin>& bins, std::size_t index) noexcept
{
    auto& bin = bins[index];
    if (bin.generation != generation)
    {
        bin = Bin{};
        bin.generation = generation;
    }
    return bin;
}

template <typename Bin>
const Bin& GatingHistory::view(const std::vector<Bin>& bins, std::size_t index) const noexcept
{
    static const Bin empty{};
    const auto& bin = bins[index];
    return bin.generation == generation ? bin : empty;
}

double GatingHistory::keptMeanSquare(std::size_t index) const noexcept
{
    return kept[(static_cast<std::size_t>(oldest) + index) % keptBlocks].meanSquare;
}

// The oldest kept block leaves the ring; its bin keeps its count and sum.
void GatingHistory::forget(std::int32_t slot) noexcept
{
    const auto& block = kept[static_cast<std::size_t>(slot)];
    if (!(block.lufs > absoluteGateLufs))
        return;

    // Bins link their kept blocks oldest first, so the oldest of all is the first of its bin.
    auto& bin = current(fine, static_cast<std::size_t>(fineBinOf(block.lufs)));
    bin.firstKept = block.nextInBin;
    if (bin.firstKept < 0)
        bin.lastKept = -1;
}

void GatingHistory::append(double meanSquare) noexcept
{
    // A block energy that is not a finite, non-negative number would poison the absolute-gated
    // sum, and with it every later gate: it is left out.
    if (kept.empty() || !(meanSquare >= 0.0 && meanSquare <= std::numeric_limits<double>::max()))
        return;

    if (count == keptBlocks)
    {
        forget(oldest);
        oldest = (oldest + 1) % keptBlocks;
        --count;
    }

    const auto slot = static_cast<std::int32_t>((oldest + count) % keptBlocks);
    const double lufs = lufsOf(meanSquare);
    kept[static_cast<std::size_t>(slot)] = {meanSquare, lufs, -1};
    ++count;
    ++appended;

    if (!(lufs > absoluteGateLufs))
        return;

    passedSum += meanSquare;
    ++passedCount;

    const int index = fineBinOf(lufs);
    auto& bin = current(fine, static_cast<std::size_t>(index));
    bin.sum += meanSquare;
    ++bin.count;
    if (bin.lastKept >= 0)
        kept[static_cast<std::size_t>(bin.lastKept)].nextInBin = slot;
    else
        bin.firstKept = slot;
    bin.lastKept = slot;

    for (auto* wide : {&current(mid, static_cast<std::size_t>(index / finePerMid)),
                       &current(coarse, static_cast<std::size_t>(index / binsPerLu))})
    {
        wide->sum.add(meanSquare);
        ++wide->count;
    }
}

std::vector<GatingHistory::BinTotal> GatingHistory::binTotals() const
{
    std::vector<BinTotal> totals;
    // Empty stretches of level are skipped a mid bin at a time.
    for (int m = 0; m < midBins; ++m)
    {
        if (view(mid, static_cast<std::size_t>(m)).count == 0)
            continue;
        for (int b = m * finePerMid; b < (m + 1) * finePerMid; ++b)
            if (const auto& bin = view(fine, static_cast<std::size_t>(b)); bin.count > 0)
                totals.push_back({b, bin.count, bin.sum});
    }
    return totals;
}

bool GatingHistory::gatedLoudness(double& lufs) const noexcept
{
    if (passedCount == 0)
        return false;

    const double relativeGate = lufsOf(passedSum / double(passedCount)) - relativeGateLu;
    const int gateBin = fineBinOf(relativeGate);
    const int gateMid = gateBin / finePerMid;
    const int gateCoarse = gateBin / binsPerLu;

    Sum sum;
    double blocks = 0.0; // fractional once older blocks of the gate's bin are shared out

    // Every block in a bin above the gate's bin is louder than the gate.
    auto addWide = [&](const WideBin& bin)
    {
        sum.add(bin.sum.value);
        sum.add(bin.sum.compensation);
        blocks += double(bin.count);
    };
    for (auto c = static_cast<std::size_t>(gateCoarse + 1); c < coarse.size(); ++c)
        addWide(view(coarse, c));
    for (auto m = static_cast<std::size_t>(gateMid + 1);
         m < static_cast<std::size_t>((gateCoarse + 1) * midPerCoarse); ++m)
        addWide(view(mid, m));
    for (auto f = static_cast<std::size_t>(gateBin + 1);
         f < static_cast<std::size_t>((gateMid + 1) * finePerMid); ++f)
    {
        const auto& bin = view(fine, f);
        sum.add(bin.sum);
        blocks += double(bin.count);
    }

    // The gate's own bin: each kept block is compared with the gate. Summed in arrival order, as
    // the bin's total was, so that with no older blocks the difference below is exactly zero.
    const auto& bin = view(fine, static_cast<std::size_t>(gateBin));
    double keptSum = 0.0;
    std::uint32_t keptInBin = 0;
    for (auto i = bin.firstKept; i >= 0;)
    {
        const auto& block = kept[static_cast<std::size_t>(i)];
        keptSum += block.meanSquare;
        ++keptInBin;
        if (block.lufs > relativeGate)
        {
            sum.add(block.meanSquare);
            blocks += 1.0;
        }
        i = block.nextInBin;
    }

    // Older blocks of that bin: the share of the bin that lies above the gate.
    if (const auto older = bin.count - keptInBin; older > 0)
    {
        const double upperEdge = absoluteGateLufs + double(gateBin + 1) / binsPerLu;
        const double share = std::clamp((upperEdge - relativeGate) * binsPerLu, 0.0, 1.0);
        sum.add(share * (bin.sum - keptSum));
        blocks += share * double(older);
    }

    if (!(blocks > 0.0))
        return false;

    lufs = lufsOf(sum.total() / blocks);
    return true;
}
} // namespace velmora::analyzer
