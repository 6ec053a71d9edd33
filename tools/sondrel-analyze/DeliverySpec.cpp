/*
 * Loads delivery specifications from an embedded JSON text and judges an analyzer readout against
 * one of them. deliverySpecs parses the whole catalogue on every call, and both findDeliverySpec
 * and deliverySpecNames build on it, so each lookup parses afresh. checkDeliverySpec tests the
 * true-peak maximum against the ceiling and, except for "normalised" specs, the integrated
 * loudness against target and tolerance. It returns a JSON verdict and a reason that joins every
 * failure with "; ".
 */
#include "DeliverySpec.h"

#include "DeliverySpecsData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sondrel
{
namespace
{
using Json = nlohmann::ordered_json;

// A measured value exactly on a published limit passes; this absorbs the binary representation of
// decimal limits, far below any difference a meter can resolve.
constexpr double edge = 1e-9;

// snprintf cuts any longer result to fit the 64-byte buffer, which is ample for the short number
// patterns used below.
std::string format(const char* fmt, double v)
{
    char text[64];
    std::snprintf(text, sizeof(text), fmt, v);
    return text;
}
} // namespace

std::vector<DeliverySpec> deliverySpecs()
{
    std::vector<DeliverySpec> specs;
    const auto data = Json::parse(deliverySpecsJson);
    for (const auto& s : data["specs"])
    {
        DeliverySpec spec{s["name"],       s["title"],   s["kind"],
                          s["targetLufs"], std::nullopt, s["maxTruePeakDbtp"]};
        // A null tolerance leaves the field empty, and the check reads empty as zero: the loudness
        // must then match the target to within edge.
        if (!s["toleranceLu"].is_null())
            spec.toleranceLu = s["toleranceLu"].get<double>();
        specs.push_back(spec);
    }
    return specs;
}

std::optional<DeliverySpec> findDeliverySpec(const std::string& name)
{
    // Returns the first spec whose name matches exactly; an unknown name gives nullopt.
    for (const auto& spec : deliverySpecs())
        if (spec.name == name)
            return spec;
    return std::nullopt;
}

std::string deliverySpecNames()
{
    std::vector<std::string> names;
    for (const auto& spec : deliverySpecs())
        names.push_back(spec.name);
    // Sorting keeps the list in the same order whatever order the catalogue holds.
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

SpecVerdict checkDeliverySpec(const DeliverySpec& spec, const velmora::analyzer::Readout& r)
{
    // An invalid integrated reading becomes empty: JSON null, and a failed loudness test for every
    // kind but "normalised".
    const std::optional<double> lufs =
        r.integratedValid ? std::optional<double>(r.integratedLufs) : std::nullopt;
    const double peak = r.truePeakMaxDbtp;
    const bool peakPasses = peak <= spec.maxTruePeakDbtp + edge;

    std::string reason;
    Json json{{"spec", spec.name},
              {"loudnessLufs", lufs ? Json(*lufs) : Json()},
              {"truePeakDbtp", peak},
              {"truePeakPasses", peakPasses}};
    bool loudPasses = true;
    if (spec.kind == "normalised")
    {
        // The service levels the material itself; what matters is the gain it will apply.
        json["platformGainDb"] = lufs ? Json(spec.targetLufs - *lufs) : Json();
    }
    else
    {
        if (!lufs)
        {
            loudPasses = false;
            reason = "no gated loudness (silent or too short)";
        }
        else
        {
            const double difference = *lufs - spec.targetLufs;
            // With a target of -23, a tolerance of 1 and a reading of -25.3, the difference is
            // -2.3 and the loudness fails.
            loudPasses = std::abs(difference) <= spec.toleranceLu.value_or(0.0) + edge;
            if (!loudPasses)
                reason = "loudness " + format("%.1f", *lufs) + " LUFS is " + format("%+.1f", difference) +
                         " LU from the target " + format("%.1f", spec.targetLufs) + " LUFS (" +
                         format("%g", spec.toleranceLu.value_or(0.0)) + " allowed)";
        }
        json["loudnessDifferenceDb"] = lufs ? Json(*lufs - spec.targetLufs) : Json();
    }
    json["loudnessPasses"] = loudPasses;
    if (!peakPasses)
        reason += (reason.empty() ? "" : "; ") + std::string("true peak ") + format("%.2f", peak) +
                  " dBTP is over the ceiling " + format("%.1f", spec.maxTruePeakDbtp) + " dBTP";
    // Samples that are not numbers were measured as silence: the figures cannot vouch for them.
    const bool samplesUsable = r.nonFiniteFrames == 0;
    if (!samplesUsable)
        reason += (reason.empty() ? "" : "; ") + std::to_string(r.nonFiniteFrames) +
                  (r.nonFiniteFrames == 1 ? " frame holds" : " frames hold") + " samples that are not finite numbers";
    json["passed"] = loudPasses && peakPasses && samplesUsable;
    json["reason"] = reason;
    // The replace handler swaps invalid UTF-8, such as in a spec name, for a replacement character
    // instead of throwing.
    return {json.dump(-1, ' ', false, Json::error_handler_t::replace), reason};
}
} // namespace sondrel
