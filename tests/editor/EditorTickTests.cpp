// The 20 Hz refresh: what one tick puts into the meters, band bars, chips, targets and hint,
// from the real processor and from hand-made snapshots.
#include "TestSupport.h"

#include "analyzer/Profile.h"

#include <gtest/gtest.h>

#include <functional>

using editortest::lines;
using velmora::analyzer::profileReel;
using velmora::analyzer::profileStudio;
using velmora::analyzer::Readout;
using Mode = VelmoraSondrelProcessor::Mode;
using P = EditorProbe;

namespace
{
struct TickFixture : ::testing::Test
{
    VelmoraSondrelProcessor processor;
    // One editor per test, so state left by one show or tick carries into the next within a test.
    std::unique_ptr<VelmoraSondrelEditor> editor = std::make_unique<VelmoraSondrelEditor>(processor);

    void show(const Readout& r, Mode mode = Mode::Source, velmora::analyzer::Profile p = profileStudio())
    {
        P::show(*editor, r, p, mode);
    }

    // Lane texts in the strip's order: LUFS-I, LUFS-S, TRUE PEAK, CREST, TILT, MONO LOSS.
    juce::StringArray laneTexts()
    {
        juce::StringArray texts;
        for (const auto& lane : P::meters(*editor).getLanes())
            texts.add(lane.text);
        return texts;
    }

    juce::StringArray targetTexts()
    {
        juce::StringArray texts;
        for (const auto& row : P::targets(*editor).getRows())
            texts.add(row.text);
        return texts;
    }

    std::string chips()
    {
        std::string s;
        // Seven chips read in the order SUB HEAVY, SUB LEANING, DARK, BRIGHT, PRE-CLIPPED, ALREADY
        // DENSE, MONO FRAGILE.
        for (int i = 0; i < 7; ++i)
            s += P::verdicts(*editor).isActive(i) ? '1' : '0';
        return s;
    }
};

juce::String sep(const char* a, const char* b)
{
    // Joins two parts with the separator the hint rows use, given as UTF-8 bytes so the comparison
    // matches the editor's text.
    return juce::String::fromUTF8(a) + juce::String::fromUTF8(" \xC2\xB7 ") + juce::String::fromUTF8(b);
}
} // namespace

TEST_F(TickFixture, BeforeAnyAudioShowsMissingValuesAndLeavesTargetsAlone)
{
    const auto targetsBefore = targetTexts();
    editor->timerCallback();

    // With no audio the three loudness and peak lanes show "--", while crest, tilt and mono loss
    // show zero in their own formats.
    EXPECT_EQ(laneTexts().joinIntoString("|"), "--|--|--|0.0 dB|0.0 dB|0.00 dB");
    EXPECT_EQ(chips(), "0000000");
    // The empty snapshot has neither signalPresent nor integratedValid, so the target rows keep
    // their opening texts.
    EXPECT_EQ(targetTexts(), targetsBefore);

    const auto hint = lines(editor->hintText());
    // Twelve lines: the title first, and the third line carries the staging and width values of
    // the empty snapshot.
    ASSERT_EQ(hint.size(), 12);
    EXPECT_EQ(hint[0], "CHAIN HINT");
    EXPECT_EQ(hint[2], sep("+24.0 dB", "width 100%"));
}

TEST_F(TickFixture, BeforeAnyAudioInResultModeVerifiesTheEmptySnapshot)
{
    // Index 1 of the mode parameter is Result, which switches the hint to the verify checks.
    editortest::setChoice(processor, 0, 1);
    editor->timerCallback();

    const juce::StringArray expected = {"VERIFY",
                                        "LOUDNESS",
                                        sep("-90.5 vs target", "FAIL"),
                                        "TRUE PEAK",
                                        sep("-600.00 dBTP", "PASS"),
                                        "AAC RISK",
                                        "clear",
                                        "CREST",
                                        "0.0 dB"};
    EXPECT_EQ(lines(editor->hintText()), expected);
}

TEST_F(TickFixture, LightsEachVerdictOnlyWhileItsConditionHolds)
{
    struct Case
    {
        const char* name;
        std::function<void(Readout&)> set;
        velmora::analyzer::Profile profile;
        const char* lit;
    };
    // Builds a case setter that writes the tilt, its delta and the spectrum flag together.
    const auto tilt = [](double tiltDb, double deltaDb, bool valid)
    {
        return [=](Readout& r)
        {
            r.tiltDb = tiltDb;
            r.tiltDeltaDb = deltaDb;
            r.spectrumValid = valid;
        };
    };
    // Run in sequence on one editor: each case must also put out what the one before lit.
    const Case cases[] = {
        {"brighter than target", tilt(-12.0, 0.0, true), profileStudio(), "0001000"},
        {"darker than target", tilt(-18.0, 3.0, true), profileStudio(), "0010000"},
        {"exactly on target", tilt(-15.0, 0.0, true), profileStudio(), "0000000"},
        {"brighter, no spectrum", tilt(-12.0, 0.0, false), profileStudio(), "0000000"},
        {"darker, no spectrum", tilt(-18.0, 3.0, false), profileStudio(), "0000000"},
        {"-14 is bright for studio", tilt(-14.0, 0.0, true), profileStudio(), "0001000"},
        {"-14 is dark for reel", tilt(-14.0, 1.0, true), profileReel(), "0010000"},
        {"sub heavy", [](Readout& r) { r.subLevel = 2; }, profileStudio(), "1000000"},
        {"sub leaning", [](Readout& r) { r.subLevel = 1; }, profileStudio(), "0100000"},
        {"sub level out of range", [](Readout& r) { r.subLevel = 3; }, profileStudio(), "0000000"},
        {"pre-clipped", [](Readout& r) { r.preClipped = true; }, profileStudio(), "0000100"},
        {"already dense", [](Readout& r) { r.alreadyDense = true; }, profileStudio(), "0000010"},
        {"mono fragile", [](Readout& r) { r.monoFragile = true; }, profileStudio(), "0000001"},
        {"nothing", [](Readout&) {}, profileStudio(), "0000000"},
    };
    for (const auto& c : cases)
    {
        // A fresh Readout per case, so only the fields the case sets differ from the defaults.
        Readout r;
        c.set(r);
        show(r, Mode::Source, c.profile);
        EXPECT_EQ(chips(), c.lit) << c.name;
    }
}

TEST_F(TickFixture, PushesSixLaneValuesAndAdvancesOncePerTick)
{
    Readout r;
    r.integratedLufs = -14.26;
    r.shortTermLufs = -12.5;
    r.truePeakShortDbtp = -3.456;
    r.truePeakMaxDbtp = -1.234;
    r.crestDb = 8.74;
    r.tiltDb = -11.06;
    r.monoLossDb = 1.234;

    // Each show adds one tick to the strip's history, whatever the values.
    const int ticksBefore = P::meters(*editor).getNumTicksHeld();
    show(r);
    EXPECT_EQ(P::meters(*editor).getNumTicksHeld(), ticksBefore + 1);
    // Rounding per lane: -14.26 gives -14.3, -3.456 gives -3.46 with true peak's two decimals,
    // 8.74 gives 8.7, -11.06 gives -11.1, 1.234 gives 1.23.
    EXPECT_EQ(laneTexts().joinIntoString("|"), "-14.3 LU|-12.5 LU|-3.46 dBTP|8.7 dB|-11.1 dB|1.23 dB");

    const auto& lanes = P::meters(*editor).getLanes();
    EXPECT_EQ(lanes[2].hold, -1.234); // the true-peak maximum rides on the short-term lane
    // The lanes without a hold marker keep a hold of 0.
    for (size_t i : {0u, 1u, 3u, 4u, 5u})
        EXPECT_EQ(lanes[i].hold, 0.0) << i;
}

TEST_F(TickFixture, PassesBandSharesOnAboveTheThresholdAndRepaintsMovedLevelsOnce)
{
    auto& row = P::bandRow(*editor);
    Readout r;
    // These six shares sum to 1.
    r.bandShares = {0.1, 0.2, 0.3, 0.15, 0.15, 0.1};
    show(r);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row.getShare(i), r.bandShares[static_cast<size_t>(i)]) << i;

    auto& repaints = editortest::watchRepaints(row);
    // A change of 0.00005 is at or below the threshold, so the stored share stays 0.2 and nothing
    // repaints.
    r.bandShares[1] += 0.00005;
    show(r);
    EXPECT_EQ(row.getShare(1), 0.2);
    EXPECT_EQ(repaints.count, 0);

    // Stored, but the bars' levels stay on the same pixel rows: nothing to repaint.
    r.bandShares[1] = 0.201;
    // Rows: 0.2 / 0.55 x 85 = 30.9 and 0.201 gives 31.06, both 31; 0.15 gives 23.18 and 0.149
    // gives 23.03, both 23.
    r.bandShares[4] = 0.149;
    show(r);
    EXPECT_EQ(row.getShare(1), 0.201);
    EXPECT_EQ(row.getShare(4), 0.149);
    EXPECT_EQ(repaints.count, 0);

    // 0.21 gives 32.45, moving to row 32, and 0.14 gives 21.6, moving to row 22; both bars move,
    // yet the row repaints once.
    r.bandShares[1] = 0.21;
    r.bandShares[4] = 0.14;
    show(r);
    EXPECT_EQ(row.getShare(1), 0.21);
    EXPECT_EQ(row.getShare(4), 0.14);
    EXPECT_EQ(repaints.count, 1);
}

TEST_F(TickFixture, UpdatesTargetsOnlyWithSignalOrIntegratedLoudness)
{
    Readout measured;
    // signalPresent alone is enough for the targets to update.
    measured.signalPresent = true;
    measured.stagingDb = 5.24;
    measured.gainToTargetDb = -1.06;
    measured.tiltDeltaDb = 2.0;
    measured.subTrimDb = -2.5;
    measured.widthFactor = 0.75;
    measured.ceilingDbtp = -1.5;
    show(measured);
    // Gains print signed with one decimal (-1.06 gives -1.1), width with two decimals and no unit,
    // the ceiling in dBTP.
    const juce::StringArray shown = {"+5.2 dB", "-1.1 dB", "+2.0 dB", "-2.5 dB", "0.75", "-1.5 dBTP"};
    EXPECT_EQ(targetTexts(), shown);

    Readout silent; // neither flag: the empty snapshot's targets must not replace the last ones
    silent.stagingDb = 84.0;
    silent.gainToTargetDb = 90.5;
    show(silent);
    EXPECT_EQ(targetTexts(), shown);

    Readout integratedOnly = silent;
    // integratedValid alone also lets the targets update, showing the snapshot's staging and gain
    // values.
    integratedOnly.integratedValid = true;
    show(integratedOnly);
    EXPECT_EQ(targetTexts()[0], "+84.0 dB");
    EXPECT_EQ(targetTexts()[1], "+90.5 dB");
}

TEST_F(TickFixture, ModeParameterSwitchesBetweenElevenChainRowsAndEightChecks)
{
    const auto& hint = P::hint(*editor);
    // In the default Source mode the hint shows eleven chain rows.
    editor->timerCallback();
    EXPECT_EQ(hint.getTitle(), "CHAIN HINT");
    EXPECT_EQ(hint.getRows().size(), 11u);

    editortest::setChoice(processor, 0, 1);
    editor->timerCallback();
    EXPECT_EQ(hint.getTitle(), "VERIFY");
    EXPECT_EQ(hint.getRows().size(), 8u);

    editortest::setChoice(processor, 0, 0);
    editor->timerCallback();
    EXPECT_EQ(hint.getTitle(), "CHAIN HINT");
    EXPECT_EQ(hint.getRows().size(), 11u);
    EXPECT_EQ(hint.getRows()[0].text, "STAGE");
}

TEST_F(TickFixture, RealAudioFillsTheDisplaysAndSilenceAfterResetKeepsTheTargets)
{
    // Reel is chosen before preparing, and three seconds of signal follow.
    editortest::setChoice(processor, 1, 1); // Reel
    processor.prepareToPlay(editortest::sampleRate, editortest::blockSize);
    editortest::TestSignal signal;
    editortest::feed(processor, 3.0, &signal);
    editor->timerCallback();

    const auto r = processor.readout();
    ASSERT_TRUE(r.signalPresent);
    ASSERT_TRUE(r.spectrumValid);
    for (int lane = 0; lane < 3; ++lane)
        EXPECT_NE(laneTexts()[lane], "--") << lane;
    // The short-term lane matches the readout's value formatted with one decimal and LU.
    EXPECT_EQ(laneTexts()[1], juce::String::formatted("%.1f LU", r.shortTermLufs));

    const auto measured = targetTexts();
    EXPECT_EQ(measured[0], juce::String::formatted("%+.1f dB", r.stagingDb));
    EXPECT_EQ(measured[5], "-1.0 dBTP"); // the reel ceiling
    EXPECT_EQ(lines(editor->hintText())[11], sep("ceil -1.0 dBTP", "atk 45 ms"));

    double shareSum = 0.0;
    for (int i = 0; i < 6; ++i)
        shareSum += P::bandRow(*editor).getShare(i);
    // The band shares of real audio add up to 1 within 0.01.
    EXPECT_NEAR(shareSum, 1.0, 0.01);
    // DARK follows a positive tilt delta, and BRIGHT follows a tilt above the profile's tilt
    // target.
    EXPECT_EQ(chips()[2] == '1', r.tiltDeltaDb > 0.0);
    EXPECT_EQ(chips()[3] == '1', r.tiltDb > profileReel().tiltTargetDb);

    // After the reset, half a second of silence is fed before the next tick.
    processor.reset();
    editortest::feed(processor, 0.5, nullptr);
    editor->timerCallback();
    EXPECT_EQ(laneTexts()[1], "--"); // digital silence reads far below the missing-value threshold
    // The silent snapshot leaves the target rows exactly as the measured audio set them.
    EXPECT_EQ(targetTexts(), measured);
}
