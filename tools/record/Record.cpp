/*
 * Turns one input's measurements into a single line of JSON and builds the --check verdict with
 * its reason text. Every object is built as nlohmann::ordered_json, so keys come out in the order
 * they are written here: first the file name from fileJson, then the input's facts, then readout,
 * chain, report and the optional check and error. check() runs the policy verification and appends
 * one clause for each failed rule to a single reason string.
 */
#include "Record.h"

#include "Names.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>

namespace sondrel
{
namespace
{
using velmora::analyzer::Readout;
using velmora::policy::ChainSettings;

using Json = nlohmann::ordered_json;

// Copies the Readout fields one to one, so a new Readout field appears in the JSON only once it is
// added here.
Json readoutJson(const Readout& r)
{
    return Json{{"integratedLufs", r.integratedLufs},
                {"shortTermLufs", r.shortTermLufs},
                {"truePeakMaxDbtp", r.truePeakMaxDbtp},
                {"truePeakShortDbtp", r.truePeakShortDbtp},
                {"samplePeakMaxDbfs", r.samplePeakMaxDbfs},
                {"clipCount", r.clipCount},
                {"crestDb", r.crestDb},
                {"tiltDb", r.tiltDb},
                {"bandShares", r.bandShares},
                {"monoLossDb", r.monoLossDb},
                {"spectrumValid", r.spectrumValid},
                {"integratedValid", r.integratedValid},
                {"signalPresent", r.signalPresent},
                {"subLevel", r.subLevel},
                {"preClipped", r.preClipped},
                {"alreadyDense", r.alreadyDense},
                {"monoFragile", r.monoFragile},
                {"subShare", r.subShare},
                {"stagingDb", r.stagingDb},
                {"gainToTargetDb", r.gainToTargetDb},
                {"tiltDeltaDb", r.tiltDeltaDb},
                {"subTrimDb", r.subTrimDb},
                {"widthFactor", r.widthFactor},
                {"ceilingDbtp", r.ceilingDbtp}};
}

// The enum settings are written as their integer values, so a reader of the JSON must map the
// numbers back to the enums.
Json chainJson(const ChainSettings& c)
{
    return Json{{"stage", {{"gainDb", c.stage.gainDb}, {"widthFactor", c.stage.widthFactor}}},
                {"charge",
                 {{"comp", c.charge.comp},
                  {"extra1", c.charge.extra1},
                  {"extra2", c.charge.extra2},
                  {"drive", c.charge.drive},
                  {"driveCharacter", static_cast<int>(c.charge.driveCharacter)},
                  {"colourAmount", c.charge.colourAmount},
                  {"colour", static_cast<int>(c.charge.colour)},
                  {"hpMode", static_cast<int>(c.charge.hpMode)},
                  {"mixPercent", c.charge.mixPercent}}},
                {"tone",
                 {{"lowDb", c.tone.lowDb},
                  {"presenceDb", c.tone.presenceDb},
                  {"extra", c.tone.extra},
                  {"highDb", c.tone.highDb}}},
                {"clip",
                 {{"ceilingDb", c.clip.ceilingDb},
                  {"kneePercent", c.clip.kneePercent},
                  {"tiltPercent", c.clip.tiltPercent},
                  {"extra", c.clip.extra}}},
                {"limit",
                 {{"ceilingDbtp", c.limit.ceilingDbtp},
                  {"attackMs", c.limit.attackMs},
                  {"extra", c.limit.extra},
                  {"flag", c.limit.flag}}},
                {"targetLufs", c.targetLufs}};
}

// "truncated" is derived here rather than read from the source: it is true when fewer frames were
// analysed than the header promised.
Json reportJson(const Analysis& a)
{
    // nlohmann writes NaN as null: a value that the material cannot give.
    return Json{
        {"momentaryMaxLufs", a.report.momentaryMaxLufs}, {"shortTermMaxLufs", a.report.shortTermMaxLufs},
        {"loudnessRangeLu", a.report.loudnessRangeLu},   {"plrDb", plrDb(a.readout)},
        {"truncated", a.framesRead < a.claimedFrames},   {"framesRead", a.framesRead},
        {"nonFiniteFrames", a.readout.nonFiniteFrames}};
}

// Example: a Latin-1 name made of the single byte E9 is not UTF-8, so "file" reads "\xE9" and
// "fileBytes" reads "e9".
Json fileJson(const std::string& name)
{
    if (isUtf8(name))
        return Json{{"file", name}};
    return Json{{"file", displayName(name)}, {"fileBytes", hexBytes(name)}};
}

// "passed" follows from the reason alone, so frames that are not finite fail the check even when
// loudness and true peak pass.
Json checkJson(const CheckResult& c)
{
    const auto& v = c.verification;
    return Json{{"passed", c.reason.empty()},
                {"loudnessLufs", v.loudnessLufs},
                {"loudnessDifferenceDb", v.loudnessDifferenceDb},
                {"loudnessPasses", v.loudnessPasses},
                {"truePeakDbtp", v.truePeakDbtp},
                {"truePeakPasses", v.truePeakPasses},
                {"aacRisk", v.aacRisk},
                {"reason", c.reason}};
}

// Formats one double with a printf pattern into a 64-character buffer; for example, "%+.1f LU"
// applied to -1.2 gives "-1.2 LU".
std::string format(const char* fmt, double v)
{
    char text[64];
    std::snprintf(text, sizeof(text), fmt, v);
    return text;
}
} // namespace

// Example: a true peak of -1.0 dBTP over an integrated loudness of -14.0 LUFS gives 13.0 dB.
double plrDb(const Readout& r)
{
    return r.integratedValid ? r.truePeakMaxDbtp - r.integratedLufs
                             : std::numeric_limits<double>::quiet_NaN();
}

CheckResult check(const Analysis& analysis)
{
    // The reason starts empty, and each failed rule appends its clause, joined to any earlier one
    // by "; ".
    CheckResult result{velmora::policy::verify(analysis.readout, analysis.profile), {}};
    const auto& v = result.verification;
    const auto& p = analysis.profile;
    // Example: a reading of -15.2 LUFS against a target of -14.0 reads "loudness -15.2 LUFS is
    // -1.2 LU from the target -14.0 LUFS (0.5 allowed)".
    if (!v.loudnessPasses)
        result.reason += "loudness " + format("%.1f LUFS", v.loudnessLufs) + " is " +
                         format("%+.1f LU", v.loudnessDifferenceDb) + " from the target " +
                         format("%.1f LUFS", p.targetLufs) + " (0.5 allowed)";
    if (!v.truePeakPasses)
        result.reason += std::string(result.reason.empty() ? "" : "; ") + "true peak " +
                         format("%.2f dBTP", v.truePeakDbtp) + " is over the ceiling " +
                         format("%.1f dBTP", p.ceilingDbtp) + " (0.1 allowed)";
    // Samples that are not numbers were measured as silence: the figures cannot vouch for them.
    if (const auto n = analysis.readout.nonFiniteFrames; n > 0)
        result.reason += std::string(result.reason.empty() ? "" : "; ") + std::to_string(n) +
                         (n == 1 ? " frame holds" : " frames hold") + " samples that are not finite numbers";
    return result;
}

std::string jsonReport(const InputInfo& input, const Analysis& analysis,
                       const std::optional<CheckResult>& verdict, const std::string& error)
{
    Json json = fileJson(input.name);
    // update() appends keys that are not there yet, so these follow "file" and "fileBytes" in the
    // output.
    json.update(Json{{"sampleRate", input.sampleRate},
                     {"channels", input.channels},
                     {"frames", input.frames},
                     {"profile", input.reel ? "reel" : "studio"}});
    // "mono" is written only for one-channel inputs; it says whether the loudness was counted once
    // or as dual mono.
    if (input.channels == 1)
        json["mono"] = analysis.singleChannel ? "single" : "dual";
    json.update(Json{{"readout", readoutJson(analysis.readout)},
                     {"chain", chainJson(analysis.chain)},
                     {"report", reportJson(analysis)}});
    // "check" appears only when a verdict was passed in, and "error" only when the error is not
    // empty, so consumers must treat both keys as optional.
    if (verdict)
        json["check"] = checkJson(*verdict);
    if (!error.empty())
        json["error"] = error;
    // Every text in it is UTF-8 by now (displayName); the handler is only a last guard.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Uses the same "file"/"fileBytes" keys as jsonReport, so a consumer finds an input's name the
// same way on success and on failure.
std::string jsonError(const std::string& name, const std::string& error)
{
    auto json = fileJson(name);
    json["error"] = error;
    // An indent of -1 keeps the output on one line, and replace puts U+FFFD in place of any
    // invalid UTF-8 rather than throwing.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace sondrel
