#pragma once

#include "analyzer/Readout.h"

#include <optional>
#include <string>
#include <vector>

namespace sondrel
{
// A published loudness target and true-peak ceiling: a broadcaster's or platform's delivery
// specification. "normalised" ones are the streaming services that level playback themselves:
// their loudness never fails, the check reports the gain the service will apply.
struct DeliverySpec
{
    std::string name, title, kind;
    double targetLufs = 0.0;
    std::optional<double> toleranceLu;
    double maxTruePeakDbtp = 0.0;
};

std::vector<DeliverySpec> deliverySpecs();
std::optional<DeliverySpec> findDeliverySpec(const std::string& name);
std::string deliverySpecNames(); // comma-separated, sorted

// The verdict as one JSON object (the catalogue scan writes the same keys and values) and the
// reason it fails, empty when it passes.
struct SpecVerdict
{
    std::string json;
    std::string reason;
};
SpecVerdict checkDeliverySpec(const DeliverySpec& spec, const velmora::analyzer::Readout& readout);
} // namespace sondrel
