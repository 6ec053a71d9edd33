#pragma once

#include "Analysis.h"

#include "policy/Verification.h"

#include <optional>
#include <string>

namespace sondrel
{
struct InputInfo
{
    std::string name;
    double sampleRate = 0.0;
    int channels = 0;
    long long frames = 0;
    bool reel = false;
};

// The result of --check: the Result mode's verification and, when it fails, why.
struct CheckResult
{
    velmora::policy::Verification verification;
    std::string reason; // empty when the file passes
};

CheckResult check(const Analysis& analysis);

// One JSON object on one line (no trailing newline); non-finite numbers are written as null.
std::string jsonReport(const InputInfo& input, const Analysis& analysis,
                       const std::optional<CheckResult>& verdict);

// A readable multi-line report with units, lit verdicts, targets and the chain suggestion.
std::string textReport(const InputInfo& input, const Analysis& analysis,
                       const std::optional<CheckResult>& verdict);
} // namespace sondrel
