// The shipped plug-in modules as a host process sees them: which symbols each lets the host (and
// every other plug-in in the process) bind, and which system libraries it loads.
#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include "../common/RunCommand.h"

#include <set>

namespace
{
struct ShippedModule
{
    const char* name;
    const char* binary;
    std::set<juce::String> entryPoints;
};

void PrintTo(const ShippedModule& module, std::ostream* os)
{
    *os << module.name;
}

const ShippedModule kModules[] = {
    {"VST3", VELMORA_VST3_BINARY, {"GetPluginFactory", "ModuleEntry", "ModuleExit"}},
    {"LV2", VELMORA_LV2_BINARY, {"lv2_descriptor", "lv2ui_descriptor"}},
};

// Libraries that decode audio files: the plug-ins read none.
const char* const kAudioCodecs[] = {"libFLAC",    "libvorbis", "libogg",    "libopus",
                                    "libmp3lame", "libmpg123", "libsndfile"};

// Image libraries: JUCE's graphics core decodes its built-in mouse cursors and colour glyphs with
// libpng, and its image loader tries every format it knows on such data, so libpng and libjpeg
// stay (Debian's JUCE links the system's copies). Anything else would be the plug-in's own doing.
const char* const kImageLibraries[] = {"libpng", "libjpeg", "libgif", "libtiff", "libwebp", "libopenjp2"};
const char* const kImageLibrariesJuceDecodesWith[] = {"libpng16.so", "libjpeg.so"};

bool contains(const juce::String& line, juce::Span<const char* const> names)
{
    for (const auto* name : names)
        if (line.contains(name))
            return true;
    return false;
}

// Names from `nm -D --defined-only` lines ("address type name").
std::set<juce::String> definedDynamicSymbols(const juce::String& binary)
{
    const auto nm = runCommand({"nm", "-D", "--defined-only", binary}, juce::ChildProcess::wantStdOut);
    EXPECT_EQ(nm.exitCode, 0) << nm.output;
    std::set<juce::String> names;
    for (const auto& line : juce::StringArray::fromLines(nm.output))
    {
        auto tokens = juce::StringArray::fromTokens(line, " ", "");
        tokens.removeEmptyStrings();
        if (tokens.size() >= 2)
            names.insert(tokens[tokens.size() - 1]);
    }
    return names;
}

juce::StringArray neededLibraries(const juce::String& binary)
{
    const auto readelf = runCommand({"readelf", "-d", binary}, juce::ChildProcess::wantStdOut);
    EXPECT_EQ(readelf.exitCode, 0) << readelf.output;
    juce::StringArray needed;
    for (const auto& line : juce::StringArray::fromLines(readelf.output))
        if (line.contains("(NEEDED)"))
            needed.add(line.fromFirstOccurrenceOf("[", false, false).upToLastOccurrenceOf("]", false, false));
    return needed;
}
} // namespace

class ShippedModuleTest : public testing::TestWithParam<ShippedModule>
{
};

TEST_P(ShippedModuleTest, ExportsOnlyItsEntryPoints)
{
    const auto& module = GetParam();
    ASSERT_TRUE(juce::File(module.binary).existsAsFile()) << module.binary;
    EXPECT_EQ(definedDynamicSymbols(module.binary), module.entryPoints) << module.binary;
}

TEST_P(ShippedModuleTest, LoadsNoAudioCodecAndOnlyTheImageLibrariesJuceDrawsWith)
{
    const auto& module = GetParam();
    const auto needed = neededLibraries(module.binary);
    ASSERT_FALSE(needed.isEmpty());
    for (const auto& library : needed)
    {
        EXPECT_FALSE(contains(library, kAudioCodecs)) << module.name << " needs " << library;
        if (contains(library, kImageLibraries))
            EXPECT_TRUE(contains(library, kImageLibrariesJuceDecodesWith))
                << module.name << " needs " << library;
    }

    // What the loader brings in, dependencies of dependencies included.
    const auto ldd = runCommand({"ldd", module.binary}, juce::ChildProcess::wantStdOut);
    ASSERT_EQ(ldd.exitCode, 0) << ldd.output;
    for (const auto& line : juce::StringArray::fromLines(ldd.output))
    {
        EXPECT_FALSE(contains(line, kAudioCodecs)) << module.name << " loads " << line.trim();
        if (contains(line, kImageLibraries))
            EXPECT_TRUE(contains(line, kImageLibrariesJuceDecodesWith))
                << module.name << " loads " << line.trim();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ShippedModuleTest, testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.name); });
