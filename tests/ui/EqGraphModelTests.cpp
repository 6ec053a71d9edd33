/*
 * Checks the EqGraphEditor's model without mouse input. It covers the mapping between pixels and
 * frequency or gain, inverting a monotonic value mapping, reading band state through the spec's
 * IDs and conversion functions, and hit-testing nodes. It also covers selection, edits wrapped in
 * gestures, the summed response and frequency text. The EqModel fixture sizes a four-band graph to
 * 602 x 302, so its graph area is (1, 1, 600, 300); the EqBinding tests build editors from altered
 * specs to show what each missing ID, function or count falls back to. Only updateResponse
 * computes the response, so responseDbAt always reflects the design from its last call.
 */
#include "EqGraphTestSupport.h"

#include <limits>

namespace
{
using namespace velmora;
using test::EqOwner;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Tolerance for invertMonotonic: 24 halvings of [0, 1] leave an interval of 2^-24, whose midpoint
// lies within 2^-25 of the true position.
const double bisection = std::ldexp(1.0, -25);

// A 4-band graph of 602 x 302, so that its graph area is (1, 1, 600, 300).
struct EqModel : ::testing::Test
{
    EqModel() { graph.setSize(602, 302); }

    EqOwner owner{4};
    EqGraphEditor graph{owner.apvts, EqOwner::spec(4)};
};

TEST_F(EqModel, AxesMapFrequencyLogarithmicallyAndGainLinearly)
{
    EXPECT_EQ(graph.graphArea(), juce::Rectangle<float>(1.0f, 1.0f, 600.0f, 300.0f));

    // Worked x positions: 20 Hz to 20 kHz is three decades over 600 px, 200 px each, so 200 Hz
    // sits at 1 + 200 = 201 and the geometric mean of the ends at 301. Anything below 20 Hz,
    // including zero, negatives and NaN, pins to the left edge.
    const struct
    {
        double hz;
        float x;
    } xs[] = {{20.0, 1.0f},      {20000.0, 601.0f}, {std::sqrt(20.0 * 20000.0), 301.0f},
              {200.0, 201.0f},   {2000.0, 401.0f},  {5.0, 1.0f},
              {96000.0, 601.0f}, {0.0, 1.0f},       {-100.0, 1.0f},
              {nan, 1.0f}};
    for (const auto& c : xs)
        EXPECT_NEAR(graph.xForFreq(c.hz), c.x, 1e-3) << c.hz;

    // Gain spans ±18 dB over 300 px, 0.12 dB per pixel, with 0 dB at 151: +6 dB is 50 px up at
    // 101, and values past ±18 pin to the edges.
    const struct
    {
        double db;
        float y;
    } ys[] = {{0.0, 151.0f}, {18.0, 1.0f}, {-18.0, 301.0f}, {-30.0, 301.0f}, {30.0, 1.0f}, {6.0, 101.0f}};
    for (const auto& c : ys)
        EXPECT_NEAR(graph.yForDb(c.db), c.y, 1e-4) << c.db;

    // Back again, and clamped at the edges.
    for (const auto hz : {20.0, 63.0, 632.0, 1000.0, 15000.0, 20000.0})
        EXPECT_NEAR(graph.freqForX(graph.xForFreq(hz)), hz, hz * 1e-6) << hz;
    for (const auto db : {-18.0, -7.5, 0.0, 3.25, 18.0})
        EXPECT_NEAR(graph.dbForY(graph.yForDb(db)), db, 1e-4) << db;

    // The inverse mappings clamp too: positions outside the area give the end frequencies and
    // gains, never extrapolated ones.
    EXPECT_DOUBLE_EQ(graph.freqForX(-50.0f), 20.0);
    EXPECT_DOUBLE_EQ(graph.freqForX(900.0f), 20000.0);
    EXPECT_DOUBLE_EQ(graph.dbForY(1.0f), 18.0);
    EXPECT_DOUBLE_EQ(graph.dbForY(301.0f), -18.0);
    EXPECT_DOUBLE_EQ(graph.dbForY(-40.0f), 18.0);
    EXPECT_DOUBLE_EQ(graph.dbForY(1000.0f), -18.0);
}

TEST_F(EqModel, DegenerateSizesStayDefined)
{
    // A 2 x 2 graph keeps its area origin at (1, 1) with zero size; gain then reads 0 dB and
    // frequency 20 Hz for any position.
    graph.setSize(2, 2);
    EXPECT_EQ(graph.graphArea(), juce::Rectangle<float>(1.0f, 1.0f, 0.0f, 0.0f));
    for (const auto y : {-10.0f, 0.0f, 1.0f, 50.0f})
        EXPECT_EQ(graph.dbForY(y), 0.0) << y;
    EXPECT_EQ(graph.freqForX(100.0f), 20.0);

    // Even a height below the one-pixel inset leaves the area at (1, 1) with no negative size.
    graph.setSize(1, 0);
    EXPECT_EQ(graph.graphArea(), juce::Rectangle<float>(1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(graph.xForFreq(1000.0), 1.0f);
    EXPECT_EQ(graph.dbForY(7.0f), 0.0);
}

TEST(EqInvert, FindsTheNormalisedPositionOfATarget)
{
    const std::function<double(double)> identity = [](double v) { return v; };
    const std::function<double(double)> falling = [](double v) { return 10.0 - 8.0 * v; };
    const std::function<double(double)> flat = [](double) { return 3.0; };
    const std::function<double(double)> hz = EqOwner::hzFromValue;
    const std::function<double(double)> none;

    // invertMonotonic returns the normalised input in [0, 1] whose mapped value meets the target.
    // A target outside the mapped range gives the nearer end. A falling mapping is searched the
    // other way, so 10 - 8v reaches 6 at 0.5. A flat one counts as rising: a target at or below
    // its value gives 0, one above gives 1. An empty function acts as the identity clamped to [0,
    // 1].
    const struct
    {
        const std::function<double(double)>& f;
        double target;
        double expected;
    } cases[] = {
        {identity, 0.3, 0.3},  {identity, 0.0, 0.0}, {identity, 1.0, 1.0},
        {identity, -0.5, 0.0}, // beyond the range: the nearer edge
        {identity, 1.7, 1.0},  {falling, 6.0, 0.5},  {falling, 9.0, 0.125},
        {falling, 20.0, 0.0},  {falling, -5.0, 1.0}, {hz, 1000.0, EqOwner::valueForHz(1000.0)},
        {hz, 20.0, 0.0},       {hz, 5.0, 0.0},       {flat, 5.0, 1.0}, // a flat mapping counts as rising
        {flat, 1.0, 0.0},      {flat, 3.0, 0.0},     {none, 0.25, 0.25},
        {none, 4.0, 1.0},      {none, -1.0, 0.0},
    };

    for (const auto& c : cases)
        EXPECT_NEAR(EqGraphEditor::invertMonotonic(c.f, c.target), c.expected, bisection) << c.target;

    // Exactly 24 evaluations after the two ends.
    int calls = 0;
    const std::function<double(double)> counted = [&calls](double v)
    {
        ++calls;
        return v;
    };
    // Identity at 0.6: each end is evaluated once, then 24 bisection steps, 26 calls in all.
    EqGraphEditor::invertMonotonic(counted, 0.6);
    EXPECT_EQ(calls, 26);
}

TEST_F(EqModel, BandStateReadsTheParameters)
{
    // The false argument leaves the band switched off, as s.on shows.
    owner.setBand(1, EqOwner::lowShelf, 120.0, -4.5, 0.8, false);
    const auto s = graph.bandState(1);
    EXPECT_EQ(s.type, EqOwner::lowShelf);
    EXPECT_NEAR(s.freqHz, 120.0, 1e-3);
    EXPECT_NEAR(s.gainDb, -4.5, 1e-5);
    EXPECT_NEAR(s.q, 0.8, 1e-5);
    // qValue is the normalised Q parameter, the value valueForQ gives for 0.8.
    EXPECT_NEAR(s.qValue, EqOwner::valueForQ(0.8), 1e-6);
    EXPECT_FALSE(s.on);

    // Out of range: the defaults.
    for (const auto band : {-1, 4, 100})
    {
        // Bands outside [0, 3] all get the same fixed defaults, including a normalised Q of 0.5.
        const auto d = graph.bandState(band);
        EXPECT_EQ(d.type, 0);
        EXPECT_EQ(d.freqHz, 1000.0);
        EXPECT_EQ(d.gainDb, 0.0);
        EXPECT_EQ(d.q, 1.0);
        EXPECT_EQ(d.qValue, 0.5);
        EXPECT_TRUE(d.on);
    }
}

TEST(EqBinding, MissingParametersAndFunctionsFallBack)
{
    EqOwner owner{2};

    // Band 1 has only "freq" and "on" in the tree: the other IDs are unknown.
    auto spec = EqOwner::spec(2);
    spec.paramId = [](int band, const char* key)
    {
        const juce::String k(key);
        return band == 1 && k != "freq" && k != "on" ? "missing_" + k : EqOwner::id(band, key);
    };
    EqGraphEditor graph(owner.apvts, std::move(spec));
    // A missing ID leaves a null parameter pointer, while band 1's freq and band 0's q still bind
    // to the tree's own objects.
    EXPECT_EQ(graph.getBandParams(1).type, nullptr);
    EXPECT_EQ(graph.getBandParams(1).freq, &owner.param(1, "freq"));
    EXPECT_EQ(graph.getBandParams(0).q, &owner.param(0, "q"));

    // This writes the tree's real type parameter, which band 1 no longer points at, so its state
    // still reads type 0.
    owner.setNorm(1, "type", 0.6);
    const auto s = graph.bandState(1);
    EXPECT_EQ(s.type, 0);
    // A missing parameter reads as normalised 0 and goes through the spec's functions: gain
    // becomes -18 dB and Q 0.1, while qValue stays the raw 0.
    EXPECT_EQ(s.qValue, 0.0);
    EXPECT_NEAR(s.gainDb, -18.0, 1e-9); // gainFromValue(0)
    EXPECT_NEAR(s.q, 0.1, 1e-9);
    EXPECT_NEAR(s.freqHz, 1000.0, 1e-3);
    EXPECT_TRUE(s.on);

    // No functions and no IDs: the bands still exist, at the fixed fallbacks.
    EqGraphEditor::Spec bare;
    // A spec with only a count: without conversion functions each band reads 1 kHz, 0 dB, Q 1 and
    // normalised Q 0, and the response stays 0 dB.
    bare.numBands = 3;
    EqGraphEditor empty(owner.apvts, std::move(bare));
    EXPECT_EQ(empty.getNumBands(), 3);
    const auto e = empty.bandState(2);
    EXPECT_EQ(e.freqHz, 1000.0);
    EXPECT_EQ(e.gainDb, 0.0);
    EXPECT_EQ(e.q, 1.0);
    EXPECT_EQ(e.qValue, 0.0);
    EXPECT_FALSE(e.on); // no on parameter: off
    empty.updateResponse();
    EXPECT_EQ(empty.responseDbAt(1000.0), 0.0);

    // A negative count is none.
    EqGraphEditor::Spec negative;
    negative.numBands = -3;
    EqGraphEditor none(owner.apvts, std::move(negative));
    EXPECT_EQ(none.getNumBands(), 0);
    EXPECT_EQ(none.bandAt({300.0f, 150.0f}), -1);
}

TEST_F(EqModel, BandAtTakesTheNearestNodeWithinTwelvePixels)
{
    // Band 0 a bell at 1 kHz, +6 dB; band 1 a high-pass (its node sits on the 0 dB line).
    owner.setBand(0, EqOwner::bell, 1000.0, 6.0, 1.0);
    owner.setBand(1, EqOwner::highPass, 100.0, 12.0, 1.0);
    // Bands 2 and 3 both sit at 20 Hz and -18 dB, the bottom-left corner (1, 301).
    owner.setBand(2, EqOwner::bell, 20.0, -18.0, 1.0);
    owner.setBand(3, EqOwner::bell, 20.0, -18.0, 1.0);

    const auto c0 = graph.nodeCentre(0);
    EXPECT_NEAR(c0.x, graph.xForFreq(1000.0), 1e-3);
    EXPECT_NEAR(c0.y, graph.yForDb(6.0), 1e-3);
    EXPECT_NEAR(graph.nodeCentre(1).y, graph.yForDb(0.0), 1e-6);

    EXPECT_EQ(graph.bandAt(c0), 0);
    // The hit radius is strict: 11.9 px away hits, while exactly 12 px misses.
    EXPECT_EQ(graph.bandAt(c0.translated(11.9f, 0.0f)), 0);
    EXPECT_EQ(graph.bandAt(c0.translated(0.0f, -11.9f)), 0);
    EXPECT_EQ(graph.bandAt(c0.translated(12.0f, 0.0f)), -1);
    EXPECT_EQ(graph.bandAt(c0.translated(0.0f, 12.0f)), -1);
    EXPECT_EQ(graph.bandAt({300.0f, 290.0f}), -1);

    // Bands 2 and 3 share a node: the lower index wins; the nearest wins over index.
    const auto corner = graph.nodeCentre(2);
    EXPECT_EQ(corner, graph.nodeCentre(3));
    EXPECT_EQ(graph.bandAt(corner), 2);
    // 8 px right: 1000^(8/600) = 10^0.04, and 0.04 decades at 200 px per decade is 8 px.
    owner.setBand(2, EqOwner::bell, 20.0 * std::pow(1000.0, 8.0 / 600.0), -18.0, 1.0); // 8 px right
    // 1 px right of the corner, band 3 is 1 px away and band 2 is 7, so distance beats the lower
    // index.
    EXPECT_EQ(graph.bandAt(corner.translated(1.0f, 0.0f)), 3);
    // At 4 px both are 4 away and the tie goes to band 2; at 5 px band 2 is simply nearer.
    EXPECT_EQ(graph.bandAt(corner.translated(4.0f, 0.0f)), 2); // equal distances
    EXPECT_EQ(graph.bandAt(corner.translated(5.0f, 0.0f)), 2);
}

TEST_F(EqModel, SelectionIsClampedAndReportedOnlyOnChange)
{
    test::RepaintCounter repaints(graph);
    std::vector<int> reported;
    graph.onBandSelected = [&reported](int band) { reported.push_back(band); };

    // Requests clamp to [0, 3]: 99 and -5 become 3 and 0. Each is a change, so each is reported
    // and repainted.
    graph.setSelectedBand(99);
    EXPECT_EQ(graph.getSelectedBand(), 3);
    graph.setSelectedBand(-5);
    EXPECT_EQ(graph.getSelectedBand(), 0);
    EXPECT_EQ(reported, (std::vector<int>{3, 0}));
    EXPECT_EQ(repaints.get(), 2);

    graph.setSelectedBand(0);
    // -1 clamps to 0, the band already selected, so neither call reports or repaints.
    graph.setSelectedBand(-1);
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(repaints.get(), 2);

    graph.onBandSelected = nullptr;
    // A null callback is skipped and the selection still changes.
    graph.setSelectedBand(2);
    EXPECT_EQ(graph.getSelectedBand(), 2);
}

TEST_F(EqModel, EditsWriteInsideOneGestureEach)
{
    owner.resetGestures();
    graph.setType(1, EqOwner::notch);
    EXPECT_EQ(graph.bandState(1).type, EqOwner::notch);
    // 99 clamps to the last type, the notch the band already has, yet the write still opens and
    // closes its own gesture, hence two of each.
    graph.setType(1, 99); // clamped to the last type
    EXPECT_EQ(graph.bandState(1).type, EqOwner::notch);
    EXPECT_EQ(owner.gestureBegins(1, "type"), 2);
    EXPECT_EQ(owner.gestureEnds(1, "type"), 2);

    graph.toggleBand(1);
    EXPECT_FALSE(graph.bandState(1).on);
    graph.toggleBand(1);
    EXPECT_TRUE(graph.bandState(1).on);
    EXPECT_EQ(owner.gestureBegins(1, "on"), 2);
    EXPECT_EQ(owner.totalBegins(), 4);

    // Band 2 is moved off every default and switched off, so that resetBand has something to undo;
    // each default is written in its own begin/end pair.
    owner.setBand(2, EqOwner::highShelf, 7000.0, -9.0, 3.0, false);
    owner.resetGestures();
    graph.resetBand(2);
    for (const auto* key : {"type", "freq", "gain", "q", "on"})
    {
        EXPECT_EQ(owner.norm(2, key), owner.param(2, key).getDefaultValue()) << key;
        EXPECT_EQ(owner.gestureBegins(2, key), 1) << key;
        EXPECT_EQ(owner.gestureEnds(2, key), 1) << key;
    }

    // Out of range: nothing at all.
    owner.resetGestures();
    for (const auto band : {-1, 4})
    {
        // Bands -1 and 4 lie outside [0, 3], so none of the three edits touches a parameter.
        graph.setType(band, 1);
        graph.toggleBand(band);
        graph.resetBand(band);
    }
    EXPECT_EQ(owner.totalBegins(), 0);
}

TEST(EqBinding, FewerThanTwoTypesMakeSetTypeANoOp)
{
    EqOwner owner{1};
    auto spec = EqOwner::spec(1);
    // With one type there is nothing to choose, so setType writes nothing even for a valid index.
    spec.numTypes = 1;
    EqGraphEditor graph(owner.apvts, std::move(spec));
    owner.setNorm(0, "type", 0.4);
    owner.resetGestures();

    graph.setType(0, 0);
    EXPECT_EQ(owner.norm(0, "type"), 0.4f);
    EXPECT_EQ(owner.totalBegins(), 0);

    // Its menu offers the one type, ticked or not, and nothing else in the submenu.
    const auto menu = graph.bandMenu(0);
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    EXPECT_TRUE(it.getItem().isSectionHeader);
    ASSERT_TRUE(it.next());
    ASSERT_NE(it.getItem().subMenu, nullptr);
    EXPECT_EQ(it.getItem().subMenu->getNumItems(), 1);
}

TEST_F(EqModel, ResponseSumsTheEnabledBandsAtTheLastDesign)
{
    owner.setBand(0, EqOwner::bell, 1000.0, 6.0, 1.0);
    owner.setBand(1, EqOwner::bell, 1000.0, 3.0, 1.0);
    owner.setBand(2, EqOwner::bell, 1000.0, 12.0, 1.0, false);
    owner.setBand(3, EqOwner::highPass, 20.0, 0.0, 0.7071);

    // responseDbAt reads the cached design, and none exists until updateResponse runs.
    EXPECT_EQ(graph.responseDbAt(1000.0), 0.0); // not designed yet
    graph.updateResponse();
    const auto hp =
        Biquad::design(Biquad::Shape::highPass, 20.0, 0.7071, 0.0, 48000.0).responseDb(1000.0, 48000.0);
    // The two enabled bells add 6 + 3 = 9 dB at their shared centre. The disabled 12 dB bell is
    // left out, and the high-pass's small change at 1 kHz adds hp.
    EXPECT_NEAR(graph.responseDbAt(1000.0), 9.0 + hp, 1e-4);

    owner.setNorm(2, "on", 1.0);
    EXPECT_NEAR(graph.responseDbAt(1000.0), 9.0 + hp, 1e-4); // answers for the last design
    graph.updateResponse();
    // After a fresh design the third bell counts too: 6 + 3 + 12 = 21 dB.
    EXPECT_NEAR(graph.responseDbAt(1000.0), 21.0 + hp, 1e-4);
}

TEST(EqBinding, DesignFollowsTheSpecsTypeIndicesAndSampleRate)
{
    EqOwner owner{1};
    double rate = 32000.0;
    auto spec = EqOwner::spec(1);
    spec.notchType = EqOwner::bell; // shared with the bell: the bell comes first
    spec.lowPassType = 9;           // nothing uses index 4 now
    spec.getSampleRate = [&rate] { return rate; };
    EqGraphEditor graph(owner.apvts, std::move(spec));

    // Above 0.49 fs the band is designed at 0.49 fs (its node stays where it is).
    owner.setBand(0, EqOwner::bell, 20000.0, 9.0, 2.0);
    graph.updateResponse();
    // 0.49 × 32000 = 15680 Hz, so the 20 kHz bell is designed there and peaks at its full 9 dB at
    // that frequency.
    EXPECT_NEAR(graph.responseDbAt(0.49 * 32000.0), 9.0, 1e-6);

    owner.setBand(0, EqOwner::lowPass, 1000.0, 9.0, 2.0);
    graph.updateResponse();
    // With lowPassType at 9, type index 4 names no shape, so the band is designed as a flat
    // section: b0 is 1 and the rest 0.
    const auto& flat = graph.getBiquad(0);
    EXPECT_EQ(flat.b0, 1.0);
    EXPECT_EQ(flat.b1, 0.0);
    EXPECT_EQ(flat.a2, 0.0);

    for (const auto r : {0.0, -44100.0, nan, 96000.0})
    {
        rate = r;
        // sampleRate() uses the spec's rate only when it is positive; zero, negatives and NaN (for
        // which r > 0 is false) fall back to 48 kHz.
        EXPECT_EQ(graph.sampleRate(), r > 0.0 ? r : 48000.0) << r;
    }
}

TEST(EqFormat, FrequencyText)
{
    const struct
    {
        double hz;
        const char* text;
    } cases[] = {
        {100.0, "100 Hz"},     {20.0, "20 Hz"},       {99.5, "100 Hz"},     {80.4, "80 Hz"},
        {999.6, "1000 Hz"},    {1000.0, "1.00 kHz"},  {1234.5, "1.23 kHz"}, {9999.0, "10.00 kHz"},
        {10000.0, "10.0 kHz"}, {19999.0, "20.0 kHz"}, {0.5, "1 Hz"},        {nan, "0 Hz"},
    };

    // Below 1 kHz the text is whole hertz, and 999.6 stays in hertz as "1000 Hz", so the unit is
    // chosen before rounding. From 1 to 10 kHz it shows two decimals (9999 gives "10.00 kHz"),
    // from 10 kHz up one decimal, and NaN reads "0 Hz".
    for (const auto& c : cases)
        EXPECT_EQ(EqGraphEditor::formatHz(c.hz), c.text) << c.hz;
}

} // namespace
