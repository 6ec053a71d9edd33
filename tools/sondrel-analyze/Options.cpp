/*
 * Turns the command line into an Options value, checking each value as it is read and stopping at
 * the first problem with a message in error. Arguments that do not start with '-', a lone "-", and
 * everything after "--" are taken as files. Each value-taking option consumes the following
 * argument, whatever it looks like. usageText and helpText give the text printed for a usage error
 * and for --help.
 */
#include "Options.h"

#include "DeliverySpec.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sondrel
{
namespace
{
// Accepts only a whole decimal string in [lowest, highest]: "", "12x" and values past long's range
// fail, and out is left untouched on failure. strtol still accepts leading spaces and a sign, so "
// 8" and "+8" both give 8.
bool parseWholeNumber(const char* text, long lowest, long highest, int& out)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < lowest || value > highest)
        return false;
    out = static_cast<int>(value);
    return true;
}
} // namespace

const char* usageText()
{
    return "usage: sondrel-analyze [--json] [--profile studio|reel] [--block N] [--mode source|result]\n"
           "                       [--snapshot PATH.png|DIR/] [--plot PATH.png|DIR/] [--check [--spec NAME]]\n"
           "                       [--mono single|dual] [--jobs N] [--help] [--version] [FILE ...]\n"
           "Without FILE, a built-in 30-second demo signal is analysed; FILE - reads standard input.\n";
}

const char* helpText()
{
    // The static is built once, on the first call, so the returned pointer stays valid for the
    // rest of the program.
    static const std::string text =
        std::string(usageText()) +
        "\n"
        "  --json                 one JSON object per file and line\n"
        "  --profile studio|reel  targets to judge against (default studio)\n"
        "  --block N              host block size in frames, 1 to 65536 (default 512)\n"
        "  --mode source|result   the plug-in's mode for the snapshot (default source)\n"
        "  --snapshot PATH.png|DIR/\n"
        "                         picture of the plug-in's window at the end of each file\n"
        "  --plot PATH.png|DIR/   picture of loudness over time for each file\n"
        "  --check                verify loudness against the profile's target and true peak\n"
        "                         against its ceiling; exit status 3 when a file fails\n"
        "  --mono single|dual     a mono file's loudness counted once, as BS.1770 weights one\n"
        "                         channel (default), or twice as dual mono, as the plug-in reads it\n"
        "  --spec NAME            check against a delivery specification instead (implies --check):\n"
        "                         ebu-r128, atsc-a85, arib-tr-b32, op-59, apple-podcasts, streaming-14,\n"
        "                         streaming-16 (streaming: reports the service's gain, fails only on peaks)\n"
        "  --jobs N               files analysed at once (default: one per core)\n"
        "  --help, --version      print this text or the version and exit\n"
        "\n"
        "Exit status: 0 all files analysed (and passed --check), 1 a file could not be analysed\n"
        "or was cut short, or output was lost, 2 usage error, 3 a file failed --check.\n";
    return text.c_str();
}

bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error)
{
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // When a value-taking option is the last argument, hasValue is false, its own branch is
        // skipped and the "needs a value" branch reports it.
        const bool hasValue = i + 1 < argc;

        // A lone "-" names standard input; an empty argument is kept as a file name too.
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
        else if (arg == "--help" || arg == "-h")
        {
            options.help = true;
        }
        else if (arg == "--version")
        {
            options.version = true;
        }
        else if (arg == "--check")
        {
            options.check = true;
        }
        else if (arg == "--jobs" && hasValue)
        {
            // The next argument is consumed even when it starts with '-': "--jobs --json" fails
            // here as a number, and "--plot --json" takes "--json" as the path.
            if (!parseWholeNumber(argv[++i], 1, 256, options.jobs))
            {
                error = "--jobs takes a whole number from 1 to 256";
                return false;
            }
        }
        else if (arg == "--plot" && hasValue)
        {
            options.plot = argv[++i];
            if (options.plot.empty())
            {
                error = "--plot needs a path";
                return false;
            }
        }
        else if (arg == "--spec" && hasValue)
        {
            options.spec = argv[++i];
            if (!findDeliverySpec(options.spec))
            {
                error = "--spec takes one of " + deliverySpecNames() + ", not '" + options.spec + "'";
                return false;
            }
            // --spec turns on --check, so "--spec ebu-r128" alone runs the check.
            options.check = true;
        }
        else if (arg == "--profile" && hasValue)
        {
            const std::string value = argv[++i];
            if (value != "studio" && value != "reel")
            {
                error = "--profile takes studio or reel, not '" + value + "'";
                return false;
            }
            // A repeated option overrides the earlier one; the last value given wins.
            options.reel = value == "reel";
        }
        else if (arg == "--block" && hasValue)
        {
            if (!parseWholeNumber(argv[++i], 1, 65536, options.blockSize))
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
        else if (arg == "--mono" && hasValue)
        {
            const std::string value = argv[++i];
            if (value != "single" && value != "dual")
            {
                error = "--mono takes single or dual, not '" + value + "'";
                return false;
            }
            options.monoDual = value == "dual";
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
        else if (arg == "--profile" || arg == "--spec" || arg == "--block" || arg == "--mode" ||
                 arg == "--snapshot" || arg == "--plot" || arg == "--jobs" || arg == "--mono")
        {
            // This branch is reached only by a known value-taking option given as the last
            // argument.
            error = arg + " needs a value";
            return false;
        }
        else
        {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // Standard input can be read only once.
    if (std::count(options.files.begin(), options.files.end(), "-") > 1)
    {
        // Checked after the loop, so "- -" fails wherever the two dashes sit, even when they come
        // after "--".
        error = "- (standard input) may be given only once";
        return false;
    }
    return true;
}
} // namespace sondrel
