// The hint panel: chain and verification texts, change detection, collapsing and painting.
#include "TestSupport.h"

#include "analyzer/Profile.h"
#include "policy/ChainSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using editortest::lines;
using editortest::mouseAt;
using editortest::render;
using editortest::watchRepaints;
using HintPanel = VelmoraSondrelEditor::HintPanel;
using velmora::analyzer::profileReel;
using velmora::analyzer::profileStudio;
using velmora::analyzer::Readout;
using namespace velmora::policy;

namespace
{
// fromUTF8 decodes the escaped bytes as one UTF-8 character, so the expected strings built with
// joined() match the panel's own juce::String text.
const juce::String dot = juce::String::fromUTF8(" \xC2\xB7 ");

// Joins the parts with the panel's separator, a middle dot with a space on each side.
juce::String joined(std::initializer_list<const char*> parts)
{
    juce::StringArray a;
    for (auto* p : parts)
        a.add(p);
    return a.joinIntoString(dot);
}

// The studio suggestion for a sub-leaning source that needs +5.2 dB and narrowing.
ChainSettings studioLeaning()
{
    ChainSettings s;
    // The 0.75 width factor prints as "width 75%"; the gain prints with one decimal and an
    // explicit sign, as "+5.2 dB".
    s.stage = {5.2, 0.75};
    // Only comp 5.5, the drive as "Moderate 4.0", the colour as "Bright 6.5", HP 100 and mix 65%
    // appear in the expected rows; the 4.5 shows in none of them.
    s.charge = {5.5,           4.5, 4.0, 4.0, DriveCharacter::Moderate, 6.5, ColourCharacter::Bright,
                HpMode::Hp100, 65.0};
    // Printed as low -1.5, pres +1.5 and high +2.0, so positive values gain a "+" sign; the 0.9 is
    // not shown.
    s.tone = {-1.5, 1.5, 0.9, 2.0};
    s.clip = {-1.0, 35.0, 50.0, 0.0};
    // Printed as "ceil -1.5 dBTP" and "atk 60 ms"; the 1.0 and the flag appear in no expected row.
    s.limit = {-1.5, 60.0, 1.0, true};
    // The chain text does not print the target; it is set to -9.5 to match the studio profile.
    s.targetLufs = -9.5;
    return s;
}

const juce::StringArray studioLeaningLines = {
    "CHAIN HINT",
    "STAGE",
    joined({"+5.2 dB", "width 75%"}),
    "CHARGE",
    joined({"Moderate 4.0", "HP 100", "mix 65%"}),
    joined({"comp 5.5", "Bright 6.5"}),
    "TONE",
    joined({"low -1.5", "pres +1.5", "high +2.0"}),
    "CLIP",
    joined({"ceil -1.0", "knee 35%", "tilt 50%"}),
    "LIMIT",
    joined({"ceil -1.5 dBTP", "atk 60 ms"}),
};

// The paint test measures against 260 by 227: an 18-pixel title strip followed by 15-pixel rows.
struct PanelFixture : ::testing::Test
{
    PanelFixture() { panel.setSize(260, 227); }
    HintPanel panel;
};

// Only the integrated loudness is marked valid; every other field keeps its default, so the crest
// and short-term values play no part.
Readout loudness(double lufs, double truePeak = -3.0)
{
    Readout r;
    r.integratedValid = true;
    r.integratedLufs = lufs;
    r.truePeakMaxDbtp = truePeak;
    return r;
}
} // namespace

TEST_F(PanelFixture, PrintsTheChainSuggestionRowByRow)
{
    panel.showChain(studioLeaning());
    EXPECT_EQ(lines(panel.text()), studioLeaningLines);
    for (size_t i = 0; i < panel.getRows().size(); ++i)
    {
        // getRows() leaves out the title, so row i is text line i + 1; the headings STAGE, CHARGE,
        // TONE, CLIP and LIMIT fall at rows 0, 2, 5, 7 and 9.
        EXPECT_EQ(panel.getRows()[i].heading, i == 0 || i == 2 || i == 5 || i == 7 || i == 9) << i;
        EXPECT_FALSE(panel.getRows()[i].alert) << i;
    }
}

TEST(HintThroughEditor, SourceModeTranslatesTheSnapshotForTheProfile)
{
    VelmoraSondrelProcessor processor;
    VelmoraSondrelEditor editor(processor);

    // These fields map straight onto the chain: stagingDb to "+5.2 dB", widthFactor to "width
    // 75%", subTrimDb to "low -1.5" and tiltDeltaDb to "high +2.0". With subLevel 1 and the studio
    // profile the result is exactly studioLeaning().
    Readout r;
    r.subLevel = 1;
    r.stagingDb = 5.2;
    r.widthFactor = 0.75;
    r.subTrimDb = -1.5;
    r.tiltDeltaDb = 2.0;
    editor.refreshSourceMode(r, profileStudio());
    EXPECT_EQ(lines(editor.hintText()), studioLeaningLines);

    // Sub level 2 changes only the charge line, and that line differs by profile: reel gives
    // Moderate 4.5 at mix 70%, while studio gives Mild 3.5 with HP 300 at mix 60%.
    r.subLevel = 2;
    editor.refreshSourceMode(r, profileReel());
    EXPECT_EQ(lines(editor.hintText())[4], joined({"Moderate 4.5", "HP 100", "mix 70%"}));
    editor.refreshSourceMode(r, profileStudio());
    EXPECT_EQ(lines(editor.hintText())[4], joined({"Mild 3.5", "HP 300", "mix 60%"}));

    // Result mode shows the deviation from the profile target: -9.0 against the studio target of
    // -9.5 gives +0.5, which passes.
    editor.refreshResultMode(loudness(-9.0), profileStudio());
    EXPECT_EQ(lines(editor.hintText())[0], "VERIFY");
    EXPECT_EQ(lines(editor.hintText())[2], joined({"+0.5 vs target", "PASS"}));
}

TEST_F(PanelFixture, RoundsWholeNumbersHalfAwayFromZero)
{
    struct Case
    {
        double width, mix, knee, tilt, attack;
        const char *widthText, *mixText, *kneeText, *tiltText, *attackText;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.6, 72.5, 22.5, 55.0, 44.5, "width 60%", "mix 73%", "knee 23%", "tilt 55%", "atk 45 ms"},
        {1.0, 65.0, 35.0, 50.0, 60.0, "width 100%", "mix 65%", "knee 35%", "tilt 50%", "atk 60 ms"},
        {-0.125, -2.5, 0.49, 49.5, 0.5, "width -13%", "mix -3%", "knee 0%", "tilt 50%", "atk 1 ms"},
        // Values no int can hold are pinned, and a missing number shows 0.
        {nan, 1e300, 0.0, 0.0, -1e300, "width 0%", "mix 2147483647%", "knee 0%", "tilt 0%",
         "atk -2147483648 ms"},
    };
    for (const auto& c : cases)
    {
        auto s = studioLeaning();
        s.stage.widthFactor = c.width;
        s.charge.mixPercent = c.mix;
        s.clip.kneePercent = c.knee;
        s.clip.tiltPercent = c.tilt;
        s.limit.attackMs = c.attack;
        panel.showChain(s);
        const auto l = lines(panel.text());
        EXPECT_EQ(l[2], joined({"+5.2 dB", c.widthText}));
        EXPECT_EQ(l[4], joined({"Moderate 4.0", "HP 100", c.mixText}));
        EXPECT_EQ(l[9], joined({"ceil -1.0", c.kneeText, c.tiltText}));
        EXPECT_EQ(l[11], joined({"ceil -1.5 dBTP", c.attackText}));
    }
}

TEST_F(PanelFixture, NamesEnumerationsWithTheLastWordForUnknownValues)
{
    struct Case
    {
        int value;
        const char *drive, *hp, *colour;
    };
    // Values 0 to 2 name each enumerator. Out-of-range casts such as 7 and -1 fall through to the
    // last name (Hot, HP 300, Bright) instead of producing empty text.
    const Case cases[] = {{0, "Mild", "off", "Fat"},
                          {1, "Moderate", "100", "Warm"},
                          {2, "Hot", "300", "Bright"},
                          {7, "Hot", "300", "Bright"},
                          {-1, "Hot", "300", "Bright"}};
    for (const auto& c : cases)
    {
        auto s = studioLeaning();
        s.charge.driveCharacter = static_cast<DriveCharacter>(c.value);
        s.charge.hpMode = static_cast<HpMode>(c.value);
        s.charge.colour = static_cast<ColourCharacter>(c.value);
        panel.showChain(s);
        const auto l = lines(panel.text());
        EXPECT_EQ(l[4], joined({(juce::String(c.drive) + " 4.0").toRawUTF8(),
                                (juce::String("HP ") + c.hp).toRawUTF8(), "mix 65%"}))
            << c.value;
        EXPECT_EQ(l[5], joined({"comp 5.5", (juce::String(c.colour) + " 6.5").toRawUTF8()})) << c.value;
    }
}

TEST_F(PanelFixture, VerifiesLoudnessAndTruePeakAtTheirBoundaries)
{
    struct Case
    {
        const char* name;
        Readout readout;
        velmora::analyzer::Profile profile;
        int row;
        const char* text;
        bool alert;
    };
    // Without a valid integrated value the short-term loudness is judged instead: -12.0 against
    // -9.5 is -2.5, outside the 0.5 LU window, so it fails.
    Readout shortTermOnly;
    shortTermOnly.shortTermLufs = -12.0;
    shortTermOnly.integratedLufs = -9.5; // ignored while not valid
    shortTermOnly.truePeakMaxDbtp = -3.0;

    // Both limits are inclusive. Loudness passes within ±0.5 LU of the target, which is -9.5 for
    // studio and -8.5 for reel. True peak passes up to -1.40 dBTP for studio and -0.90 for reel,
    // while the AAC check flags anything above -1.0 under either profile.
    const Case cases[] = {
        {"0.5 over passes", loudness(-9.0), profileStudio(), 1, "+0.5 vs target \xC2\xB7 PASS", false},
        {"0.6 over fails", loudness(-8.9), profileStudio(), 1, "+0.6 vs target \xC2\xB7 FAIL", true},
        {"0.5 under passes", loudness(-10.0), profileStudio(), 1, "-0.5 vs target \xC2\xB7 PASS", false},
        {"0.6 under fails", loudness(-10.1), profileStudio(), 1, "-0.6 vs target \xC2\xB7 FAIL", true},
        {"reel target", loudness(-9.0), profileReel(), 1, "-0.5 vs target \xC2\xB7 PASS", false},
        {"short-term stands in", shortTermOnly, profileStudio(), 1, "-2.5 vs target \xC2\xB7 FAIL", true},
        {"peak on the studio limit", loudness(-9.5, -1.40), profileStudio(), 3, "-1.40 dBTP \xC2\xB7 PASS",
         false},
        {"peak over the studio limit", loudness(-9.5, -1.39), profileStudio(), 3, "-1.39 dBTP \xC2\xB7 FAIL",
         true},
        {"peak on the reel limit", loudness(-9.5, -0.90), profileReel(), 3, "-0.90 dBTP \xC2\xB7 PASS",
         false},
        {"AAC clear at -1.0", loudness(-9.5, -1.0), profileStudio(), 5, "clear", false},
        {"AAC risk above -1.0", loudness(-9.5, -0.99), profileStudio(), 5, "TP over -1.0 dBTP", true},
        {"AAC ignores the profile", loudness(-9.5, -0.95), profileReel(), 5, "TP over -1.0 dBTP", true},
    };
    for (const auto& c : cases)
    {
        panel.showVerification(c.readout, c.profile);
        // Verification always builds eight rows, a heading and a detail for each check; ASSERT
        // ends the case before the index below if the count differs.
        ASSERT_EQ(panel.getRows().size(), 8u) << c.name;
        const auto& row = panel.getRows()[static_cast<size_t>(c.row)];
        EXPECT_EQ(row.text, juce::String::fromUTF8(c.text)) << c.name;
        EXPECT_EQ(row.alert, c.alert) << c.name;
    }

    // The crest factor prints with one decimal, so 11.26 becomes "11.3 dB"; headings sit on the
    // even rows.
    Readout crest = loudness(-9.5);
    crest.crestDb = 11.26;
    panel.showVerification(crest, profileStudio());
    const juce::StringArray headings = {"LOUDNESS", "TRUE PEAK", "AAC RISK", "CREST"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(panel.getRows()[static_cast<size_t>(2 * i)].text, headings[i]);
        EXPECT_TRUE(panel.getRows()[static_cast<size_t>(2 * i)].heading);
    }
    EXPECT_EQ(panel.getRows()[7].text, "11.3 dB");
}

TEST_F(PanelFixture, NotANumberFailsBothChecks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every comparison with NaN is false, so loudness and true peak fail, while the AAC row, which
    // flags only a peak compared above -1.0, reads "clear".
    panel.showVerification(loudness(nan, nan), profileStudio());
    EXPECT_TRUE(panel.getRows()[1].text.endsWith("FAIL"));
    EXPECT_TRUE(panel.getRows()[1].alert);
    EXPECT_TRUE(panel.getRows()[3].text.endsWith("FAIL"));
    EXPECT_TRUE(panel.getRows()[3].alert);
    EXPECT_EQ(panel.getRows()[5].text, "clear");
}

TEST_F(PanelFixture, SwitchesContentsAndTrimsRows)
{
    // Switching content replaces the whole row list: chain to verify gives 8 rows, and back to
    // chain gives the 11 chain rows again.
    panel.showChain(studioLeaning());
    panel.showVerification(loudness(-9.5), profileStudio());
    EXPECT_EQ(panel.getTitle(), "VERIFY");
    EXPECT_EQ(panel.getRows().size(), 8u);
    panel.showChain(studioLeaning());
    EXPECT_EQ(lines(panel.text()), studioLeaningLines);

    // A limit above the row count changes nothing, and a negative limit empties the rows, leaving
    // only the title in text().
    panel.trimTo(20);
    EXPECT_EQ(panel.getRows().size(), 11u);
    panel.trimTo(-3);
    EXPECT_TRUE(panel.getRows().empty());
    EXPECT_EQ(panel.text(), "CHAIN HINT");
}

TEST_F(PanelFixture, RepaintsOnlyWhatChanged)
{
    auto& repaints = watchRepaints(panel);
    // An identical chain causes no repaint, and a chain that differs in one value repaints exactly
    // once, so only changed rows invalidate.
    panel.showChain(studioLeaning());
    EXPECT_GT(repaints.count, 0);

    repaints.count = 0;
    panel.showChain(studioLeaning());
    EXPECT_EQ(repaints.count, 0);

    auto s = studioLeaning();
    s.stage.gainDb = 5.3;
    panel.showChain(s);
    EXPECT_EQ(repaints.count, 1);

    repaints.count = 0;
    panel.setRow(1, lines(panel.text())[2].toRawUTF8(), true, false); // same text, alert flag only
    EXPECT_EQ(repaints.count, 1);

    repaints.count = 0;
    // Switching to verification repaints at least once, and repeating the same readout adds
    // nothing, so the count stays at switching.
    panel.showVerification(loudness(-9.5), profileStudio());
    const int switching = repaints.count;
    EXPECT_GT(switching, 0);
    panel.showVerification(loudness(-9.5), profileStudio());
    EXPECT_EQ(repaints.count, switching);

    repaints.count = 0;
    // The panel starts expanded, so setCollapsed(false) is no change and causes no repaint;
    // collapsing repaints once.
    panel.setCollapsed(false);
    EXPECT_EQ(repaints.count, 0);
    panel.setCollapsed(true);
    EXPECT_EQ(repaints.count, 1);
}

TEST_F(PanelFixture, CutsLongTextsAtACharacterBoundary)
{
    // Setting a row past the end grows the list with empty rows up to that index.
    panel.setRow(2, "x", false, false);
    EXPECT_EQ(panel.getRows().size(), 3u); // grown with empty rows
    EXPECT_TRUE(panel.getRows()[0].text.isEmpty());

    // 94 ASCII bytes and a two-byte middle dot: the dot would straddle the 95-byte limit.
    const std::string longText = std::string(94, 'a') + "\xC2\xB7" + "tail";
    panel.setRow(0, longText.c_str(), false, false);
    EXPECT_EQ(panel.getRows()[0].text, juce::String(std::string(94, 'a')));

    auto& repaints = watchRepaints(panel);
    // The incoming text is cut before it is compared with the stored 94-byte text, so the same
    // long input counts as unchanged and does not repaint.
    panel.setRow(0, longText.c_str(), false, false);
    EXPECT_EQ(repaints.count, 0);

    const std::string ascii(120, 'b');
    panel.setRow(1, ascii.c_str(), false, false);
    // Plain ASCII is cut at exactly 95 bytes, so 120 characters become 95.
    EXPECT_EQ(panel.getRows()[1].text.length(), 95);
}

TEST_F(PanelFixture, TitleStripClicksToggleCollapse)
{
    struct Step
    {
        float y;
        bool collapsedAfter;
    };
    // Each click continues from the previous state: y 17 lies in the title strip and collapses the
    // panel, 18 and 200 lie below it and leave it alone, 0 expands it again and the final 18
    // leaves it expanded. The strip is therefore y below 18.
    const Step steps[] = {{17.0f, true}, {18.0f, true}, {200.0f, true}, {0.0f, false}, {18.0f, false}};
    for (const auto& step : steps)
    {
        panel.mouseDown(mouseAt(panel, 100.0f, step.y));
        EXPECT_EQ(panel.isCollapsed(), step.collapsedAfter) << step.y;
    }
}

namespace
{
bool isAmber(juce::Colour c)
{
    // The colour thresholds are loose enough to survive anti-aliased text edges while keeping
    // amber and cream apart: amber has a low blue component, cream a high one.
    return c.getRed() > 150 && c.getGreen() > 70 && c.getGreen() < 160 && c.getBlue() < 80;
}
bool isCream(juce::Colour c)
{
    return c.getGreen() > 190 && c.getBlue() > 170;
}
int countPixels(const juce::Image& image, juce::Rectangle<int> area, bool (*match)(juce::Colour))
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += match(image.getPixelAt(x, y)) ? 1 : 0;
    return n;
}
} // namespace

TEST_F(PanelFixture, PaintsRowsInTheirColoursAndHidesThemWhenCollapsed)
{
    // -8.0 against the studio target of -9.5 is +1.5, a failure. The test expects the alerting row
    // to paint cream with no amber, and the passing true-peak row at -3.0 to paint amber with no
    // cream.
    panel.showVerification(loudness(-8.0), profileStudio()); // loudness fails: row 1 is an alert
    const auto image = render(panel);
    const auto rowArea = [](int row) { return juce::Rectangle<int>(0, 18 + row * 15, 260, 15); };

    EXPECT_GT(countPixels(image, rowArea(1), isCream), 10);
    EXPECT_EQ(countPixels(image, rowArea(1), isAmber), 0);
    EXPECT_GT(countPixels(image, rowArea(3), isAmber), 10);
    EXPECT_EQ(countPixels(image, rowArea(3), isCream), 0);
    // Nothing below the eighth row is painted amber.
    EXPECT_EQ(countPixels(image, {0, 18 + 8 * 15, 260, 227 - 18 - 8 * 15}, isAmber), 0);

    // The disclosure triangle at (252, 9): pointing up it is wider below its centre.
    const auto triangleRow = [](const juce::Image& im, int y) {
        return countPixels(im, {240, y, 20, 1}, isAmber);
    };
    // Rows 7 and 11 lie two pixels above and below the triangle's centre at y 9.
    EXPECT_GT(triangleRow(image, 11), triangleRow(image, 7));

    panel.setCollapsed(true);
    const auto collapsed = render(panel);
    // Collapsed, the triangle is flipped and no row is painted anywhere in the 209 pixels under
    // the title strip.
    EXPECT_LT(triangleRow(collapsed, 11), triangleRow(collapsed, 7));
    EXPECT_EQ(countPixels(collapsed, {0, 18, 260, 209}, isAmber), 0);
    EXPECT_EQ(countPixels(collapsed, {0, 18, 260, 209}, isCream), 0);
}
