/*
 * Builds the two built-in profiles, each named by a string literal that outlives its use.
 */
#include "analyzer/Profile.h"

namespace velmora::analyzer
{
Profile profileStudio() noexcept
{
    // Fields in declaration order: name, target LUFS, ceiling dBTP, tilt dB, staging LUFS.
    return {"studio", -9.5, -1.5, -15.0, -16.0};
}

Profile profileReel() noexcept
{
    return {"reel", -8.5, -1.0, -13.0, -14.0};
}
} // namespace velmora::analyzer
