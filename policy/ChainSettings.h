#pragma once

#include <cstdint>
#include <type_traits>

namespace velmora::policy
{
enum class DriveCharacter : std::int32_t
{
    Mild = 0,
    Moderate = 1,
    Hot = 2
};

enum class ColourCharacter : std::int32_t
{
    Fat = 0,
    Warm = 1,
    Bright = 2
};

enum class HpMode : std::int32_t
{
    Off = 0,
    Hp100 = 1,
    Hp300 = 2
};

// STAGE: level staging and stereo width.
struct Stage
{
    double gainDb = 0.0; // within -24..+24
    double widthFactor = 1.0;
};

// CHARGE: compression and saturation; one table row, copied whole.
struct Charge
{
    double comp = 0.0;
    double extra1 = 0.0; // carried with the row, not read
    double extra2 = 0.0; // carried with the row, not read
    double drive = 0.0;
    DriveCharacter driveCharacter = DriveCharacter::Mild;
    double colourAmount = 0.0;
    ColourCharacter colour = ColourCharacter::Fat;
    HpMode hpMode = HpMode::Off;
    double mixPercent = 0.0;
};

// TONE: low, presence and high corrections.
struct Tone
{
    double lowDb = 0.0;
    double presenceDb = 0.0;
    double extra = 0.9; // not read
    double highDb = 0.0;
};

// CLIP: soft clipper.
struct Clip
{
    double ceilingDb = 0.0;
    double kneePercent = 0.0;
    double tiltPercent = 0.0;
    double extra = 0.0; // carried with the row, not read
};

// LIMIT: true-peak limiter.
struct Limit
{
    double ceilingDbtp = 0.0;
    double attackMs = 0.0;
    double extra = 0.0; // carried with the row, not read
    bool flag = true;   // carried with the row, not read
};

// The suggested settings of the five chain stages.
struct ChainSettings
{
    using Stage = policy::Stage;
    using Charge = policy::Charge;
    using Tone = policy::Tone;
    using Clip = policy::Clip;
    using Limit = policy::Limit;

    Stage stage;
    Charge charge;
    Tone tone;
    Clip clip;
    Limit limit;
    double targetLufs = 0.0;
};

static_assert(sizeof(DriveCharacter) == 4 && sizeof(ColourCharacter) == 4 && sizeof(HpMode) == 4);
static_assert(std::is_trivially_copyable_v<ChainSettings>);
} // namespace velmora::policy
