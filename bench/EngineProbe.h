#pragma once

#include "analyzer/AnalyzerCore.h"

namespace velmora::analyzer
{
// Fills the loudness history quickly, through the same append step the engine uses per block.
struct AnalyzerCoreProbe
{
    AnalyzerCore& core;
    void appendGatingBlock(double meanSquare) { core.history.append(meanSquare); }
    double historyBlocks() const { return double(core.history.size()); }
};
} // namespace velmora::analyzer
