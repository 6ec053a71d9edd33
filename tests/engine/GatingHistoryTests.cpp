#include "EngineTestSupport.h"

#include "../common/CountingAllocator.h"

#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <random>

using velmora::analyzer::AnalyzerCore;
using velmora::analyzer::AnalyzerCoreProbe;
using velmora::analyzer::GatingHistory;

namespace
{
double lufs(double meanSquare)
{
    return -0.691 + 10.0 * std::log10(meanSquare + 1e-30);
}

struct Gated
{
    bool valid = false;
    double lufs = -100.0;
};

// Two-stage gating as defined: two plain passes over the whole history. A block whose energy is not
// finite is no measurement; it is left out rather than allowed to disable the gate for good.
double relativeGate(const std::vector<double>& history)
{
    double sum = 0.0;
    long count = 0;
    for (const double z : history)
        if (std::isfinite(z) && lufs(z) > -70.0)
        {
            sum += z;
            ++count;
        }
    return count > 0 ? lufs(sum / double(count)) - 10.0 : std::numeric_limits<double>::quiet_NaN();
}

Gated twoPass(const std::vector<double>& history)
{
    const double gate = relativeGate(history);
    if (std::isnan(gate))
        return {};

    double sum = 0.0;
    long count = 0;
    for (const double z : history)
    {
        const double level = lufs(z);
        if (std::isfinite(z) && level > -70.0 && level > gate)
        {
            sum += z;
            ++count;
        }
    }
    return count > 0 ? Gated{true, lufs(sum / double(count))} : Gated{};
}

// Exact comparison is the point where these are used.
bool sameValue(double a, double b)
{
    return std::equal_to<>()(a, b);
}

// The two neighbouring mean squares whose computed loudness straddles `level`: the largest one
// reading at most `level` and the next one up, reading above it.
std::pair<double, double> straddle(double level)
{
    double z = std::pow(10.0, (level + 0.691) / 10.0);
    while (lufs(z) > level)
        z = std::nextafter(z, 0.0);
    double next = std::nextafter(z, 1e300);
    while (!(lufs(next) > level))
    {
        z = next;
        next = std::nextafter(z, 1e300);
    }
    return {z, next};
}

// A mean square whose computed loudness is exactly `level`, found among the neighbours of the
// analytic value.
double meanSquareAt(double level)
{
    const double z = straddle(level).first;
    EXPECT_TRUE(sameValue(lufs(z), level)) << "no mean square reads exactly " << level;
    return z;
}

double meanSquareFor(double level)
{
    return std::pow(10.0, (level + 0.691) / 10.0);
}

// Programme-like levels: a slowly moving loudness with block-to-block spread and quiet passages.
std::vector<double> programme(size_t blocks, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> spread(0.0, 4.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::vector<double> history(blocks);
    for (size_t b = 0; b < blocks; ++b)
    {
        double level = -16.0 + 6.0 * std::sin(double(b) * 3e-4) + spread(random);
        if (chance(random) < 0.08)
            level -= 35.0;
        history[b] = meanSquareFor(level);
    }
    return history;
}

std::vector<double> uniformLevels(size_t blocks, double lowest, double highest, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> level(lowest, highest);
    std::vector<double> history(blocks);
    for (auto& z : history)
        z = meanSquareFor(level(random));
    return history;
}

// Loud blocks plus 60 blocks whose loudness equals the relative gate exactly and 60 whose loudness
// is the next one up. The gate depends on every block above -70, so the construction is repeated
// until it is consistent with the gate it produces; when no mean square reads exactly the gate,
// one loud block is nudged by one ulp to move the gate.
std::vector<double> blocksAtTheRelativeGate()
{
    auto loud = uniformLevels(400, -24.0, -8.0, 11);
    std::vector<double> history = loud;

    for (size_t round = 0; round < 1000; ++round)
    {
        const double gate = relativeGate(history);
        const auto [atOrBelow, above] = straddle(gate);

        history = loud;
        for (size_t i = 0; i < 60; ++i)
            history.insert(history.begin() + std::ptrdiff_t(5 * i), {atOrBelow, above});

        if (sameValue(relativeGate(history), gate))
        {
            if (sameValue(lufs(atOrBelow), gate))
                return history;
            loud[round % loud.size()] = std::nextafter(loud[round % loud.size()], 1.0);
            history = loud;
        }
    }

    ADD_FAILURE() << "no history with blocks exactly at its relative gate";
    return history;
}

// Quiet material whose relative gate falls below -70: then the absolute gate decides alone, and
// blocks exactly at -70 (excluded) and a hair above it (included) both matter.
std::vector<double> blocksAtTheAbsoluteGate()
{
    std::vector<double> history;
    for (int i = 0; i < 50; ++i)
    {
        history.push_back(meanSquareAt(-70.0));
        history.push_back(meanSquareAt(std::nextafter(-70.0, 0.0)));
        history.push_back(meanSquareFor(-66.0));
        history.push_back(meanSquareFor(-71.0));
    }
    EXPECT_LT(relativeGate(history), -70.0);
    EXPECT_TRUE(sameValue(lufs(history[0]), -70.0));
    return history;
}

struct HistoryCase
{
    const char* name;
    std::function<std::vector<double>()> make;
};

std::ostream& operator<<(std::ostream& os, const HistoryCase& c)
{
    return os << c.name;
}

// Exact up to the order of summation while every block is still kept one by one; beyond that the
// older blocks in the gate's own fine bin are shared out, which realistic material never notices.
double toleranceFor(size_t blocks)
{
    return blocks <= size_t(GatingHistory::keptBlocks) ? 1e-9 : 1e-3;
}

class GatedLoudness : public ::testing::TestWithParam<HistoryCase>
{
};
} // namespace

// The engine's binned evaluation against the two passes of the definition.
TEST_P(GatedLoudness, MatchesTheTwoPassDefinition)
{
    const auto history = GetParam().make();
    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(48000.0);
    AnalyzerCoreProbe probe{*core};
    for (const double z : history)
        probe.appendHistory(z);

    const auto expected = twoPass(history);
    const auto r = core->readout();
    ASSERT_EQ(r.integratedValid, expected.valid);
    EXPECT_NEAR(r.integratedLufs, expected.lufs, toleranceFor(history.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Histories, GatedLoudness,
    ::testing::Values(HistoryCase{"OneBlock", [] { return std::vector<double>{meanSquareFor(-20.0)}; }},
                      HistoryCase{"OneBlockExactlyAtMinus70",
                                  [] { return std::vector<double>{meanSquareAt(-70.0)}; }},
                      HistoryCase{"OneBlockJustAboveMinus70", []
                                  { return std::vector<double>{meanSquareAt(std::nextafter(-70.0, 0.0))}; }},
                      HistoryCase{"AllAtOrBelowTheAbsoluteGate",
                                  []
                                  {
                                      auto h = uniformLevels(3000, -140.0, -70.0, 3);
                                      h.insert(h.end(), 200, meanSquareAt(-70.0));
                                      h.insert(h.end(), 100, 0.0);
                                      return h;
                                  }},
                      HistoryCase{"BlocksAtTheAbsoluteGate", blocksAtTheAbsoluteGate},
                      HistoryCase{"BlocksAtTheRelativeGate", blocksAtTheRelativeGate},
                      HistoryCase{"WideRandomLevels", [] { return uniformLevels(20000, -110.0, 20.0, 5); }},
                      HistoryCase{"NarrowRandomLevels", [] { return uniformLevels(20000, -24.0, -22.0, 6); }},
                      HistoryCase{"Programme", [] { return programme(50000, 7); }},
                      HistoryCase{"LouderThanTheTopBin", [] { return uniformLevels(5000, 30.0, 60.0, 8); }},
                      HistoryCase{"NotANumberAndZeroBlocksAreGatedOut",
                                  []
                                  {
                                      auto h = programme(3000, 9);
                                      for (size_t i = 0; i < h.size(); i += 17)
                                          h[i] = i % 2 == 0 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
                                      return h;
                                  }},
                      HistoryCase{"AnInfiniteBlockIsLeftOut",
                                  []
                                  {
                                      auto h = programme(1000, 10);
                                      h[500] = std::numeric_limits<double>::infinity();
                                      return h;
                                  }},
                      HistoryCase{"TwentyFourHours", [] { return programme(864000, 12); }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Blocks exactly at the gate must fail the strict comparison while their upper neighbours, a few
// 1e-15 LU louder, pass: counting either group the other way moves the result far beyond the
// tolerance, so the table case above really tests the boundary.
TEST(GatedLoudness, BlocksAtTheRelativeGateDecideTheResult)
{
    const auto history = blocksAtTheRelativeGate();
    const double gate = relativeGate(history);
    EXPECT_EQ(
        std::count_if(history.begin(), history.end(), [gate](double z) { return sameValue(lufs(z), gate); }),
        60);
    EXPECT_EQ(std::count_if(history.begin(), history.end(),
                            [gate](double z) { return lufs(z) > gate && lufs(z) < gate + 1e-13; }),
              60);

    for (const bool inclusive : {true, false})
    {
        double sum = 0.0;
        long count = 0;
        for (const double z : history)
            if (inclusive ? lufs(z) >= gate : lufs(z) > gate + 1e-13)
            {
                sum += z;
                ++count;
            }
        EXPECT_GT(std::abs(lufs(sum / double(count)) - twoPass(history).lufs), 1e-6) << inclusive;
    }
}

// Every prefix of a history that keeps the gate among densely packed blocks, so that the bin
// holding the gate is always well populated and changes as blocks arrive.
TEST(GatedLoudness, MatchesAfterEveryAppend)
{
    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(48000.0);
    AnalyzerCoreProbe probe{*core};

    std::mt19937 random(21);
    std::uniform_real_distribution<double> loud(-12.0, -10.0);
    std::uniform_real_distribution<double> nearGate(-24.3, -23.3);
    std::vector<double> history;

    for (int i = 0; i < 1500; ++i)
    {
        history.push_back(meanSquareFor(i % 2 == 0 ? loud(random) : nearGate(random)));
        probe.appendHistory(history.back());

        const auto expected = twoPass(history);
        const auto r = core->readout();
        ASSERT_EQ(r.integratedValid, expected.valid) << "after " << history.size() << " blocks";
        ASSERT_NEAR(r.integratedLufs, expected.lufs, 1e-9) << "after " << history.size() << " blocks";
    }
}

TEST(GatedLoudness, ResetAndPrepareStartAFreshHistory)
{
    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(48000.0);
    AnalyzerCoreProbe probe{*core};

    for (const double z : programme(40000, 31)) // more than the reserved hour
        probe.appendHistory(z);
    core->reset();
    EXPECT_FALSE(core->readout().integratedValid);

    const auto second = uniformLevels(5000, -30.0, -5.0, 32);
    for (const double z : second)
        probe.appendHistory(z);
    EXPECT_NEAR(core->readout().integratedLufs, twoPass(second).lufs, 1e-9);

    core->prepare(44100.0);
    EXPECT_FALSE(core->readout().integratedValid);
    probe.appendHistory(meanSquareFor(-18.0));
    EXPECT_NEAR(core->readout().integratedLufs, lufs(meanSquareFor(-18.0)), 1e-9);
}

namespace velmora::analyzer
{
struct GatingHistoryProbe
{
    static std::uint32_t& generation(GatingHistory& h) { return h.generation; }
};
} // namespace velmora::analyzer

// A clear leaves the bins as they are and starts a new generation; each bin forgets its totals on
// its first use after. When the generation counter wraps, bins last written 2^32 - 1 clears ago would
// look current again, so that one clear empties them all for real.
TEST(GatedLoudness, ClearsForgetEveryBinAlsoWhenTheGenerationWraps)
{
    using velmora::analyzer::GatingHistoryProbe;
    GatingHistory history;
    history.prepare();
    const auto wide = uniformLevels(3000, -69.0, 25.0, 41);
    const auto narrow = uniformLevels(2000, -30.0, -20.0, 42);

    for (const bool wraps : {false, true})
    {
        GatingHistoryProbe::generation(history) = 1;
        for (const double z : wide)
            history.append(z);
        if (wraps)
            GatingHistoryProbe::generation(history) = std::numeric_limits<std::uint32_t>::max();
        history.clear();

        double lufs = 0.0;
        EXPECT_FALSE(history.gatedLoudness(lufs));
        for (const double z : narrow)
            history.append(z);
        ASSERT_TRUE(history.gatedLoudness(lufs));
        EXPECT_NEAR(lufs, twoPass(narrow).lufs, 1e-9) << (wraps ? "after the wrap" : "after a clear");
    }
}

// Gating blocks appended by the sample path itself, from programme-like audio.
TEST(GatedLoudness, MeasuredAudioMatchesTheTwoPassDefinition)
{
    auto core = std::make_unique<AnalyzerCore>();
    core->prepare(48000.0);

    std::mt19937 random(41);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<float> left(48000 * 40), right(left.size());
    for (size_t n = 0; n < left.size(); ++n)
    {
        const double envelope = 0.3 * (1.0 + std::sin(double(n) * 2e-5)) * (n / 96000 % 5 == 0 ? 0.01 : 1.0);
        left[n] = float(envelope * noise(random));
        right[n] = float(envelope * noise(random));
    }
    velmora::test::feed(*core, left, right, 441);

    const auto& history = AnalyzerCoreProbe{*core}.history();
    ASSERT_GT(history.size(), 390u);
    const auto expected = twoPass(history);
    ASSERT_TRUE(expected.valid);
    EXPECT_NEAR(core->readout().integratedLufs, expected.lufs, 1e-9);
}

// A meter left running on a bus: more than a day of programme blocks. Once prepared, neither the
// appends nor the readouts allocate, so memory is what prepare() took, whatever the session length;
// the gated loudness stays within 0.001 LU of the two passes over the whole day.
TEST(GatedLoudness, ADayAndMoreAllocatesNothingAndStaysAccurate)
{
    auto core = std::make_unique<AnalyzerCore>();
    std::size_t preparedBytes = 0;
    {
        velmora::test::AllocationCounter counter;
        core->prepare(48000.0);
        preparedBytes = counter.bytes();
    }
    EXPECT_LT(preparedBytes, std::size_t(5) << 20);

    AnalyzerCoreProbe probe{*core};
    const auto history = programme(25 * 36000, 61); // 25 hours of 100 ms steps
    constexpr size_t checkpoint = 5 * 36000;        // every five hours
    std::vector<double> readings(history.size() / checkpoint);
    long allocations = 0;
    {
        velmora::test::AllocationCounter counter;
        for (size_t b = 0; b < history.size(); ++b)
        {
            probe.appendHistory(history[b]);
            if (b % 600 == 0) // a readout a minute, as an open window would do far more often
                (void)core->readout();
            if ((b + 1) % checkpoint == 0)
                readings[b / checkpoint] = core->readout().integratedLufs;
        }
        allocations = counter.allocations();
    }
    EXPECT_EQ(allocations, 0);

    double worst = 0.0;
    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto expected =
            twoPass({history.begin(), history.begin() + std::ptrdiff_t((i + 1) * checkpoint)});
        worst = std::max(worst, std::abs(readings[i] - expected.lufs));
    }
    std::cout << "25 hours: worst deviation " << worst << " LU, memory " << preparedBytes << " bytes\n";
    EXPECT_EQ(probe.historySize(), std::int64_t(history.size()));
    EXPECT_EQ(probe.history().size(), size_t(GatingHistory::keptBlocks));
    EXPECT_DOUBLE_EQ(probe.history().back(), history.back());
    EXPECT_LT(worst, 1e-3);
}

namespace
{
// The fine bin a level is filed into: 1/1024 LU steps from the absolute gate up.
long fineBin(double level)
{
    return long(std::floor((level + 70.0) * GatingHistory::binsPerLu));
}

// Gated loudness of the blocks above -70 whose fine bin is at least `lowestBin`.
double loudnessFromBin(const std::vector<double>& history, long lowestBin)
{
    double sum = 0.0;
    long count = 0;
    for (const double z : history)
        if (lufs(z) > -70.0 && fineBin(lufs(z)) >= lowestBin)
        {
            sum += z;
            ++count;
        }
    return lufs(sum / double(count));
}
} // namespace

// The worst case of the sharing-out: hours of blocks crowded into the fine bin that holds the
// relative gate, half of them on each side of it. Whatever the crowding, the result lies between
// the exact gated loudness with the gate moved to the lower and to the upper edge of its bin.
TEST(GatedLoudness, CrowdedGateStaysWithinItsBinBounds)
{
    for (const double spread : {0.0, 2e-4, 5e-3})
    {
        // Loud blocks at -10 LUFS and quiet ones tuned to land on the gate they produce.
        double quiet = -23.0;
        for (int i = 0; i < 60; ++i)
            quiet = 10.0 * std::log10(0.5 * (0.1 + std::pow(10.0, quiet / 10.0))) - 10.0;

        std::mt19937 random(71);
        std::uniform_real_distribution<double> jitter(-spread, spread);
        std::vector<double> history;
        for (int b = 0; b < 3 * GatingHistory::keptBlocks; ++b)
            history.push_back(meanSquareFor(b % 2 == 0 ? -10.0 - 0.691 : quiet - 0.691 + jitter(random)));

        auto core = std::make_unique<AnalyzerCore>();
        core->prepare(48000.0);
        AnalyzerCoreProbe probe{*core};
        for (const double z : history)
            probe.appendHistory(z);

        const long gateBin = fineBin(relativeGate(history));
        const double lowest = loudnessFromBin(history, gateBin);
        const double highest = loudnessFromBin(history, gateBin + 1);
        const double result = core->readout().integratedLufs;
        const double exact = twoPass(history).lufs;

        SCOPED_TRACE(spread);
        std::cout << "crowded gate, spread " << spread << " LU: error " << result - exact
                  << " LU, bin bounds " << lowest - exact << " .. " << highest - exact << " LU\n";
        EXPECT_GE(result, lowest - 1e-9);
        EXPECT_LE(result, highest + 1e-9);
        EXPECT_NEAR(result, exact, highest - lowest + 1e-9);
        // The crowding is real: a third or more of all blocks sit in that one bin.
        if (spread < 1e-3)
        {
            EXPECT_GT(highest - lowest, 1.0);
        }
    }
}

// Bin totals stand for the whole history, including blocks older than the kept hour: each block
// above the absolute gate is in the bin of its level, counted once with its mean square.
TEST(GatedLoudness, BinTotalsHoldEveryBlockAboveTheAbsoluteGate)
{
    GatingHistory history;
    history.prepare();
    auto blocks = programme(40000, 41);
    blocks.push_back(meanSquareFor(-75.0)); // below the absolute gate: in no bin
    for (const double z : blocks)
        history.append(z);

    std::map<int, std::pair<std::int64_t, double>> expected;
    for (const double z : blocks)
        if (lufs(z) > -70.0)
        {
            auto& bin = expected[static_cast<int>((lufs(z) + 70.0) * GatingHistory::binsPerLu)];
            bin.first += 1;
            bin.second += z;
        }

    const auto totals = history.binTotals();
    ASSERT_EQ(totals.size(), expected.size());
    auto want = expected.begin();
    for (const auto& t : totals)
    {
        EXPECT_EQ(t.bin, want->first);
        EXPECT_EQ(t.count, want->second.first);
        EXPECT_NEAR(t.sum, want->second.second, 1e-12 * want->second.second);
        ++want;
    }
}

// Two signals measured apart give, from their edge blocks, the gating blocks that span the join
// when they play back to back: a loud one and a quiet one, so a block formed from the wrong
// 100 ms blocks would be off by far more than the filters' carry-over across the join.
TEST(GatedLoudness, EdgeBlocksFormTheBlocksAcrossAJoin)
{
    std::mt19937 random(51);
    std::normal_distribution<double> noise(0.0, 1.0);
    const auto signal = [&](size_t frames, double level)
    {
        std::vector<float> x(frames);
        for (auto& v : x)
            v = float(level * noise(random));
        return x;
    };
    const auto a = signal(48000 + 4800 * 2, 0.3); // 12 blocks of 100 ms
    const auto b = signal(4800 * 9, 0.05);
    std::vector<float> ab(a);
    ab.insert(ab.end(), b.begin(), b.end());

    const auto measure = [](const std::vector<float>& x)
    {
        auto core = std::make_unique<AnalyzerCore>();
        core->prepare(48000.0);
        velmora::test::feed(*core, x, x, 512);
        return core;
    };
    const auto first = measure(a), second = measure(b), both = measure(ab);
    const auto ea = first->edgeBlocks(), eb = second->edgeBlocks();
    ASSERT_EQ(ea.count, 12);
    ASSERT_EQ(eb.count, 9);

    const auto joined = AnalyzerCoreProbe{*both}.history();
    const auto alone = AnalyzerCoreProbe{*first}.history();
    ASSERT_EQ(joined.size(), alone.size() + 3 + AnalyzerCoreProbe{*second}.history().size());
    const double window[6] = {ea.last[0], ea.last[1], ea.last[2], eb.first[0], eb.first[1], eb.first[2]};
    for (size_t k = 0; k < 3; ++k)
    {
        const double straddling = 0.25 * (window[k] + window[k + 1] + window[k + 2] + window[k + 3]);
        EXPECT_NEAR(straddling, joined[alone.size() + k], 0.01 * joined[alone.size() + k]) << "block " << k;
    }
}
