#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace sondrel
{
// What the front door found in a file before any of JUCE's readers sees it.
struct Admission
{
    enum class Container
    {
        wav,
        aiff,
        flac,
        ogg
    };

    Container container = Container::wav;
    // PCM files: the rate and channels of the header that was checked.
    double sampleRate = 0.0;
    int channels = 0;
    // Compressed files: the most frames the file's bytes can hold; a decoder that claims more
    // is believing a damaged header.
    juce::int64 maxFrames = 0;
};

// Checks an audio file's container structure in bounded time and memory, without allocating
// anything a declared size asks for, and returns the stream that JUCE's reader may be given.
//
// WAV (RIFF and RF64) and AIFF/AIFF-C: the chunks are walked here and the format is checked
// (1 or 2 channels, 8/16/24/32-bit integer or 32/64-bit float samples, block align matching,
// a rate from 1 Hz to 1 MHz, every chunk within the file). The stream returned shows JUCE a
// minimal header written here, followed by the file's audio data and nothing else: no
// metadata chunk ever reaches JUCE's parsers. 64-bit float samples are shown as 32-bit float,
// which is what JUCE's readers produce from any sample anyway.
//
// FLAC and Ogg: the stream is returned as it is, after a walk of the Ogg pages (or the FLAC
// stream header) that bounds the frames the file can hold.
//
// The source stream must be able to seek. On failure returns null and a one-line reason.
std::unique_ptr<juce::InputStream> admit(std::unique_ptr<juce::InputStream> source, Admission& admission,
                                         std::string& reason);
} // namespace sondrel
