#pragma once

#include "Record.h"
#include "Source.h"

#include "PluginProcessor.h"

#include <functional>

namespace sondrel
{
// Called after every processed block with the frames measured so far.
using BlockHook = std::function<void(juce::int64 framesDone)>;

// Runs the source through the real processor, as a host would: prepared at the source's own
// rate, fed in host-sized blocks, mono sources as a mono input. The loudness report is measured
// from the same samples beside it. With `locatePeak`, the time of the true-peak maximum is found
// as well (for the plot). With `monoDual`, a mono source's loudness reads as the plug-in reads it
// (the channel counted twice); otherwise the channel counts once, as BS.1770 weights it.
bool analyse(Source& source, VelmoraSondrelProcessor& processor, int blockSize, bool locatePeak,
             bool monoDual, const BlockHook& afterBlock, Analysis& result, std::string& reason);
} // namespace sondrel
