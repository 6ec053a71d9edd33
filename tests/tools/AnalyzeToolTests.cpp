// Runs the sondrel-analyze executable on files this test writes, and checks its output, its
// error messages and its exit status.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace
{
struct ToolRun
{
    int status = -1;
    juce::String out;
    juce::String err;

    juce::StringArray lines() const { return juce::StringArray::fromLines(out.trimEnd()); }
};

class AnalyzeTool : public testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile("sondrel-tool");
        ASSERT_TRUE(dir.createDirectory());
    }

    void TearDown() override { dir.deleteRecursively(); }

    ToolRun run(const juce::String& args)
    {
        const auto out = dir.getChildFile("stdout.txt");
        const auto err = dir.getChildFile("stderr.txt");
        const auto command = juce::String("'") + SONDREL_ANALYZE + "' " + args + " >'" +
                             out.getFullPathName() + "' 2>'" + err.getFullPathName() + "' </dev/null";
        ToolRun result;
        const int raw = std::system(command.toRawUTF8());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.out = out.loadFileAsString();
        result.err = err.loadFileAsString();
        return result;
    }

    // A sine at the given peak level in dBFS on every channel, as 32-bit float WAV.
    juce::File writeSine(const juce::String& name, int channels, double seconds, double peakDb,
                         double rate = 48000.0)
    {
        const auto file = dir.getChildFile(name);
        const auto frames = static_cast<int>(seconds * rate);
        juce::AudioBuffer<float> audio(channels, frames);
        const double amplitude = std::pow(10.0, peakDb / 20.0);
        for (int i = 0; i < frames; ++i)
        {
            const auto v = static_cast<float>(
                amplitude * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
            for (int c = 0; c < channels; ++c)
                audio.setSample(c, i, v);
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream(file.createOutputStream().release());
        auto writer = wav.createWriterFor(stream.get(), rate, static_cast<unsigned>(channels), 32, {}, 0);
        EXPECT_NE(writer, nullptr);
        if (writer != nullptr)
        {
            stream.release(); // the writer owns the stream now
            writer->writeFromAudioSampleBuffer(audio, 0, frames);
            delete writer;
        }
        return file;
    }

    static juce::String quote(const juce::File& f) { return "'" + f.getFullPathName() + "'"; }

    juce::File dir;
};

juce::var parseLine(const juce::String& line)
{
    juce::var parsed;
    const auto result = juce::JSON::parse(line, parsed);
    EXPECT_TRUE(result.wasOk()) << result.getErrorMessage() << " in: " << line;
    return parsed;
}
} // namespace

TEST_F(AnalyzeTool, JsonForAWavFileHasEveryMemberAndTheKnownLoudness)
{
    const auto file = writeSine("tone.wav", 2, 20.0, -23.0);
    const auto result = run("--json " + quote(file));
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.lines().size(), 1);

    const auto json = parseLine(result.lines()[0]);
    EXPECT_EQ(json["file"].toString(), file.getFullPathName());
    EXPECT_EQ(static_cast<double>(json["sampleRate"]), 48000.0);
    EXPECT_EQ(static_cast<int>(json["channels"]), 2);
    EXPECT_EQ(static_cast<juce::int64>(json["frames"]), 960000);
    EXPECT_EQ(json["profile"].toString(), "studio");

    const auto readout = json["readout"];
    const char* const numbers[] = {
        "integratedLufs", "shortTermLufs", "truePeakMaxDbtp", "truePeakShortDbtp", "samplePeakMaxDbfs",
        "crestDb",        "tiltDb",        "monoLossDb",      "subShare",          "stagingDb",
        "gainToTargetDb", "tiltDeltaDb",   "subTrimDb",       "widthFactor",       "ceilingDbtp"};
    for (auto* key : numbers)
        EXPECT_TRUE(readout[key].isDouble() || readout[key].isInt() || readout[key].isInt64()) << key;
    const char* const flags[] = {"spectrumValid", "integratedValid", "signalPresent",
                                 "preClipped",    "alreadyDense",    "monoFragile"};
    for (auto* key : flags)
        EXPECT_TRUE(readout[key].isBool()) << key;
    EXPECT_TRUE(readout["subLevel"].isInt());
    EXPECT_TRUE(readout["clipCount"].isInt());
    ASSERT_TRUE(readout["bandShares"].isArray());
    EXPECT_EQ(readout["bandShares"].size(), 6);
    EXPECT_EQ(readout.getDynamicObject()->getProperties().size(), 24);

    EXPECT_NEAR(static_cast<double>(readout["integratedLufs"]), -23.0, 0.1);
    EXPECT_NEAR(static_cast<double>(readout["shortTermLufs"]), -23.0, 0.1);
    EXPECT_NEAR(static_cast<double>(readout["samplePeakMaxDbfs"]), -23.0, 0.01);
    EXPECT_TRUE(static_cast<bool>(readout["integratedValid"]));

    const auto chain = json["chain"];
    const char* const stages[] = {"stage", "charge", "tone", "clip", "limit"};
    for (auto* key : stages)
        EXPECT_TRUE(chain[key].isObject()) << key;
    EXPECT_TRUE(chain["charge"]["driveCharacter"].isInt());
    EXPECT_TRUE(chain["charge"]["hpMode"].isInt());
    EXPECT_TRUE(chain["limit"]["flag"].isBool());
    EXPECT_EQ(static_cast<double>(chain["targetLufs"]), -9.5);
    EXPECT_NEAR(static_cast<double>(chain["stage"]["gainDb"]), -16.0 + 23.0, 0.1);
}

TEST_F(AnalyzeTool, MonoFileMeasuresAsLeftEqualsRight)
{
    const auto mono = writeSine("mono.wav", 1, 5.0, -18.0);
    const auto stereo = writeSine("stereo.wav", 2, 5.0, -18.0);
    const auto result = run("--json --profile reel --block 300 " + quote(mono) + " " + quote(stereo));
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.lines().size(), 2);

    const auto a = parseLine(result.lines()[0]);
    const auto b = parseLine(result.lines()[1]);
    EXPECT_EQ(static_cast<int>(a["channels"]), 1);
    EXPECT_EQ(a["profile"].toString(), "reel");
    EXPECT_EQ(juce::JSON::toString(a["readout"], true), juce::JSON::toString(b["readout"], true));
    EXPECT_EQ(static_cast<double>(a["readout"]["ceilingDbtp"]), -1.0);
}

TEST_F(AnalyzeTool, BadInputsAreReportedAndTheRestStillAnalysed)
{
    const auto good = writeSine("good.wav", 2, 1.0, -20.0);
    const auto text = dir.getChildFile("notes.wav");
    ASSERT_TRUE(text.replaceWithText("this is not audio"));
    const auto missing = dir.getChildFile("missing.wav");

    const auto wide = dir.getChildFile("wide.wav");
    {
        juce::WavAudioFormat wav;
        auto* stream = wide.createOutputStream().release();
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream, 48000.0, 3, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        juce::AudioBuffer<float> silence(3, 4800);
        silence.clear();
        writer->writeFromAudioSampleBuffer(silence, 0, 4800);
    }

    struct Case
    {
        juce::File file;
        const char* reason;
    };
    const Case cases[] = {{missing, "no such file"},
                          {text, "not a readable audio file"},
                          {wide, "3 channels"},
                          {dir, "directory"}};
    for (const auto& c : cases)
    {
        const auto result = run("--json " + quote(c.file) + " " + quote(good));
        EXPECT_EQ(result.status, 1) << c.reason;
        const auto errLines = juce::StringArray::fromLines(result.err.trimEnd());
        ASSERT_EQ(errLines.size(), 1) << result.err;
        EXPECT_TRUE(errLines[0].contains(c.file.getFullPathName())) << errLines[0];
        EXPECT_TRUE(errLines[0].contains(c.reason)) << errLines[0];
        ASSERT_EQ(result.lines().size(), 1) << "the good file is still analysed";
        EXPECT_EQ(parseLine(result.lines()[0])["file"].toString(), good.getFullPathName());
    }
}

TEST_F(AnalyzeTool, UsageErrorsExitWithTwo)
{
    const char* const args[] = {"--block 0", "--block x", "--profile loud", "--mode later", "--frobnicate"};
    for (auto* a : args)
    {
        const auto result = run(a);
        EXPECT_EQ(result.status, 2) << a;
        EXPECT_TRUE(result.err.contains("usage:")) << a;
        EXPECT_TRUE(result.out.isEmpty()) << a;
    }
}

TEST_F(AnalyzeTool, DemoSignalReportsEveryStage)
{
    const auto result = run("");
    ASSERT_EQ(result.status, 0) << result.err;
    for (auto* word : {"LUFS", "dBTP", "Verdicts", "STAGING", "STAGE", "CHARGE", "TONE", "CLIP", "LIMIT"})
        EXPECT_TRUE(result.out.contains(word)) << word;

    const auto json = run("--json");
    ASSERT_EQ(json.status, 0);
    const auto parsed = parseLine(json.lines()[0]);
    EXPECT_EQ(parsed["file"].toString(), "demo");
    EXPECT_EQ(static_cast<juce::int64>(parsed["frames"]), 30 * 48000);
    EXPECT_TRUE(static_cast<bool>(parsed["readout"]["integratedValid"]));
    EXPECT_EQ(run("--json").out, json.out) << "the demo is deterministic";
}

TEST_F(AnalyzeTool, SnapshotShowsTheWindowWithTheChosenButtonsLit)
{
    const auto tone = writeSine("tone.wav", 2, 4.0, -12.0);
    const auto other = writeSine("other.wav", 1, 2.0, -30.0);
    const auto folder = dir.getChildFile("shots");

    struct Case
    {
        const char* args;
        bool result;
        bool reel;
    };
    const Case cases[] = {{"--mode result --profile reel", true, true}, {"", false, false}};
    for (const auto& c : cases)
    {
        const auto run1 = run(juce::String(c.args) + " --snapshot '" + folder.getFullPathName() + "/' " +
                              quote(tone) + " " + quote(other));
        ASSERT_EQ(run1.status, 0) << run1.err;

        for (auto* stem : {"tone", "other"})
        {
            const auto png = folder.getChildFile(juce::String(stem) + ".png");
            const auto image = juce::ImageFileFormat::loadFrom(png);
            ASSERT_TRUE(image.isValid()) << png.getFullPathName();
            EXPECT_EQ(image.getWidth(), 920);
            EXPECT_EQ(image.getHeight(), 470);

            // A point on each button's plate, clear of its lettering: amber when lit.
            const juce::Colour amber(0xFFE8902A);
            const auto lit = [&](int x) { return image.getPixelAt(x + 4, 49 + 10) == amber; };
            EXPECT_EQ(lit(567), !c.result) << "SOURCE " << c.args;
            EXPECT_EQ(lit(629), c.result) << "RESULT " << c.args;
            EXPECT_EQ(lit(703), !c.reel) << "STUDIO " << c.args;
            EXPECT_EQ(lit(765), c.reel) << "REEL " << c.args;
            EXPECT_FALSE(lit(839)) << "RESET is never lit";
        }
    }

    const auto refused = run("--snapshot '" + dir.getChildFile("one.png").getFullPathName() + "' " +
                             quote(tone) + " " + quote(other));
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(dir.getChildFile("one.png").exists());
}
