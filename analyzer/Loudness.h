#pragma once

#include "analyzer/Logarithm.h"

namespace velmora::analyzer
{
// Loudness of a K-weighted mean square (left plus right). The 1e-30 keeps digital silence finite
// (-300.691 LUFS). Every place that compares a level with a gate uses this one definition, so a
// level computed when a block is stored equals the one a later pass would compute.
inline double lufsOf(double meanSquare) noexcept
{
    return -0.691 + 10.0 * portableLog10(meanSquare + 1e-30);
}
} // namespace velmora::analyzer
