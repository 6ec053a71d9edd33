#pragma once

#include "Source.h"

#include "PluginProcessor.h"
#include "policy/ChainSettings.h"

#include <functional>

namespace sondrel
{
struct Analysis
{
    velmora::analyzer::Readout readout{};
    velmora::analyzer::Profile profile{};
    velmora::policy::ChainSettings chain{};
};

// Called after every processed block with the frames measured so far.
using BlockHook = std::function<void(juce::int64 framesDone)>;

// Runs the source through the real processor, as a host would: prepared at the source's own
// rate, fed in host-sized blocks, mono sources as a mono input.
bool analyse(Source& source, VelmoraSondrelProcessor& processor, int blockSize, const BlockHook& afterBlock,
             Analysis& result, std::string& reason);
} // namespace sondrel
