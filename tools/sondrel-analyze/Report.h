#pragma once

#include "Analysis.h"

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

// One JSON object on one line (no trailing newline); non-finite numbers are written as null.
std::string jsonReport(const InputInfo& input, const Analysis& analysis);

// A readable multi-line report with units, lit verdicts, targets and the chain suggestion.
std::string textReport(const InputInfo& input, const Analysis& analysis);
} // namespace sondrel
