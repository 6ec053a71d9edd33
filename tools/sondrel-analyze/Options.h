#pragma once

#include <string>
#include <vector>

namespace sondrel
{
struct Options
{
    bool json = false;
    bool reel = false;
    int blockSize = 512;
    bool resultMode = false;
    std::string snapshot; // PNG path, or a folder (ending in '/') for one PNG per input
    std::vector<std::string> files;
};

// Parses the command line; on a usage error returns false with a message in `error`.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

const char* usageText();
} // namespace sondrel
