#pragma once

#include "LoudnessReport.h"

#include "analyzer/Profile.h"
#include "analyzer/Readout.h"
#include "policy/ChainSettings.h"
#include "policy/Verification.h"

#include <optional>
#include <string>

namespace sondrel
{
// Everything measured on one input: what the CLI prints and the Python package returns.
struct Analysis
{
    velmora::analyzer::Readout readout{};
    velmora::analyzer::Profile profile{};
    velmora::policy::ChainSettings chain{};

    LoudnessReport report{};
    LoudnessCurves curves{};
    long long framesRead = 0;      // frames analysed
    long long claimedFrames = 0;   // frames the file's header promises
    double truePeakSeconds = -1.0; // where the true-peak maximum lies; -1 when not tracked
    bool singleChannel = false;    // a mono input's loudness counted once rather than as dual mono
};

struct InputInfo
{
    std::string name; // as given: bytes, not necessarily UTF-8
    double sampleRate = 0.0;
    int channels = 0;
    long long frames = 0;
    bool reel = false;
};

// The result of --check: the Result mode's verification and, when it fails, why.
struct CheckResult
{
    velmora::policy::Verification verification;
    std::string reason; // empty when the file passes
};

CheckResult check(const Analysis& analysis);

// Peak to loudness ratio: true peak over integrated loudness; NaN without a gated loudness.
double plrDb(const velmora::analyzer::Readout& r);

// One JSON object on one line (no trailing newline); non-finite numbers are written as null.
// "file" is the name as given when it is UTF-8; otherwise it is the name as displayName() shows
// it and "fileBytes" holds its bytes in hexadecimal. `error`, when not empty, says why the
// file failed although it was measured (cut short, a picture not written).
std::string jsonReport(const InputInfo& input, const Analysis& analysis,
                       const std::optional<CheckResult>& verdict, const std::string& error = {});

// The JSON line of an input that could not be analysed: its name (as above) and why.
std::string jsonError(const std::string& name, const std::string& error);
} // namespace sondrel
