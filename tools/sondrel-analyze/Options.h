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
    std::string snapshot;  // PNG path, or a folder (ending in '/') for one PNG per input
    std::string plot;      // the same, for the loudness-over-time picture
    bool check = false;    // verify against the profile; exit status 3 when a file fails
    std::string spec;      // with check: a delivery specification instead of the profile
    bool monoDual = false; // a mono file's loudness as dual mono (the plug-in's reading), not once
    int jobs = 0;          // files analysed at once; 0: one per core
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
};

// Parses the command line; on a usage error returns false with a message in `error`.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

const char* usageText();
// The usage line followed by what each option does.
const char* helpText();
} // namespace sondrel
