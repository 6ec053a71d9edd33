// The Python package's .deb as a machine receives it: the module where Debian's python3 finds it,
// dependencies that come from what the module uses, and the unpacked module measuring a file.
#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include "../common/RunCommand.h"

namespace
{
class PythonPackage : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Created before the assertions below, so that TearDownTestSuite, which reaches the tree
        // through root(), still has a path even when the package file is missing or fails to
        // extract.
        unpacked = std::make_unique<juce::TemporaryFile>();
        ASSERT_TRUE(juce::File(VELMORA_PYTHON_DEB).existsAsFile()) << VELMORA_PYTHON_DEB;
        // dpkg-deb -x unpacks the package's file tree under root() without installing it, so the
        // tests see the files exactly as the .deb lays them out.
        const auto extract = runCommand({"dpkg-deb", "-x", VELMORA_PYTHON_DEB, root().getFullPathName()});
        ASSERT_EQ(extract.exitCode, 0) << extract.output;
    }

    static void TearDownTestSuite()
    {
        // Runs before unpacked.reset(), because root() dereferences unpacked; the extracted tree
        // is a directory with contents, so it is removed recursively.
        root().deleteRecursively();
        unpacked.reset();
    }

    static juce::File root() { return unpacked->getFile(); }
    // /usr/lib/python3/dist-packages is the directory Debian's python3 searches for packages
    // installed from .debs.
    static juce::File packageDir() { return root().getChildFile("usr/lib/python3/dist-packages/sondrel"); }

    static inline std::unique_ptr<juce::TemporaryFile> unpacked;
};
} // namespace

TEST_F(PythonPackage, InstallsTheModuleWhereDebiansPythonLooks)
{
    for (const auto* name : {"__init__.py", "__init__.pyi", "_sondrel.pyi", "py.typed"})
        EXPECT_TRUE(packageDir().getChildFile(name).existsAsFile()) << name;
    // The pattern accepts any interpreter tag, such as _sondrel.cpython-311-x86_64-linux-gnu.so;
    // expecting exactly one match means the package ships the module built for a single
    // interpreter.
    const auto modules = packageDir().findChildFiles(juce::File::findFiles, false, "_sondrel.cpython-*.so");
    EXPECT_EQ(modules.size(), 1);
    EXPECT_TRUE(root().getChildFile("usr/share/doc/python3-sondrel/copyright").existsAsFile());
}

TEST_F(PythonPackage, DependsOnPythonNumpyAndTheAudioLibrariesOnly)
{
    const auto fields = runCommand({"dpkg-deb", "-f", VELMORA_PYTHON_DEB, "Package", "Depends"});
    ASSERT_EQ(fields.exitCode, 0) << fields.output;
    EXPECT_TRUE(fields.output.contains("Package: python3-sondrel")) << fields.output;
    // Only the text after "Depends:" is searched, so the Package line cannot satisfy a check;
    // contains() matches substrings, so "libflac" also matches a longer package name that begins
    // with it.
    const auto depends = fields.output.fromFirstOccurrenceOf("Depends:", false, false);
    for (const auto* package : {"python3 (>= 3.11)", "python3-numpy", "libflac", "libvorbisfile3"})
        EXPECT_TRUE(depends.contains(package)) << package << " in" << depends;
    // The module reads files; it opens no window, draws no text and plays no sound.
    for (const auto* package : {"libx11", "libfreetype6", "libasound2", "libfontconfig1"})
        EXPECT_FALSE(depends.contains(package)) << package << " in" << depends;
}

TEST_F(PythonPackage, UnpackedModuleMeasuresAFile)
{
    // A 1 kHz sine at -20 dBFS peak on both channels reads -20.0 LUFS.
    const juce::TemporaryFile wav(".wav");
    {
        // Ten seconds at 48 kHz, far longer than the 400 ms blocks integrated loudness gates on.
        juce::AudioBuffer<float> audio(2, 10 * 48000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto x = static_cast<float>(
                0.1 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));
            audio.setSample(0, i, x);
            audio.setSample(1, i, x);
        }
        juce::WavAudioFormat format;
        // The stream stays owned here until the writer exists, so it is not leaked if
        // createWriterFor returns nullptr.
        std::unique_ptr<juce::OutputStream> stream(wav.getFile().createOutputStream().release());
        ASSERT_NE(stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(stream.get(), 48000.0, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        stream.release(); // the writer owns the stream now
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()));
    }
    // The inner block has closed by now, so the writer has been destroyed and the WAV written out
    // before Python opens it. env -u PYTHONHOME drops any interpreter home the environment sets,
    // and PYTHONPATH makes Python import the module from the unpacked dist-packages.
    const auto run = runCommand({"/usr/bin/env", "-u", "PYTHONHOME",
                                 "PYTHONPATH=" + packageDir().getParentDirectory().getFullPathName(),
                                 "/usr/bin/python3", "-c",
                                 "import sys, sondrel; print(sondrel.__file__); "
                                 "print(sondrel.analyze_file(sys.argv[1]).integrated_lufs)",
                                 wav.getFile().getFullPathName()},
                                juce::ChildProcess::wantStdOut);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto lines = juce::StringArray::fromLines(run.output.trim());
    ASSERT_EQ(lines.size(), 2) << run.output;
    // The first printed line is the module's path, which proves the import came from the unpacked
    // tree and not from a copy installed elsewhere.
    EXPECT_TRUE(lines[0].startsWith(packageDir().getFullPathName())) << lines[0];
    EXPECT_NEAR(lines[1].getDoubleValue(), -20.0, 0.05) << run.output;
}
