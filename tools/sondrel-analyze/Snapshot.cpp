#include "Snapshot.h"

#include "PluginEditor.h"

#include <cmath>

namespace sondrel
{
namespace
{
constexpr double tickSeconds = 0.05; // the editor refreshes at 20 Hz
} // namespace

Snapshot::Snapshot(VelmoraSondrelProcessor& processor, double sampleRate)
    : editor(std::make_unique<VelmoraSondrelEditor>(processor))
    , framesPerTick(sampleRate * tickSeconds)
{
    // Ticks come from the audio's own time, not the wall clock.
    editor->stopTimer();
}

Snapshot::~Snapshot() = default;

void Snapshot::advanceTo(long long framesDone)
{
    while (static_cast<double>(ticks + 1) * framesPerTick <= static_cast<double>(framesDone))
    {
        ++ticks;
        editor->timerCallback();
    }
}

bool Snapshot::write(const std::string& path, std::string& reason)
{
    return writePng(editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f), path, reason);
}

bool writePng(const juce::Image& image, const std::string& path, std::string& reason)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
    if (!file.getParentDirectory().createDirectory())
    {
        reason = "cannot create the folder " + file.getParentDirectory().getFullPathName().toStdString();
        return false;
    }

    const auto temp = file.getSiblingFile(file.getFileName() + ".part");
    {
        juce::FileOutputStream stream(temp);
        if (!stream.openedOk() || !stream.setPosition(0) || !stream.truncate().wasOk())
        {
            reason = "cannot write " + file.getFullPathName().toStdString();
            return false;
        }
        juce::PNGImageFormat png;
        if (!png.writeImageToStream(image, stream))
        {
            temp.deleteFile();
            reason = "cannot encode the PNG";
            return false;
        }
    }
    // Replace the picture whole, so a failed run never leaves a truncated PNG behind.
    if (!temp.moveFileTo(file))
    {
        temp.deleteFile();
        reason = "cannot write " + file.getFullPathName().toStdString();
        return false;
    }
    return true;
}

bool pictureIsFolder(const std::string& option)
{
    return !option.empty() &&
           (option.back() == '/' ||
            juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(option)).isDirectory());
}

std::string picturePathFor(const std::string& option, const std::string& inputName)
{
    if (!pictureIsFolder(option))
        return option;
    const auto stem = juce::File::getCurrentWorkingDirectory()
                          .getChildFile(juce::String(inputName))
                          .getFileNameWithoutExtension();
    auto folder = option;
    if (folder.back() != '/')
        folder += '/';
    return folder + stem.toStdString() + ".png";
}
} // namespace sondrel
