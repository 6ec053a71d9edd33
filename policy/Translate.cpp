/*
 * Turns an analyzer readout and a target profile into suggested chain settings by table lookup.
 * The profile's name picks the reel or studio constants, and the readout's sub level picks the
 * charge row. The readout's staging, width, sub trim and tilt are copied in, with only the staging
 * gain clamped. No state is kept between calls.
 */
#include "policy/Translate.h"

#include <cmath>
#include <cstring>

namespace velmora::policy
{
namespace
{
// Rows indexed by the readout's subLevel: none, SUB LEANING, SUB HEAVY.
constexpr Charge kReelCharge[3] = {
    {6.5, 3.5, 3.5, 6.0, DriveCharacter::Hot, 7.0, ColourCharacter::Bright, HpMode::Hp100, 85.0},
    {6.5, 3.5, 3.5, 4.5, DriveCharacter::Moderate, 7.0, ColourCharacter::Bright, HpMode::Hp100, 75.0},
    {6.5, 3.5, 3.5, 4.5, DriveCharacter::Moderate, 7.0, ColourCharacter::Bright, HpMode::Hp100, 70.0},
};

// Same row order as the reel table: drive and mix fall as the sub level rises, and the heaviest
// row also moves to Mild drive and Hp300.
constexpr Charge kStudioCharge[3] = {
    {5.5, 4.5, 4.0, 4.5, DriveCharacter::Moderate, 6.5, ColourCharacter::Bright, HpMode::Hp100, 70.0},
    {5.5, 4.5, 4.0, 4.0, DriveCharacter::Moderate, 6.5, ColourCharacter::Bright, HpMode::Hp100, 65.0},
    {5.5, 4.5, 4.0, 3.5, DriveCharacter::Mild, 6.5, ColourCharacter::Bright, HpMode::Hp300, 60.0},
};

constexpr Clip kReelClip = {-0.5, 22.0, 55.0, 15.0};
constexpr Clip kStudioClip = {-1.0, 35.0, 50.0, 0.0};

constexpr Limit kReelLimit = {-1.0, 45.0, 0.8, true};
constexpr Limit kStudioLimit = {-1.5, 60.0, 1.0, true};

constexpr double kReelPresenceDb = 2.5;
constexpr double kStudioPresenceDb = 1.5;
constexpr double kToneExtra = 0.9;
constexpr double kMaxStagingDb = 24.0;

bool isReel(const char* name) noexcept
{
    // An exact, case-sensitive match, so "Reel" or a null name selects the studio tables.
    return name != nullptr && std::strcmp(name, "reel") == 0;
}

// For example, 30 gives 24, -30 gives -24, and 10 passes unchanged.
double limitStaging(double db) noexcept
{
    if (db > kMaxStagingDb)
        return kMaxStagingDb;
    if (db < -kMaxStagingDb)
        return -kMaxStagingDb;
    // NaN would otherwise slip through both comparisons; no gain is the safe suggestion.
    return std::isnan(db) ? 0.0 : db;
}
} // namespace

ChainSettings translate(const analyzer::Readout& readout, const analyzer::Profile& profile) noexcept
{
    const bool reel = isReel(profile.name);
    const Charge* chargeTable = reel ? kReelCharge : kStudioCharge;
    // Any other subLevel, negative or above 2, falls back to row 0, which keeps the index inside
    // the three-row tables.
    const int row = readout.subLevel == 1 || readout.subLevel == 2 ? readout.subLevel : 0;

    ChainSettings settings;
    settings.stage = {limitStaging(readout.stagingDb), readout.widthFactor};
    settings.charge = chargeTable[row];
    settings.tone = {readout.subTrimDb, reel ? kReelPresenceDb : kStudioPresenceDb, kToneExtra,
                     readout.tiltDeltaDb};
    settings.clip = reel ? kReelClip : kStudioClip;
    settings.limit = reel ? kReelLimit : kStudioLimit;
    settings.targetLufs = profile.targetLufs;
    return settings;
}
} // namespace velmora::policy
