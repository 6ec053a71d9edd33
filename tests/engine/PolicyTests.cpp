/*
 * Tests translate(), which turns a Readout and a Profile into ChainSettings. The charge block is
 * picked from a table by profile and subLevel, and the tone, clip and limit values come from the
 * profile. The tests also check that staging gain is clamped, that the reel tables are picked by
 * the name's text, and that only the suggestion fields of the readout are read. Each check uses
 * exact equality, so the settings must be copied from tables or inputs and not recomputed in a way
 * that could drift.
 */
#include "policy/Translate.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora::policy;
using velmora::analyzer::Profile;
using velmora::analyzer::profileReel;
using velmora::analyzer::profileStudio;
using velmora::analyzer::Readout;

namespace
{
// Builds a default Readout with only the fields translate reads. widthFactor is set to 1.0 so each
// test starts from an unchanged width.
Readout suggestionInputs(int subLevel = 0, double stagingDb = 0.0)
{
    Readout r;
    r.subLevel = subLevel;
    r.stagingDb = stagingDb;
    r.widthFactor = 1.0;
    return r;
}

// A studio profile with only its name replaced. It shows that a name alone decides between the
// reel and studio tables.
Profile named(const char* name)
{
    auto p = profileStudio();
    p.name = name;
    return p;
}

// Compares every Charge field with exact equality, doubles included. Table values must come
// through unchanged.
void expectSameCharge(const Charge& a, const Charge& b)
{
    EXPECT_EQ(a.comp, b.comp);
    EXPECT_EQ(a.extra1, b.extra1);
    EXPECT_EQ(a.extra2, b.extra2);
    EXPECT_EQ(a.drive, b.drive);
    EXPECT_EQ(a.driveCharacter, b.driveCharacter);
    EXPECT_EQ(a.colourAmount, b.colourAmount);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.hpMode, b.hpMode);
    EXPECT_EQ(a.mixPercent, b.mixPercent);
}

// Covers every field of ChainSettings, so a difference anywhere in the chain fails the comparison.
void expectSameSettings(const ChainSettings& a, const ChainSettings& b)
{
    EXPECT_EQ(a.stage.gainDb, b.stage.gainDb);
    EXPECT_EQ(a.stage.widthFactor, b.stage.widthFactor);
    expectSameCharge(a.charge, b.charge);
    EXPECT_EQ(a.tone.lowDb, b.tone.lowDb);
    EXPECT_EQ(a.tone.presenceDb, b.tone.presenceDb);
    EXPECT_EQ(a.tone.extra, b.tone.extra);
    EXPECT_EQ(a.tone.highDb, b.tone.highDb);
    EXPECT_EQ(a.clip.ceilingDb, b.clip.ceilingDb);
    EXPECT_EQ(a.clip.kneePercent, b.clip.kneePercent);
    EXPECT_EQ(a.clip.tiltPercent, b.clip.tiltPercent);
    EXPECT_EQ(a.clip.extra, b.clip.extra);
    EXPECT_EQ(a.limit.ceilingDbtp, b.limit.ceilingDbtp);
    EXPECT_EQ(a.limit.attackMs, b.limit.attackMs);
    EXPECT_EQ(a.limit.extra, b.limit.extra);
    EXPECT_EQ(a.limit.flag, b.limit.flag);
    EXPECT_EQ(a.targetLufs, b.targetLufs);
}

// One row of the charge table: which profile, the subLevel fed in, and the Charge expected back.
struct ChargeRowCase
{
    bool reel;
    int subLevel;
    Charge expected;
};

// Gives gtest a readable parameter in failure messages, such as "reel subLevel 2".
std::ostream& operator<<(std::ostream& os, const ChargeRowCase& c)
{
    return os << (c.reel ? "reel" : "studio") << " subLevel " << c.subLevel;
}

class ChargeRows : public ::testing::TestWithParam<ChargeRowCase>
{
};
} // namespace

TEST_P(ChargeRows, FollowProfileAndSubLevel)
{
    const auto& c = GetParam();
    // Only subLevel is varied. stagingDb stays 0 and widthFactor stays 1, so the charge depends on
    // the row alone.
    const auto settings = translate(suggestionInputs(c.subLevel), c.reel ? profileReel() : profileStudio());
    expectSameCharge(settings.charge, c.expected);
}

// Reel rows 0 to 2 and studio rows 0 to 2. Studio row 2 is the only one with Mild drive and Hp300.
// Level 3 and level -1 fall back to row 0 of their own profile: studio 4.5 drive and 70 % mix,
// reel 6.0 Hot and 85 %.
INSTANTIATE_TEST_SUITE_P(Tables, ChargeRows,
                         ::testing::Values(ChargeRowCase{true,
                                                         0,
                                                         {6.5, 3.5, 3.5, 6.0, DriveCharacter::Hot, 7.0,
                                                          ColourCharacter::Bright, HpMode::Hp100, 85.0}},
                                           ChargeRowCase{true,
                                                         1,
                                                         {6.5, 3.5, 3.5, 4.5, DriveCharacter::Moderate, 7.0,
                                                          ColourCharacter::Bright, HpMode::Hp100, 75.0}},
                                           ChargeRowCase{true,
                                                         2,
                                                         {6.5, 3.5, 3.5, 4.5, DriveCharacter::Moderate, 7.0,
                                                          ColourCharacter::Bright, HpMode::Hp100, 70.0}},
                                           ChargeRowCase{false,
                                                         0,
                                                         {5.5, 4.5, 4.0, 4.5, DriveCharacter::Moderate, 6.5,
                                                          ColourCharacter::Bright, HpMode::Hp100, 70.0}},
                                           ChargeRowCase{false,
                                                         1,
                                                         {5.5, 4.5, 4.0, 4.0, DriveCharacter::Moderate, 6.5,
                                                          ColourCharacter::Bright, HpMode::Hp100, 65.0}},
                                           ChargeRowCase{false,
                                                         2,
                                                         {5.5, 4.5, 4.0, 3.5, DriveCharacter::Mild, 6.5,
                                                          ColourCharacter::Bright, HpMode::Hp300, 60.0}},
                                           // Out-of-range levels use the first row.
                                           ChargeRowCase{false,
                                                         3,
                                                         {5.5, 4.5, 4.0, 4.5, DriveCharacter::Moderate, 6.5,
                                                          ColourCharacter::Bright, HpMode::Hp100, 70.0}},
                                           ChargeRowCase{true,
                                                         -1,
                                                         {6.5, 3.5, 3.5, 6.0, DriveCharacter::Hot, 7.0,
                                                          ColourCharacter::Bright, HpMode::Hp100, 85.0}}));

// subLevel 1 on studio picks drive 4.0 and mix 65. gainDb copies stagingDb 5.2, widthFactor passes
// through as 0.75, lowDb takes subTrimDb -1.5 and highDb takes tiltDeltaDb 2.0. The other values
// are studio constants, and the target -9.5 equals the studio targetLufs.
TEST(Translate, StudioSuggestionForALeaningSource)
{
    auto r = suggestionInputs(1, 5.2);
    r.widthFactor = 0.75;
    r.subTrimDb = -1.5;
    r.tiltDeltaDb = 2.0;
    const auto s = translate(r, profileStudio());

    EXPECT_EQ(s.stage.gainDb, 5.2);
    EXPECT_EQ(s.stage.widthFactor, 0.75);
    EXPECT_EQ(s.charge.drive, 4.0);
    EXPECT_EQ(s.charge.mixPercent, 65.0);
    EXPECT_EQ(s.tone.lowDb, -1.5);
    EXPECT_EQ(s.tone.presenceDb, 1.5);
    EXPECT_EQ(s.tone.extra, 0.9);
    EXPECT_EQ(s.tone.highDb, 2.0);
    EXPECT_EQ(s.clip.ceilingDb, -1.0);
    EXPECT_EQ(s.clip.kneePercent, 35.0);
    EXPECT_EQ(s.clip.tiltPercent, 50.0);
    EXPECT_EQ(s.clip.extra, 0.0);
    EXPECT_EQ(s.limit.ceilingDbtp, -1.5);
    EXPECT_EQ(s.limit.attackMs, 60.0);
    EXPECT_EQ(s.limit.extra, 1.0);
    EXPECT_TRUE(s.limit.flag);
    EXPECT_EQ(s.targetLufs, -9.5);
}

TEST(Translate, ReelRowsAndPresence)
{
    // With subLevel 0 on reel, every value checked is a reel constant. targetLufs -8.5 matches the
    // reel profile.
    const auto s = translate(suggestionInputs(0), profileReel());

    EXPECT_EQ(s.tone.presenceDb, 2.5);
    EXPECT_EQ(s.clip.ceilingDb, -0.5);
    EXPECT_EQ(s.clip.kneePercent, 22.0);
    EXPECT_EQ(s.clip.tiltPercent, 55.0);
    EXPECT_EQ(s.clip.extra, 15.0);
    EXPECT_EQ(s.limit.ceilingDbtp, -1.0);
    EXPECT_EQ(s.limit.attackMs, 45.0);
    EXPECT_EQ(s.limit.extra, 0.8);
    EXPECT_TRUE(s.limit.flag);
    EXPECT_EQ(s.targetLufs, -8.5);
}

// Capitalisation, a trailing space, the empty string and a null pointer must all give the studio
// result. A null name must also not break translate.
TEST(Translate, OnlyTheExactNameReelSelectsTheReelTables)
{
    const auto studio = translate(suggestionInputs(), profileStudio());

    for (const char* name : {"Reel", "", "reel ", "REEL", static_cast<const char*>(nullptr)})
    {
        SCOPED_TRACE(name == nullptr ? "(null)" : name);
        expectSameSettings(translate(suggestionInputs(), named(name)), studio);
    }

    // Equal text at another address still counts as reel.
    const char reelCopy[] = "reel";
    auto reel = profileReel();
    reel.name = reelCopy;
    expectSameSettings(translate(suggestionInputs(), reel), translate(suggestionInputs(), profileReel()));
}

// Each pair is a staging input and the gain expected, clamped to [-24, 24]. 84 (the empty studio
// readout's staging) becomes 24, 24.001 becomes 24, -3.25 passes through, and NaN becomes 0.
TEST(Translate, StagingGainIsLimitedToPlusMinus24)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [staging, gain] :
         {std::pair{84.0, 24.0}, std::pair{-30.0, -24.0}, std::pair{24.0, 24.0}, std::pair{-24.0, -24.0},
          std::pair{24.001, 24.0}, std::pair{-3.25, -3.25}, std::pair{nan, 0.0}})
    {
        EXPECT_EQ(translate(suggestionInputs(0, staging), profileStudio()).stage.gainDb, gain) << staging;
    }
}

// Changes loudness, peaks, preClipped, subShare, mono loss and three profile targets. None of them
// may move any setting away from the reference.
TEST(Translate, ReadsNothingButTheSuggestionInputs)
{
    auto r = suggestionInputs(2, -7.0);
    r.widthFactor = 0.6;
    r.subTrimDb = -4.0;
    r.tiltDeltaDb = 6.0;
    const auto reference = translate(r, profileReel());

    auto other = r;
    other.integratedLufs = -3.0;
    other.shortTermLufs = 1.0;
    other.truePeakMaxDbtp = 2.0;
    other.preClipped = true;
    other.subShare = 0.9;
    other.monoLossDb = 8.0;
    auto otherProfile = profileReel();
    otherProfile.ceilingDbtp = -6.0;
    otherProfile.stagingLufs = -30.0;
    otherProfile.tiltTargetDb = 4.0;

    expectSameSettings(translate(other, otherProfile), reference);
    // A second identical call must match too, so translate keeps no state between calls.
    expectSameSettings(translate(r, profileReel()), reference); // repeatable
}
