#include "Report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace sondrel
{
namespace
{
using velmora::analyzer::Readout;
using velmora::policy::ChainSettings;

std::string number(double v)
{
    if (!std::isfinite(v))
        return "null";
    char text[32];
    // Shortest text that reads back as the same double.
    const auto result = std::to_chars(text, text + sizeof(text), v);
    return std::string(text, result.ptr);
}

std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (const char ch : s)
    {
        const auto c = static_cast<unsigned char>(ch);
        switch (c)
        {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20)
                {
                    char esc[8];
                    std::snprintf(esc, sizeof(esc), "\\u%04x", c);
                    out += esc;
                }
                else
                {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// Builds one JSON object from key/value pairs whose values are already JSON text.
class Object
{
public:
    Object& add(const char* key, const std::string& json)
    {
        text += (text.empty() ? "{" : ",") + quoted(key) + ":" + json;
        return *this;
    }
    Object& add(const char* key, double v) { return add(key, number(v)); }
    Object& add(const char* key, int v) { return add(key, std::to_string(v)); }
    Object& add(const char* key, bool v) { return add(key, std::string(v ? "true" : "false")); }
    std::string str() const { return text.empty() ? "{}" : text + "}"; }

private:
    std::string text;
};

std::string readoutJson(const Readout& r)
{
    std::string shares = "[";
    for (size_t i = 0; i < r.bandShares.size(); ++i)
        shares += (i > 0 ? "," : "") + number(r.bandShares[i]);
    shares += "]";

    return Object()
        .add("integratedLufs", r.integratedLufs)
        .add("shortTermLufs", r.shortTermLufs)
        .add("truePeakMaxDbtp", r.truePeakMaxDbtp)
        .add("truePeakShortDbtp", r.truePeakShortDbtp)
        .add("samplePeakMaxDbfs", r.samplePeakMaxDbfs)
        .add("clipCount", r.clipCount)
        .add("crestDb", r.crestDb)
        .add("tiltDb", r.tiltDb)
        .add("bandShares", shares)
        .add("monoLossDb", r.monoLossDb)
        .add("spectrumValid", r.spectrumValid)
        .add("integratedValid", r.integratedValid)
        .add("signalPresent", r.signalPresent)
        .add("subLevel", r.subLevel)
        .add("preClipped", r.preClipped)
        .add("alreadyDense", r.alreadyDense)
        .add("monoFragile", r.monoFragile)
        .add("subShare", r.subShare)
        .add("stagingDb", r.stagingDb)
        .add("gainToTargetDb", r.gainToTargetDb)
        .add("tiltDeltaDb", r.tiltDeltaDb)
        .add("subTrimDb", r.subTrimDb)
        .add("widthFactor", r.widthFactor)
        .add("ceilingDbtp", r.ceilingDbtp)
        .str();
}

std::string chainJson(const ChainSettings& c)
{
    const auto stage = Object().add("gainDb", c.stage.gainDb).add("widthFactor", c.stage.widthFactor).str();
    const auto charge = Object()
                            .add("comp", c.charge.comp)
                            .add("extra1", c.charge.extra1)
                            .add("extra2", c.charge.extra2)
                            .add("drive", c.charge.drive)
                            .add("driveCharacter", static_cast<int>(c.charge.driveCharacter))
                            .add("colourAmount", c.charge.colourAmount)
                            .add("colour", static_cast<int>(c.charge.colour))
                            .add("hpMode", static_cast<int>(c.charge.hpMode))
                            .add("mixPercent", c.charge.mixPercent)
                            .str();
    const auto tone = Object()
                          .add("lowDb", c.tone.lowDb)
                          .add("presenceDb", c.tone.presenceDb)
                          .add("extra", c.tone.extra)
                          .add("highDb", c.tone.highDb)
                          .str();
    const auto clip = Object()
                          .add("ceilingDb", c.clip.ceilingDb)
                          .add("kneePercent", c.clip.kneePercent)
                          .add("tiltPercent", c.clip.tiltPercent)
                          .add("extra", c.clip.extra)
                          .str();
    const auto limit = Object()
                           .add("ceilingDbtp", c.limit.ceilingDbtp)
                           .add("attackMs", c.limit.attackMs)
                           .add("extra", c.limit.extra)
                           .add("flag", c.limit.flag)
                           .str();
    return Object()
        .add("stage", stage)
        .add("charge", charge)
        .add("tone", tone)
        .add("clip", clip)
        .add("limit", limit)
        .add("targetLufs", c.targetLufs)
        .str();
}

std::string format(const char* fmt, double v)
{
    char text[64];
    std::snprintf(text, sizeof(text), fmt, v);
    return text;
}

// Levels below the measurable range read as "-inf" rather than as the -300/-600 floor values.
std::string level(double v, const char* unit, bool empty)
{
    if (empty)
        return std::string("-- ") + unit;
    if (v <= -299.0)
        return std::string("-inf ") + unit;
    return format("%.1f ", v) + unit;
}

const char* word(int value, const char* zero, const char* one, const char* other)
{
    return value == 0 ? zero : value == 1 ? one : other;
}

long rounded(double v)
{
    return std::lround(v); // halves away from zero
}
} // namespace

std::string jsonReport(const InputInfo& input, const Analysis& analysis)
{
    return Object()
        .add("file", quoted(input.name))
        .add("sampleRate", input.sampleRate)
        .add("channels", input.channels)
        .add("frames", std::to_string(input.frames))
        .add("profile", quoted(input.reel ? "reel" : "studio"))
        .add("readout", readoutJson(analysis.readout))
        .add("chain", chainJson(analysis.chain))
        .str();
}

std::string textReport(const InputInfo& input, const Analysis& analysis)
{
    const auto& r = analysis.readout;
    const auto& c = analysis.chain;
    const bool noBlocks = r.shortTermLufs <= -100.0 && !r.signalPresent;
    std::string out;
    char line[256];

    std::snprintf(line, sizeof(line), "%s\n  %.0f Hz, %s, %lld frames (%.1f s), profile %s\n",
                  input.name.c_str(), input.sampleRate, input.channels == 1 ? "mono" : "stereo", input.frames,
                  input.sampleRate > 0 ? static_cast<double>(input.frames) / input.sampleRate : 0.0,
                  input.reel ? "reel" : "studio");
    out += line;

    out += "  Loudness     integrated " +
           (r.integratedValid ? format("%.1f LUFS", r.integratedLufs)
                              : std::string("-- LUFS (not enough signal)")) +
           ", short-term " + level(r.shortTermLufs, "LUFS", noBlocks) + "\n";
    out += "  Peaks        true peak " + level(r.truePeakMaxDbtp, "dBTP", false) + " (last 3 s " +
           level(r.truePeakShortDbtp, "dBTP", noBlocks) + "), sample peak " +
           level(r.samplePeakMaxDbfs, "dBFS", false) + ", clipped frames " + std::to_string(r.clipCount) +
           "\n";
    out += "  Dynamics     crest " + format("%.1f dB", r.crestDb) + ", mono loss " +
           format("%.2f dB", r.monoLossDb) + "\n";

    if (r.spectrumValid)
    {
        static const char* const bands[] = {"20-60", "60-150", "150-400", "400-2k", "2k-6k", "6k-16k"};
        out += "  Spectrum     tilt " + format("%+.1f dB", r.tiltDb) + ", band shares";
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
    if (r.subLevel == 2)
        lit.emplace_back("SUB HEAVY");
    if (r.subLevel == 1)
        lit.emplace_back("SUB LEANING");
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
    for (const auto& v : lit)
        verdicts += (verdicts.empty() ? "" : ", ") + v;
    out += "  Verdicts     " + (verdicts.empty() ? std::string("none") : verdicts) + "\n";

    out += "  Targets      STAGING " + format("%+.1f dB", r.stagingDb) + ", GAIN TO TARGET " +
           format("%+.1f dB", r.gainToTargetDb) + ", TILT DELTA " + format("%+.1f dB", r.tiltDeltaDb) +
           ", SUB TRIM " + format("%+.1f dB", r.subTrimDb) + ", WIDTH " + format("%.2f", r.widthFactor) +
           ", CEILING " + format("%.1f dBTP", r.ceilingDbtp) + "\n";

    const int drive = static_cast<int>(c.charge.driveCharacter);
    const int hp = static_cast<int>(c.charge.hpMode);
    const int colour = static_cast<int>(c.charge.colour);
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
    return out;
}
} // namespace sondrel
