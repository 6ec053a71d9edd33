/*
 * Reads a Source in order through one reused buffer, handing each block and its start frame to a
 * consumer. It stops at the end, on a short read or on an error. truncationReason words the note
 * for a source whose header promises more frames than it holds.
 */
#include "Blocks.h"

#include <algorithm>

namespace sondrel
{
juce::int64 readBlocks(Source& source, int blockSize, const BlockLimit& limit, const BlockConsumer& consume,
                       std::string& reason)
{
    const int channels = source.channels();
    // A block size of zero or less becomes one frame, so the loop always advances.
    blockSize = std::max(1, blockSize);
    juce::AudioBuffer<float> buffer(channels, blockSize);
    const juce::int64 total = source.frames();
    juce::int64 done = 0;
    while (done < total)
    {
        juce::int64 count = std::min(static_cast<juce::int64>(blockSize), total - done);
        if (limit)
            count = std::min(count, limit(done));
        // Only the block's frame count changes: avoidReallocating keeps the memory, so blocks
        // after the first cost no allocation.
        buffer.setSize(channels, static_cast<int>(count), false, false, true);
        const int got = source.read(buffer, done, static_cast<int>(count));
        if (got < 0)
        {
            reason = "read error at frame " + std::to_string(done);
            return -1;
        }
        if (got == 0)
            break; // a cut-short file ends here
        // keepExistingContent keeps the frames just read while the size shrinks to what the source
        // delivered.
        buffer.setSize(channels, got, true, false, true);
        consume(buffer, done);
        done += got;
        // A short read means the source has no more, so the loop stops here rather than asking
        // again.
        if (got < count)
            break;
    }
    return done;
}

std::string truncationReason(const Source& source)
{
    return "cut short: the header promises " + std::to_string(source.claimedFrames()) +
           " frames but the file holds only " + std::to_string(source.frames()) +
           "; the figures cover those frames";
}
} // namespace sondrel
