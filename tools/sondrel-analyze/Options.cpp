#include "Options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sondrel
{
namespace
{
bool parseBlockSize(const char* text, int& out)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 65536)
        return false;
    out = static_cast<int>(value);
    return true;
}
} // namespace

const char* usageText()
{
    return "usage: sondrel-analyze [--json] [--profile studio|reel] [--block N] [--mode source|result]\n"
           "                       [--snapshot PATH.png|DIR/] [FILE ...]\n"
           "Without FILE, a built-in 30-second demo signal is analysed.\n";
}

bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error)
{
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;

        if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-")
        {
            options.files.push_back(arg);
        }
        else if (arg == "--")
        {
            filesOnly = true;
        }
        else if (arg == "--json")
        {
            options.json = true;
        }
        else if (arg == "--profile" && hasValue)
        {
            const std::string value = argv[++i];
            if (value != "studio" && value != "reel")
            {
                error = "--profile takes studio or reel, not '" + value + "'";
                return false;
            }
            options.reel = value == "reel";
        }
        else if (arg == "--block" && hasValue)
        {
            if (!parseBlockSize(argv[++i], options.blockSize))
            {
                error = "--block takes a whole number of frames from 1 to 65536";
                return false;
            }
        }
        else if (arg == "--mode" && hasValue)
        {
            const std::string value = argv[++i];
            if (value != "source" && value != "result")
            {
                error = "--mode takes source or result, not '" + value + "'";
                return false;
            }
            options.resultMode = value == "result";
        }
        else if (arg == "--snapshot" && hasValue)
        {
            options.snapshot = argv[++i];
            if (options.snapshot.empty())
            {
                error = "--snapshot needs a path";
                return false;
            }
        }
        else if (arg == "--profile" || arg == "--block" || arg == "--mode" || arg == "--snapshot")
        {
            error = arg + " needs a value";
            return false;
        }
        else
        {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}
} // namespace sondrel
