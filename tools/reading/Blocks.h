#pragma once

#include "Source.h"

#include <functional>
#include <string>

namespace sondrel
{
// Receives each block read: `block` holds exactly the frames read, which start at frame `start`.
using BlockConsumer = std::function<void(juce::AudioBuffer<float>& block, juce::int64 start)>;
// The most frames the next block may hold, given the frames read so far (for a caller that must
// stop at exact frames); null for no limit beyond the block size.
using BlockLimit = std::function<juce::int64(juce::int64 framesDone)>;

// Reads a source from its first frame to its end in blocks of at most `blockSize` frames, one
// buffer reused throughout, so that a file of any length needs the memory of one block. Stops
// early where a cut-short file ends. Returns the frames read, or -1 with a one-line reason when the
// file could not be read.
juce::int64 readBlocks(Source& source, int blockSize, const BlockLimit& limit, const BlockConsumer& consume,
                       std::string& reason);

// Why a cut-short source's figures are not those of the whole file (for a source that truncated()).
std::string truncationReason(const Source& source);
} // namespace sondrel
