#include "RawInput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sondrel
{
namespace
{
// A seekable stream over a file descriptor this object owns. JUCE's own file streams take a
// juce::File, whose name is a juce::String: bytes that are not UTF-8 would be lost on the way.
class DescriptorInputStream final : public juce::InputStream
{
public:
    DescriptorInputStream(int descriptor, juce::int64 bytes)
        : fd(descriptor)
        , length(bytes)
    {
    }

    ~DescriptorInputStream() override { ::close(fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition(juce::int64 newPosition) override
    {
        position = juce::jlimit(juce::int64(0), length, newPosition);
        return true;
    }

    int read(void* destBuffer, int maxBytesToRead) override
    {
        auto* out = static_cast<char*>(destBuffer);
        int got = 0;
        while (got < maxBytesToRead)
        {
            const auto n = ::pread(fd, out + got, static_cast<size_t>(maxBytesToRead - got), position);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the end, or an error: the caller sees a short read
            got += static_cast<int>(n);
            position += n;
        }
        return got;
    }

private:
    int fd;
    juce::int64 length;
    juce::int64 position = 0;
};

std::string errorText(int error)
{
    return std::strerror(error);
}

// Copies a stream (a pipe, a FIFO, a terminal) into an unlinked temporary file, so that the
// readers can seek in it. Takes ownership of `source`.
std::unique_ptr<juce::InputStream> spool(int source, std::string& reason)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sondrel-spool-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
    {
        reason = "cannot make a temporary file to hold the stream: " + errorText(errno);
        ::close(source);
        return nullptr;
    }
    ::unlink(name.c_str()); // gone when closed, whatever happens

    std::vector<char> buffer(1 << 16);
    juce::int64 total = 0;
    for (;;)
    {
        const auto n = ::read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            reason = "read error: " + errorText(errno);
            break;
        }
        if (n == 0)
            break;
        if (total + n > spoolLimitBytes)
        {
            reason = "the stream holds more than " + std::to_string(spoolLimitBytes >> 30) +
                     " GiB; give it as a file instead";
            break;
        }
        for (ssize_t written = 0; written < n;)
        {
            const auto w = ::write(fd, buffer.data() + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
            {
                reason = "cannot hold the stream in a temporary file: " + errorText(errno);
                break;
            }
            written += w;
        }
        if (!reason.empty())
            break;
        total += n;
    }
    ::close(source);
    if (!reason.empty())
    {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DescriptorInputStream>(fd, total);
}

// A FIFO opened for reading blocks until a writer opens it, possibly forever. It is opened
// without blocking instead, and given a bounded time for its writer to send something (or to
// close, which is an empty stream).
bool waitForWriter(int fd, std::string& reason)
{
    pollfd p{fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&p, 1, fifoWriterWaitSeconds * 1000);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
    {
        reason = "cannot wait on the FIFO: " + errorText(errno);
        return false;
    }
    if (ready == 0)
    {
        reason = "a FIFO that nothing wrote to within " + std::to_string(fifoWriterWaitSeconds) + " s";
        return false;
    }
    // From here on the reads may block: a writer is there.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}
} // namespace

std::unique_ptr<juce::InputStream> openRawInput(const std::string& path, std::string& reason)
{
    int fd = -1;
    if (path == "-")
    {
        fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0)
        {
            reason = "standard input cannot be read: " + errorText(errno);
            return nullptr;
        }
    }
    else
    {
        // Non-blocking, so that opening a FIFO without a writer returns at once.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
        {
            const int error = errno;
            reason = error == ENOENT || error == ENOTDIR
                         ? "no such file"
                         : "cannot be opened for reading: " + errorText(error);
            return nullptr;
        }
    }

    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
    {
        reason = "cannot be read: " + errorText(errno);
        ::close(fd);
        return nullptr;
    }
    if (S_ISDIR(info.st_mode))
    {
        reason = "is a directory, not an audio file";
        ::close(fd);
        return nullptr;
    }
    if (S_ISREG(info.st_mode))
    {
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        return std::make_unique<DescriptorInputStream>(fd, static_cast<juce::int64>(info.st_size));
    }
    if (S_ISFIFO(info.st_mode) && path != "-" && !waitForWriter(fd, reason))
    {
        ::close(fd);
        return nullptr;
    }
    return spool(fd, reason);
}

juce::int64 flacStreamInfoFrames(juce::InputStream& stream)
{
    // "fLaC", then the first metadata block, which is always STREAMINFO (type 0, 34 bytes): the
    // frame count is the low 4 bits of byte 13 and bytes 14 to 17 of the block.
    const auto start = stream.getPosition();
    unsigned char head[26] = {};
    const bool read = stream.setPosition(0) && stream.read(head, sizeof(head)) == sizeof(head);
    stream.setPosition(start);
    if (!read || std::memcmp(head, "fLaC", 4) != 0 || (head[4] & 0x7f) != 0)
        return -1;
    const unsigned char* info = head + 8;
    juce::int64 frames = info[13] & 0x0f;
    for (int i = 14; i < 18; ++i)
        frames = (frames << 8) | info[i];
    return frames;
}
} // namespace sondrel
