#include "Snapshot.h"

#include "PluginEditor.h"

#include "Names.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

namespace
{
// Creates the folder and any missing parents, by their bytes.
bool makeFolders(const std::string& folder, std::string& reason)
{
    for (size_t at = 1; at <= folder.size(); ++at)
    {
        if (at < folder.size() && folder[at] != '/')
            continue;
        const auto part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
        {
            reason = "cannot create the folder " + displayName(part) + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat info
    {
    };
    if (folder.empty() || (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
        return true;
    reason = displayName(folder) + " is not a folder";
    return false;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

bool writePng(const juce::Image& image, const std::string& path, std::string& reason)
{
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, encoded))
    {
        reason = "cannot encode the PNG";
        return false;
    }

    const auto slash = path.rfind('/');
    const auto folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!makeFolders(folder, reason))
        return false;

    // The picture is written beside its place under a temporary name and moved there only once
    // every byte is known to be on disk: a failed write (a full disk) never replaces a good one.
    auto temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
    {
        reason = "cannot write " + displayName(path) + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a picture gets the usual permissions. The mask can only be
    // read by setting it, and pictures are written one at a time (the GUI lock or the main thread).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool written = ::fchmod(fd, 0666 & ~mask) == 0 &&
                         writeAll(fd, static_cast<const char*>(encoded.getData()), encoded.getDataSize()) &&
                         ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0)
    {
        reason = "cannot write " + displayName(path) + ": " + std::strerror(written ? errno : error);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool pictureIsFolder(const std::string& option)
{
    struct stat info
    {
    };
    return !option.empty() &&
           (option.back() == '/' || (::stat(option.c_str(), &info) == 0 && S_ISDIR(info.st_mode)));
}

std::string picturePathFor(const std::string& option, const std::string& pictureName)
{
    if (!pictureIsFolder(option))
        return option;
    return option.back() == '/' ? option + pictureName : option + "/" + pictureName;
}
} // namespace sondrel
