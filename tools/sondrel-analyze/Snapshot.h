#pragma once

#include "PluginProcessor.h"

#include <memory>
#include <string>

class VelmoraSondrelEditor;

namespace sondrel
{
// The plug-in's real window, driven at its own refresh rate in simulated time while audio is
// analysed, so the final picture is what a user would have seen at the end of playback.
class Snapshot
{
public:
    Snapshot(VelmoraSondrelProcessor& processor, double sampleRate);
    ~Snapshot();

    // Runs the editor's refresh tick once for every 50 ms of audio measured so far.
    void advanceTo(long long framesDone);

    // Writes the window as a PNG; returns false with a reason on failure.
    bool write(const std::string& path, std::string& reason);

private:
    std::unique_ptr<VelmoraSondrelEditor> editor;
    double framesPerTick;
    long long ticks = 0;
};

// Where a picture of one input goes (--snapshot, --plot): the path itself, or the input's picture
// name (see pictureNames) in the folder when the path names one (ends in '/' or is an existing
// directory). Paths are bytes, never converted.
std::string picturePathFor(const std::string& option, const std::string& pictureName);
bool pictureIsFolder(const std::string& option);

// Writes the image as a PNG, replacing the file whole only once it is completely written; returns
// false with a reason on failure.
bool writePng(const juce::Image& image, const std::string& path, std::string& reason);
} // namespace sondrel
