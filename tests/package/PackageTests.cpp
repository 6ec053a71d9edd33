// The Debian package as a user's machine receives it: what it installs where, what it depends
// on, whether its analyzer runs from the unpacked tree, and what lintian says about it.
#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include "../common/RunCommand.h"

#include <cmath>
#include <iostream>

namespace
{
class DebianPackage : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        unpacked = std::make_unique<juce::TemporaryFile>();
        ASSERT_TRUE(juce::File(VELMORA_DEB).existsAsFile()) << VELMORA_DEB;
        const auto extract = runCommand({"dpkg-deb", "-x", VELMORA_DEB, root().getFullPathName()});
        ASSERT_EQ(extract.exitCode, 0) << extract.output;
    }

    static void TearDownTestSuite()
    {
        root().deleteRecursively();
        unpacked.reset();
    }

    static juce::File root() { return unpacked->getFile(); }

    // `dpkg-deb -c` lines: "perms owner/group size date time ./path".
    static std::map<juce::String, juce::String> contents()
    {
        const auto listing = runCommand({"dpkg-deb", "-c", VELMORA_DEB});
        EXPECT_EQ(listing.exitCode, 0) << listing.output;
        std::map<juce::String, juce::String> entries;
        for (const auto& line : juce::StringArray::fromLines(listing.output.trimEnd()))
        {
            const auto path = line.fromFirstOccurrenceOf(" ./", false, false);
            entries[path.trimCharactersAtEnd("/")] = line.upToFirstOccurrenceOf(" ", false, false) + " " +
                                                     line.fromFirstOccurrenceOf(" ", false, false)
                                                         .trimStart()
                                                         .upToFirstOccurrenceOf(" ", false, false);
        }
        return entries;
    }

    static inline std::unique_ptr<juce::TemporaryFile> unpacked;
};

// A 1 kHz sine at -20 dBFS peak on both channels reads -20.0 LUFS (the level convention puts a
// full-scale 1 kHz sine on both channels at 0 LUFS).
juce::File writeSine(const juce::File& file)
{
    constexpr double rate = 48000.0;
    constexpr int frames = 10 * 48000;
    juce::AudioBuffer<float> audio(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto v =
            static_cast<float>(0.1 * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
        audio.setSample(0, i, v);
        audio.setSample(1, i, v);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream(file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 24, {}, 0));
    if (writer != nullptr)
    {
        stream.release(); // the writer owns the stream now
        writer->writeFromAudioSampleBuffer(audio, 0, frames);
    }
    return file;
}
} // namespace

TEST_F(DebianPackage, InstallsBundlesAnalyzerAndDocumentsWhereDebianExpectsThem)
{
    const auto entries = contents();
    const juce::String vst3 = "usr/lib/vst3/Velmora Sondrel.vst3/Contents/";
    const juce::String lv2 = "usr/lib/lv2/Velmora Sondrel.lv2/";
    const juce::String doc = juce::String("usr/share/doc/") + VELMORA_PACKAGE_NAME + "/";

    // Path and permissions: plug-in modules are libraries (0644), the analyzer a program (0755);
    // everything belongs to root.
    const std::pair<juce::String, const char*> expected[] = {
        {vst3 + VELMORA_VST3_ARCH_DIR + "/Velmora Sondrel.so", "-rw-r--r-- root/root"},
        {vst3 + "Resources/moduleinfo.json", "-rw-r--r-- root/root"},
        {lv2 + "libVelmora Sondrel.so", "-rw-r--r-- root/root"},
        {lv2 + "manifest.ttl", "-rw-r--r-- root/root"},
        {lv2 + "dsp.ttl", "-rw-r--r-- root/root"},
        {lv2 + "ui.ttl", "-rw-r--r-- root/root"},
        {"usr/bin/sondrel-analyze", "-rwxr-xr-x root/root"},
        {"usr/share/man/man1/sondrel-analyze.1.gz", "-rw-r--r-- root/root"},
        {doc + "copyright", "-rw-r--r-- root/root"},
        {doc + "changelog.gz", "-rw-r--r-- root/root"},
        {doc + "README.md", "-rw-r--r-- root/root"},
    };
    for (const auto& [path, mode] : expected)
    {
        const auto it = entries.find(path);
        ASSERT_NE(it, entries.end()) << "missing: " << path;
        EXPECT_EQ(it->second, mode) << path;
    }

    // Nothing outside /usr: in particular no copy into a home folder.
    for (const auto& [path, mode] : entries)
        EXPECT_TRUE(path.isEmpty() || path == "usr" || path.startsWith("usr/")) << path;
}

TEST_F(DebianPackage, DependsOnTheSharedLibrariesItsBinariesUse)
{
    const auto fields =
        runCommand({"dpkg-deb", "-f", VELMORA_DEB, "Package", "Version", "Architecture", "Depends"});
    ASSERT_EQ(fields.exitCode, 0) << fields.output;
    EXPECT_TRUE(fields.output.contains(juce::String("Package: ") + VELMORA_PACKAGE_NAME)) << fields.output;
    EXPECT_TRUE(fields.output.contains("Version: 0.1.0")) << fields.output;

    // Computed from the binaries by dpkg-shlibdeps, with version bounds from the system's symbol
    // files: the C and C++ runtimes and the libraries JUCE links for fonts, images and audio files.
    const auto depends = fields.output.fromFirstOccurrenceOf("Depends:", false, false);
    for (const auto* package : {"libc6 (>= ", "libstdc++6 (>= ", "libfreetype6 (>= ", "libfontconfig1 (>= ",
                                "libpng16-16 (>= ", "libvorbisenc2 (>= ", "libflac"})
        EXPECT_TRUE(depends.contains(package)) << package << " in" << depends;
}

TEST_F(DebianPackage, UnpackedAnalyzerMeasuresAFileLikeTheBuiltOne)
{
    const auto installed = root().getChildFile("usr/bin/sondrel-analyze");
    ASSERT_TRUE(installed.existsAsFile());
    const juce::TemporaryFile wav(".wav");
    writeSine(wav.getFile());

    const auto fromPackage =
        runCommand({installed.getFullPathName(), "--json", wav.getFile().getFullPathName()},
                   juce::ChildProcess::wantStdOut);
    ASSERT_EQ(fromPackage.exitCode, 0) << fromPackage.output;
    const auto json = juce::JSON::parse(fromPackage.output);
    const auto lufs = json["readout"]["integratedLufs"];
    ASSERT_TRUE(lufs.isDouble()) << fromPackage.output;
    EXPECT_NEAR(static_cast<double>(lufs), -20.0, 0.05) << fromPackage.output;

    // The stripped, packaged binary computes exactly what the build tree's does.
    const auto fromBuild = runCommand({SONDREL_ANALYZE, "--json", wav.getFile().getFullPathName()},
                                      juce::ChildProcess::wantStdOut);
    EXPECT_EQ(fromPackage.output, fromBuild.output);

    const auto man =
        runCommand({"man", "-l", "-P", "cat",
                    root().getChildFile("usr/share/man/man1/sondrel-analyze.1.gz").getFullPathName()});
    EXPECT_EQ(man.exitCode, 0) << man.output;
    for (const auto* option :
         {"--json", "--profile", "--block", "--mode", "--snapshot", "--plot", "--check", "--jobs"})
        EXPECT_TRUE(man.output.contains(option)) << option;
}

TEST_F(DebianPackage, LintianReportsNoErrorsOrWarnings)
{
    const auto lintian = runCommand({"lintian", "--fail-on", "error,warning", "--display-info", VELMORA_DEB,
                                     VELMORA_DDEB, VELMORA_PYTHON_DEB});
    // The full report (information tags included) lands in the test log.
    std::cout << "lintian:\n" << lintian.output << std::endl;
    EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
    for (const auto& line : juce::StringArray::fromLines(lintian.output))
        EXPECT_FALSE(line.startsWith("E: ") || line.startsWith("W: ")) << line;
}

// The package ships its binaries stripped; the debug-symbols package beside it holds their debug
// information where gdb looks for it: /usr/lib/debug/.build-id/<first two hex digits>/<rest>.debug.
TEST_F(DebianPackage, DebugSymbolsPackageHoldsEachBinarysDebugInformation)
{
    ASSERT_TRUE(juce::File(VELMORA_DDEB).existsAsFile()) << VELMORA_DDEB;
    const auto listing = runCommand({"dpkg-deb", "-c", VELMORA_DDEB});
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    const auto fields = runCommand({"dpkg-deb", "-f", VELMORA_DDEB, "Package", "Depends"});
    EXPECT_TRUE(fields.output.contains(juce::String("Package: ") + VELMORA_PACKAGE_NAME + "-dbgsym"))
        << fields.output;
    EXPECT_TRUE(fields.output.contains(juce::String("Depends: ") + VELMORA_PACKAGE_NAME + " (= 0.1.0)"))
        << fields.output;

    const juce::String binaries[] = {
        juce::String("usr/lib/vst3/Velmora Sondrel.vst3/Contents/") + VELMORA_VST3_ARCH_DIR +
            "/Velmora Sondrel.so",
        "usr/lib/lv2/Velmora Sondrel.lv2/libVelmora Sondrel.so",
        "usr/bin/sondrel-analyze",
    };
    for (const auto& binary : binaries)
    {
        const auto path = root().getChildFile(binary).getFullPathName();
        const auto sections = runCommand({"readelf", "-S", "-n", path}, juce::ChildProcess::wantStdOut);
        ASSERT_EQ(sections.exitCode, 0) << binary << sections.output;
        EXPECT_FALSE(sections.output.contains(".debug_info")) << binary << " is not stripped";
        const auto buildId = sections.output.fromFirstOccurrenceOf("Build ID: ", false, false)
                                 .upToFirstOccurrenceOf("\n", false, false)
                                 .trim();
        ASSERT_GT(buildId.length(), 2) << binary << " has no build ID";
        const auto debugFile =
            "./usr/lib/debug/.build-id/" + buildId.substring(0, 2) + "/" + buildId.substring(2) + ".debug";
        EXPECT_TRUE(listing.output.contains(debugFile)) << binary << ": " << debugFile << " not in\n"
                                                        << listing.output;
    }
}

// The licence notes describe this source tree: every Files pattern matches something in it, and
// our own code is under the MIT (Expat) licence.
TEST_F(DebianPackage, CopyrightNotesDescribeTheSourceTree)
{
    const auto copyright =
        root()
            .getChildFile(juce::String("usr/share/doc/") + VELMORA_PACKAGE_NAME + "/copyright")
            .loadFileAsString();
    ASSERT_TRUE(copyright.isNotEmpty());
    EXPECT_TRUE(copyright.contains("Files: *\nCopyright: 2026 Velmora\nLicense: Expat\n")) << copyright;
    EXPECT_TRUE(copyright.contains("Upstream-Contact: Velmora <packages@velmora.audio>"));

    const juce::File source(VELMORA_SOURCE_DIR);
    for (const auto& line : juce::StringArray::fromLines(copyright))
    {
        if (!line.startsWith("Files: "))
            continue;
        for (auto pattern :
             juce::StringArray::fromTokens(line.fromFirstOccurrenceOf("Files: ", false, false), " ", ""))
        {
            if (pattern.isEmpty() || pattern == "*")
                continue;
            const auto folder = pattern.endsWith("/*") ? pattern.dropLastCharacters(2) : pattern;
            EXPECT_TRUE(source.getChildFile(folder).exists()) << "copyright names " << pattern;
            EXPECT_FALSE(folder.startsWith(".")) << "copyright names " << pattern << ", which is not tracked";
        }
    }
}
