#pragma once

#include <type_traits>

namespace velmora::analyzer
{
// The targets one profile judges material against. Other code recognises the reel profile by
// comparing `name` with "reel" as text, so `name` must point to a string that outlives the program's
// use of it (the built-in profiles use string literals).
struct Profile
{
    const char* name = "";
    double targetLufs = 0.0;   // integrated loudness of the finished result
    double ceilingDbtp = 0.0;  // true-peak ceiling of the finished result
    double tiltTargetDb = 0.0; // spectral tilt the material should have
    double stagingLufs = 0.0;  // loudness at which material should enter the chain
};

static_assert(std::is_trivially_copyable_v<Profile>);

Profile profileStudio() noexcept;
Profile profileReel() noexcept;
} // namespace velmora::analyzer
