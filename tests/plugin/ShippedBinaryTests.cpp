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

const ShippedModule kModules[] = {
    {"VST3", VELMORA_VST3_BINARY, {"GetPluginFactory", "ModuleEntry", "ModuleExit"}},
    {"LV2", VELMORA_LV2_BINARY, {"lv2_descriptor", "lv2ui_descriptor"}},
};

// Libraries that decode audio files or images: the plug-ins read neither.
const char* const kCodecLibraries[] = {"libFLAC",    "libvorbis", "libogg",     "libopus",
                                       "libmp3lame", "libmpg123", "libsndfile", "libjpeg",
                                       "libpng",     "libgif",    "libtiff",    "libwebp"};

bool isCodecLibrary(const juce::String& line)
{
    for (const auto* codec : kCodecLibraries)
        if (line.contains(codec))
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

TEST_P(ShippedModuleTest, LoadsNoAudioCodecOrImageLibrary)
{
    const auto& module = GetParam();
    const auto needed = neededLibraries(module.binary);
    ASSERT_FALSE(needed.isEmpty());
    for (const auto& library : needed)
        EXPECT_FALSE(isCodecLibrary(library)) << module.name << " needs " << library;

    // What the loader brings in, dependencies of dependencies included. Debian's FreeType loads
    // libpng itself (for colour bitmap glyphs); every other codec would be the plug-in's doing.
    const auto ldd = runCommand({"ldd", module.binary}, juce::ChildProcess::wantStdOut);
    ASSERT_EQ(ldd.exitCode, 0) << ldd.output;
    const auto freetypeLine = juce::StringArray::fromLines(ldd.output)
                                  .joinIntoString("\n")
                                  .fromFirstOccurrenceOf("libfreetype", false, false)
                                  .fromFirstOccurrenceOf("=> ", false, false)
                                  .upToFirstOccurrenceOf(" ", false, false);
    const auto freetypeDeps =
        freetypeLine.isNotEmpty() ? runCommand({"ldd", freetypeLine}).output : juce::String();
    for (const auto& line : juce::StringArray::fromLines(ldd.output))
    {
        if (!isCodecLibrary(line))
            continue;
        const auto library = line.trim().upToFirstOccurrenceOf(" ", false, false);
        EXPECT_TRUE(library.startsWith("libpng") && freetypeDeps.contains(library))
            << module.name << " loads " << line.trim();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ShippedModuleTest, testing::ValuesIn(kModules),
                         [](const auto& info) { return std::string(info.param.name); });
