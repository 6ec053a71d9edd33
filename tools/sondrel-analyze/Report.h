#pragma once

#include "Record.h"

#include <optional>
#include <string>

namespace sondrel
{
// A readable multi-line report with units, lit verdicts, targets and the chain suggestion.
std::string textReport(const InputInfo& input, const Analysis& analysis,
                       const std::optional<CheckResult>& verdict);
} // namespace sondrel
