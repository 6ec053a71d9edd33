#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

namespace sondrel
{
// Audio to analyse: a file read through JUCE's formats, or the built-in demo signal.
class Source
{
public:
    virtual ~Source() = default;

    virtual double sampleRate() const = 0;
    virtual int channels() const = 0;
    // Frames that hold audio; fewer than claimedFrames() when the file was cut short. For a
    // compressed file this is known only once reading has reached the end of its audio.
    virtual juce::int64 frames() const = 0;
    // Frames that the file's header promises.
    virtual juce::int64 claimedFrames() const { return frames(); }
    bool truncated() const { return frames() < claimedFrames(); }
    // Fills `count` frames of `buffer` (one channel per source channel) from frame `start` and
    // returns how many of them hold audio: `count`, fewer where a cut-short file ends, or -1 when
    // the file could not be read.
    virtual int read(juce::AudioBuffer<float>& buffer, juce::int64 start, int count) = 0;
};

// Opens a file; on failure returns null and a one-line reason.
std::unique_ptr<Source> openFile(const std::string& path, std::string& reason);
// The same for a file's bytes in a stream that can seek (a file, or memory).
std::unique_ptr<Source> openStream(std::unique_ptr<juce::InputStream> stream, std::string& reason);

// About 30 s of deterministic stereo material: low end, transients and a stereo image.
std::unique_ptr<Source> makeDemoSource(double sampleRate = 48000.0, double seconds = 30.0);
} // namespace sondrel
