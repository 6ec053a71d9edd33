#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace sondrel
{
// How long a FIFO may wait for a writer before it counts as failed, and how much of a stream
// (standard input, a FIFO) is kept for reading: the readers seek, so a stream is spooled first.
constexpr int fifoWriterWaitSeconds = 5;
constexpr juce::int64 spoolLimitBytes = juce::int64(4) << 30;

// Opens an input by its raw bytes, exactly as the operating system names it (no conversion
// through UTF-8, so a Latin-1 name opens the file it names). "-" is standard input. Standard
// input and FIFOs are spooled to an unlinked temporary file, up to spoolLimitBytes; a FIFO that no
// writer opens within fifoWriterWaitSeconds fails instead of holding up a batch. On failure
// returns null and a one-line reason.
std::unique_ptr<juce::InputStream> openRawInput(const std::string& path, std::string& reason);

// The frame count of a FLAC stream's STREAMINFO block (36 bits), or -1 when the stream does not
// start with one. The stream's position is restored.
juce::int64 flacStreamInfoFrames(juce::InputStream& stream);
} // namespace sondrel
