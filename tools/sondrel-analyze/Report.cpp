/*
 * Builds the multi-line plain-text report for one input from its analysis, with an optional check
 * verdict last. Helper functions turn values into text: format prints one number, level and maybe
 * turn floor values and missing values into "-inf" and "--", word names an enum value, and rounded
 * gives whole numbers for integer fields. Text of any length is appended to a string; only
 * fixed-size lines go through a 256-byte buffer, which snprintf truncates rather than overruns.
 */
#include "Report.h"

#include "Names.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace sondrel
{
namespace
{
using velmora::analyzer::Readout;

// snprintf truncates anything past 63 characters to fit the buffer.
std::string format(const char* fmt, double v)
{
    char text[64];
    std::snprintf(text, sizeof(text), fmt, v);
    return text;
}

// Levels below the measurable range read as "-inf" rather than as the -300/-600 floor values.
std::string level(double v, const char* unit, bool empty)
{
    // `empty` is for readings that have no blocks to report yet; they read "-- " plus the unit.
    if (empty)
        return std::string("-- ") + unit;
    if (v <= -299.0)
        return std::string("-inf ") + unit;
    return format("%.1f ", v) + unit;
}

// A value the material may not give (NaN) reads "--".
std::string maybe(double v, const char* fmt)
{
    if (!std::isfinite(v))
        return "--";
    // The unit is taken from the format's first space onwards, so "%.1f LUFS" reads "-inf LUFS";
    // each format given here has a space.
    if (v <= -299.0)
        return "-inf" + std::string(std::strchr(fmt, ' '));
    return format(fmt, v);
}

const char* word(int value, const char* zero, const char* one, const char* other)
{
    // 0 maps to `zero`, 1 to `one`, and any other value to `other`.
    return value == 0 ? zero : value == 1 ? one : other;
}

// Returns long to match the %ld conversions in the chain lines.
long rounded(double v)
{
    return std::lround(v); // halves away from zero
}
} // namespace

std::string textReport(const InputInfo& input, const Analysis& analysis,
                       const std::optional<CheckResult>& verdict)
{
    const auto& r = analysis.readout;
    const auto& c = analysis.chain;
    // A short-term reading at or below -100 with no signal present means no short-term block has
    // been measured. The short-term loudness and the last-3-s true peak then read "--" instead of
    // a floor value.
    const bool noBlocks = r.shortTermLufs <= -100.0 && !r.signalPresent;
    std::string out;
    char line[256];

    // The name goes in whole, whatever its length; only the fixed-size parts use `line`.
    const char* channels = input.channels != 1      ? "stereo"
                           : analysis.singleChannel ? "mono (loudness of one channel)"
                                                    : "mono (loudness as dual mono)";
    // The duration is guarded against a zero sample rate and then reads 0.0 s.
    std::snprintf(line, sizeof(line), "  %.0f Hz, %s, %lld frames (%.1f s), profile %s\n", input.sampleRate,
                  channels, input.frames,
                  input.sampleRate > 0 ? static_cast<double>(input.frames) / input.sampleRate : 0.0,
                  input.reel ? "reel" : "studio");
    out += displayName(input.name) + "\n" + line;
    // Reported only when fewer frames could be read than the file claimed.
    if (analysis.framesRead < analysis.claimedFrames)
    {
        std::snprintf(line, sizeof(line),
                      "  CUT SHORT    only %lld of %lld frames are in the file; figures cover those\n",
                      static_cast<long long>(analysis.framesRead),
                      static_cast<long long>(analysis.claimedFrames));
        out += line;
    }

    out += "  Loudness     integrated " +
           (r.integratedValid ? format("%.1f LUFS", r.integratedLufs)
                              : std::string("-- LUFS (not enough signal)")) +
           ", short-term " + level(r.shortTermLufs, "LUFS", noBlocks) + "\n";
    out += "  Peaks        true peak " + level(r.truePeakMaxDbtp, "dBTP", false) + " (last 3 s " +
           level(r.truePeakShortDbtp, "dBTP", noBlocks) + "), sample peak " +
           level(r.samplePeakMaxDbfs, "dBFS", false) + ", clipped frames " + std::to_string(r.clipCount) +
           "\n";
    out += "  Samples      non-finite frames " + std::to_string(r.nonFiniteFrames) +
           (r.nonFiniteFrames > 0 ? " (NaN, infinity or beyond +-1e6, measured as silence)\n" : "\n");
    const auto& rep = analysis.report;
    out += "  Report       momentary max " + maybe(rep.momentaryMaxLufs, "%.1f LUFS") + ", short-term max " +
           maybe(rep.shortTermMaxLufs, "%.1f LUFS") + ", range " + maybe(rep.loudnessRangeLu, "%.1f LU") +
           ", PLR " + maybe(plrDb(r), "%.1f dB") + "\n";
    out += "  Dynamics     crest " + format("%.1f dB", r.crestDb) + ", mono loss " +
           format("%.2f dB", r.monoLossDb) + "\n";

    if (r.spectrumValid)
    {
        static const char* const bands[] = {"20-60", "60-150", "150-400", "400-2k", "2k-6k", "6k-16k"};
        out += "  Spectrum     tilt " + format("%+.1f dB", r.tiltDb) + ", band shares";
        // Six shares, printed as percentages in the order of the band labels above.
        for (size_t i = 0; i < 6; ++i)
            out += std::string(i == 0 ? " " : ", ") + bands[i] + " " +
                   format("%.1f %%", 100.0 * r.bandShares[i]);
        out += "\n";
    }
    else
    {
        out += "  Spectrum     not enough signal for a spectrum\n";
    }

    std::vector<std::string> lit;
    // The sub levels exclude each other: 2 lights SUB HEAVY and 1 lights SUB LEANING.
    if (r.subLevel == 2)
        lit.emplace_back("SUB HEAVY");
    if (r.subLevel == 1)
        lit.emplace_back("SUB LEANING");
    // The tilt verdicts need a valid spectrum; DARK goes by the tilt delta, BRIGHT by the tilt
    // against the profile's target.
    if (r.spectrumValid && r.tiltDeltaDb > 0.0)
        lit.emplace_back("DARK");
    if (r.spectrumValid && r.tiltDb > analysis.profile.tiltTargetDb)
        lit.emplace_back("BRIGHT");
    if (r.preClipped)
        lit.emplace_back("PRE-CLIPPED");
    if (r.alreadyDense)
        lit.emplace_back("ALREADY DENSE");
    if (r.monoFragile)
        lit.emplace_back("MONO FRAGILE");
    std::string verdicts;
    // Lit verdicts are joined with ", " in the fixed order above, or read "none" when none is lit.
    for (const auto& v : lit)
        verdicts += (verdicts.empty() ? "" : ", ") + v;
    out += "  Verdicts     " + (verdicts.empty() ? std::string("none") : verdicts) + "\n";

    out += "  Targets      STAGING " + format("%+.1f dB", r.stagingDb) + ", GAIN TO TARGET " +
           format("%+.1f dB", r.gainToTargetDb) + ", TILT DELTA " + format("%+.1f dB", r.tiltDeltaDb) +
           ", SUB TRIM " + format("%+.1f dB", r.subTrimDb) + ", WIDTH " + format("%.2f", r.widthFactor) +
           ", CEILING " + format("%.1f dBTP", r.ceilingDbtp) + "\n";

    // The chain's choices are cast to int for word(), which names 0, 1 and anything else.
    const int drive = static_cast<int>(c.charge.driveCharacter);
    const int hp = static_cast<int>(c.charge.hpMode);
    const int colour = static_cast<int>(c.charge.colour);
    // The width factor is shown as a whole percentage: 1.25 reads 125 %.
    std::snprintf(line, sizeof(line), "  Chain        STAGE  %+.1f dB, width %ld %%\n", c.stage.gainDb,
                  rounded(c.stage.widthFactor * 100.0));
    out += line;
    std::snprintf(line, sizeof(line),
                  "               CHARGE %s %.1f, HP %s, mix %ld %%, comp %.1f, %s %.1f\n",
                  word(drive, "Mild", "Moderate", "Hot"), c.charge.drive, word(hp, "off", "100", "300"),
                  rounded(c.charge.mixPercent), c.charge.comp, word(colour, "Fat", "Warm", "Bright"),
                  c.charge.colourAmount);
    out += line;
    std::snprintf(line, sizeof(line),
                  "               TONE   low %+.1f dB, presence %+.1f dB, high %+.1f dB\n", c.tone.lowDb,
                  c.tone.presenceDb, c.tone.highDb);
    out += line;
    std::snprintf(line, sizeof(line), "               CLIP   ceiling %.1f dB, knee %ld %%, tilt %ld %%\n",
                  c.clip.ceilingDb, rounded(c.clip.kneePercent), rounded(c.clip.tiltPercent));
    out += line;
    std::snprintf(line, sizeof(line), "               LIMIT  ceiling %.1f dBTP, attack %ld ms\n",
                  c.limit.ceilingDbtp, rounded(c.limit.attackMs));
    out += line;

    // Present only when a check was run; an empty reason means the file passed.
    if (verdict)
        out += "  Check        " +
               (verdict->reason.empty() ? std::string("PASS") : "FAIL: " + verdict->reason) + "\n";
    return out;
}
} // namespace sondrel
