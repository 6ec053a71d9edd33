// Runs the sondrel-analyze executable on files this test writes, and checks its output, its
// error messages and its exit status.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include "analyzer/VectorClones.h"

#include <cstdlib>
#include <iostream>
#include <set>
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

    // `environment` is prefixed to the command, e.g. "NAME=value".
    ToolRun run(const juce::String& args, const juce::String& environment = {})
    {
        const auto out = dir.getChildFile("stdout.txt");
        const auto err = dir.getChildFile("stderr.txt");
        const auto command = environment + " '" + SONDREL_ANALYZE + "' " + args + " >'" +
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

    // Writes the buffer in the given format and sample size.
    juce::File write(const juce::String& name, juce::AudioFormat& format, int bits,
                     const juce::AudioBuffer<float>& audio, double rate = 48000.0)
    {
        const auto file = dir.getChildFile(name);
        file.deleteFile();
        auto* stream = file.createOutputStream().release();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(stream, rate, static_cast<unsigned>(audio.getNumChannels()), bits, {}, 0));
        EXPECT_NE(writer, nullptr) << name;
        if (writer == nullptr)
        {
            delete stream;
            return file;
        }
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        return file;
    }

    static juce::String quote(const juce::File& f) { return "'" + f.getFullPathName() + "'"; }

    juce::File dir;
};

// A 1 kHz sine on both channels, in segments of (seconds, peak dBFS); below -200 is silence.
juce::AudioBuffer<float> tone(std::initializer_list<std::pair<double, double>> segments,
                              double rate = 48000.0)
{
    int total = 0;
    for (const auto& s : segments)
        total += static_cast<int>(s.first * rate);
    juce::AudioBuffer<float> audio(2, total);
    int at = 0;
    for (const auto& s : segments)
    {
        const double amplitude = s.second < -200.0 ? 0.0 : std::pow(10.0, s.second / 20.0);
        for (int i = 0; i < static_cast<int>(s.first * rate); ++i, ++at)
        {
            const auto v = static_cast<float>(
                amplitude * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
            audio.setSample(0, at, v);
            audio.setSample(1, at, v);
        }
    }
    return audio;
}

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

TEST_F(AnalyzeTool, ReportOfASineAtAKnownLevel)
{
    juce::WavAudioFormat wav;
    const auto file = write("tone.wav", wav, 24, tone({{20.0, -23.0}}));
    const auto result = run("--json " + quote(file));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto json = parseLine(result.lines()[0]);
    const auto report = json["report"];
    ASSERT_TRUE(report.isObject());
    EXPECT_EQ(report.getDynamicObject()->getProperties().size(), 6);

    // A steady -23 dBFS 1 kHz sine: every window reads its loudness, about -23 LUFS; the range
    // is 0; its true peak equals its sample peak, so PLR is 0 to within the true peak's rounding.
    const double integrated = json["readout"]["integratedLufs"];
    EXPECT_NEAR(integrated, -23.0, 0.1);
    EXPECT_NEAR(static_cast<double>(report["momentaryMaxLufs"]), integrated, 0.01);
    EXPECT_NEAR(static_cast<double>(report["shortTermMaxLufs"]), integrated, 0.01);
    EXPECT_NEAR(static_cast<double>(report["loudnessRangeLu"]), 0.0, 0.01);
    EXPECT_NEAR(static_cast<double>(report["plrDb"]), 0.0, 0.05);
    EXPECT_FALSE(static_cast<bool>(report["truncated"]));
    EXPECT_EQ(static_cast<juce::int64>(report["framesRead"]), 960000);

    const auto text = run(quote(file));
    ASSERT_EQ(text.status, 0);
    EXPECT_TRUE(
        text.out.contains("Report       momentary max -23.0 LUFS, short-term max -23.0 LUFS, range 0.0 LU"))
        << text.out;
}

TEST_F(AnalyzeTool, InputsShorterThanAWindowReportNoValue)
{
    juce::WavAudioFormat wav;
    struct Case
    {
        double seconds;
        bool momentary, shortTerm, plr;
        const char* text;
    };
    for (const Case c :
         {Case{0.2, false, false, false, "momentary max --, short-term max --, range --, PLR --"},
          Case{1.0, true, false, true, "short-term max --, range --, PLR 0.0 dB"}})
    {
        const auto file = write("short.wav", wav, 16, tone({{c.seconds, -20.0}}));
        const auto result = run("--json " + quote(file));
        ASSERT_EQ(result.status, 0) << result.err;
        const auto report = parseLine(result.lines()[0])["report"];
        EXPECT_EQ(report["momentaryMaxLufs"].isVoid(), !c.momentary) << c.seconds;
        EXPECT_EQ(report["shortTermMaxLufs"].isVoid(), !c.shortTerm) << c.seconds;
        EXPECT_TRUE(report["loudnessRangeLu"].isVoid()) << c.seconds;
        EXPECT_EQ(report["plrDb"].isVoid(), !c.plr) << "a gated loudness needs 400 ms";

        const auto text = run(quote(file));
        EXPECT_TRUE(text.out.contains(c.text)) << text.out;
    }
}

TEST_F(AnalyzeTool, CutShortFilesFailWithTheFileNamedAndTheRestAnalysed)
{
    // A copy that stopped part way: the header still promises every frame. The figures must
    // cover only what the file holds (zeros in place of the rest would pull the short-term
    // loudness of this 2 s tone down by 1.6 dB).
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    struct Case
    {
        juce::AudioFormat* format;
        int bits;
        const char* name;
    };
    const Case cases[] = {{&wav, 16, "cut16.wav"},  {&wav, 24, "cut24.wav"},  {&wav, 32, "cutfloat.wav"},
                          {&aiff, 16, "cut16.aif"}, {&aiff, 24, "cut24.aif"}, {&flac, 16, "cut16.flac"},
                          {&flac, 24, "cut24.flac"}};
    const int frames = 96000, missing = 30000;
    const auto good = write("good.wav", wav, 16, tone({{1.0, -20.0}}));

    for (const auto& c : cases)
    {
        const auto file = write(c.name, *c.format, c.bits, tone({{2.0, -20.0}}));
        const auto whole = run("--json " + quote(file));
        ASSERT_EQ(whole.status, 0) << c.name << ": the complete file is fine\n" << whole.err;
        const double level = parseLine(whole.lines()[0])["readout"]["shortTermLufs"];

        // The audio data comes last in these files, so cutting the tail removes whole frames. A
        // FLAC file loses whatever its last 30 % of bytes held.
        const bool compressed = c.format == &flac;
        const auto bytes = compressed ? file.getSize() * 7 / 10
                                      : file.getSize() - static_cast<juce::int64>(missing) * 2 * (c.bits / 8);
        {
            juce::FileOutputStream stream(file);
            ASSERT_TRUE(stream.setPosition(bytes));
            ASSERT_TRUE(stream.truncate().wasOk());
        }

        const auto result = run("--json " + quote(file) + " " + quote(good));
        EXPECT_EQ(result.status, 1) << c.name;
        ASSERT_EQ(result.lines().size(), 2) << c.name << "\n" << result.err;
        const auto errLines = juce::StringArray::fromLines(result.err.trimEnd());
        ASSERT_EQ(errLines.size(), 1) << result.err;
        EXPECT_TRUE(errLines[0].contains(file.getFullPathName())) << errLines[0];
        EXPECT_TRUE(errLines[0].contains("cut short")) << errLines[0];
        const auto json = parseLine(result.lines()[0]);
        const auto framesRead = static_cast<juce::int64>(json["report"]["framesRead"]);
        EXPECT_TRUE(errLines[0].contains("holds only " + juce::String(framesRead))) << errLines[0];
        if (compressed)
        {
            EXPECT_GT(framesRead, frames / 2) << c.name;
            EXPECT_LT(framesRead, frames * 8 / 10) << c.name;
        }
        else
        {
            EXPECT_EQ(framesRead, frames - missing) << c.name;
        }

        ASSERT_EQ(result.lines().size(), 2) << "the readable part and the good file are both reported";
        EXPECT_EQ(static_cast<juce::int64>(json["frames"]), frames) << c.name;
        EXPECT_TRUE(static_cast<bool>(json["report"]["truncated"])) << c.name;
        EXPECT_NEAR(static_cast<double>(json["readout"]["shortTermLufs"]), level, 0.05) << c.name;
        EXPECT_EQ(parseLine(result.lines()[1])["file"].toString(), good.getFullPathName());

        const auto text = run(quote(file));
        EXPECT_EQ(text.status, 1);
        EXPECT_TRUE(text.out.contains("CUT SHORT")) << text.out;
    }
}

TEST_F(AnalyzeTool, CheckFailsWithStatusThreeAndSaysWhy)
{
    juce::WavAudioFormat wav;
    // At the studio target (-9.5 LUFS, ceiling -1.5 dBTP): a -9.5 dBFS sine reads about -9.5 LUFS.
    const auto pass = write("pass.wav", wav, 24, tone({{6.0, -9.5}}));
    const auto quiet = write("quiet.wav", wav, 24, tone({{6.0, -23.0}}));
    auto clicked = tone({{6.0, -9.5}});
    clicked.setSample(0, 100000, 0.99f); // one sample near full scale: the true peak is over the ceiling
    const auto hot = write("hot.wav", wav, 24, clicked);
    const auto missing = dir.getChildFile("missing.wav");

    struct Case
    {
        juce::String args;
        int status;
        const char* reason; // in the failing file's message, or null
    };
    const Case cases[] = {
        {quote(pass), 0, nullptr},
        {quote(quiet), 3, "loudness -23.0 LUFS is -13.5 LU from the target -9.5 LUFS"},
        {quote(hot), 3, "true peak"},
        {quote(pass) + " " + quote(quiet), 3, "loudness"},
        {quote(quiet) + " " + quote(missing), 1, "no such file"},
        {"--profile reel " + quote(pass), 3, "from the target -8.5 LUFS"},
    };
    for (const auto& c : cases)
    {
        const auto result = run("--check " + c.args);
        EXPECT_EQ(result.status, c.status) << c.args << "\n" << result.err;
        if (c.reason != nullptr)
            EXPECT_TRUE(result.err.contains(c.reason)) << result.err;
        else
            EXPECT_TRUE(result.err.isEmpty()) << result.err;
        EXPECT_TRUE(result.out.contains("Check        ")) << result.out;
    }

    const auto json = run("--check --json " + quote(pass) + " " + quote(hot));
    EXPECT_EQ(json.status, 3);
    ASSERT_EQ(json.lines().size(), 2);
    const auto passed = parseLine(json.lines()[0])["check"];
    const auto failed = parseLine(json.lines()[1])["check"];
    EXPECT_TRUE(static_cast<bool>(passed["passed"]));
    EXPECT_EQ(passed["reason"].toString(), "");
    EXPECT_FALSE(static_cast<bool>(failed["passed"]));
    EXPECT_TRUE(static_cast<bool>(failed["loudnessPasses"]));
    EXPECT_FALSE(static_cast<bool>(failed["truePeakPasses"]));

    EXPECT_EQ(run(quote(quiet)).status, 0) << "without --check a quiet file is no failure";
    EXPECT_TRUE(parseLine(run("--json " + quote(quiet)).lines()[0])["check"].isVoid());
}

// A catalogue analysed again on another machine must give the same bytes: the report of a whole
// file is the same whichever vector version of the engine's loops runs, and whichever versions of
// the C library's maths the processor gets.
TEST_F(AnalyzeTool, EveryVectorVersionGivesTheSameJson)
{
    using velmora::analyzer::VectorLevel;
    const int frames = 44100 * 8;
    juce::AudioBuffer<float> audio(2, frames);
    juce::Random random(20);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / 44100.0;
        audio.setSample(0, i,
                        float(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * t) +
                              0.2 * (random.nextFloat() - 0.5f)));
        audio.setSample(1, i,
                        float(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * 3150.0 * t) +
                              (i % 10007 == 0 ? 0.99 : 0.0)));
    }
    juce::WavAudioFormat wav;
    const auto file = quote(write("mix.wav", wav, 24, audio, 44100.0));

    // The baseline plays a processor without AVX2 or FMA for the C library's maths too (glibc's
    // tunable hides them from its own per-processor choices).
    const auto baseline = run(
        "--json " + file, "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F VELMORA_VECTOR_LEVEL=sse2");
    ASSERT_EQ(baseline.status, 0) << baseline.err;
    ASSERT_TRUE(baseline.out.contains("\"integratedLufs\""));
    for (const auto level : {VectorLevel::avx2, VectorLevel::avx512})
    {
        const juce::String name = velmora::analyzer::vectorLevelName(level);
        if (!velmora::analyzer::vectorLevelSupported(level))
        {
            std::cout << "this processor has no " << name << ": that version is not compared\n";
            continue;
        }
        const auto wider = run("--json " + file, "VELMORA_VECTOR_LEVEL=" + name);
        EXPECT_EQ(wider.status, 0) << name;
        EXPECT_EQ(wider.out, baseline.out) << name;
    }
}

TEST_F(AnalyzeTool, JobsGiveTheSameOutputAsOneJob)
{
    juce::WavAudioFormat wav;
    juce::StringArray files;
    files.add(quote(write("a.wav", wav, 16, tone({{4.0, -14.0}}))));
    files.add(quote(dir.getChildFile("missing.wav")));
    files.add(quote(writeSine("b.wav", 1, 2.0, -30.0)));
    files.add(quote(write("c.wav", wav, 24, tone({{1.0, -20.0}, {3.0, -40.0}}))));
    files.add(quote(writeSine("d.wav", 2, 5.0, -6.0)));
    const auto args = files.joinIntoString(" ");

    for (const char* format : {"--json --check ", ""})
    {
        const auto one = run(juce::String(format) + "--jobs 1 " + args);
        EXPECT_EQ(one.status, 1);
        EXPECT_EQ(one.out.indexOf("missing"), -1) << "a file that failed has no report";
        const juce::String marker = format[0] != 0 ? "\"chain\"" : "Chain        STAGE";
        int reports = 0;
        for (int at = one.out.indexOf(marker); at >= 0; at = one.out.indexOf(at + 1, marker))
            ++reports;
        EXPECT_EQ(reports, 4);
        for (const char* jobs : {"--jobs 2 ", "--jobs 4 ", ""})
        {
            const auto many = run(juce::String(format) + jobs + args);
            EXPECT_EQ(many.status, one.status) << jobs;
            EXPECT_EQ(many.out, one.out) << jobs;
            EXPECT_EQ(many.err, one.err) << jobs;
        }
    }
    EXPECT_EQ(run("--jobs 0").status, 2);
    EXPECT_EQ(run("--jobs").status, 2);
}

TEST_F(AnalyzeTool, PlotShowsBothCurvesTheLinesAndTheTruePeak)
{
    // 10 s at -20 dBFS, then 10 s at -30, with one sample near full scale at 5 s.
    juce::WavAudioFormat wav;
    auto audio = tone({{10.0, -20.0}, {10.0, -30.0}});
    audio.setSample(0, 5 * 48000, 0.9f);
    const auto file = write("two-levels.wav", wav, 24, audio);
    const auto folder = juce::File(PLOT_DIR);
    const auto result = run("--plot '" + folder.getFullPathName() + "/' " + quote(file));
    ASSERT_EQ(result.status, 0) << result.err;

    const auto png = folder.getChildFile("two-levels.png");
    const auto image = juce::ImageFileFormat::loadFrom(png);
    ASSERT_TRUE(image.isValid()) << png.getFullPathName();
    EXPECT_EQ(image.getWidth(), 960);
    EXPECT_EQ(image.getHeight(), 400);

    // The plotting area spans x 64..936 for 0..20 s and y 40..356 for 0..-60 LUFS.
    const auto xAt = [](double seconds) { return 64 + static_cast<int>(872.0 * seconds / 20.0); };
    const auto yAt = [](double lufs) { return 40 + static_cast<int>(316.0 * -lufs / 60.0); };
    const juce::Colour amber(0xFFE8902A);
    const auto near = [](juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                   std::abs(a.getBlue() - b.getBlue()) <
               60;
    };
    // The short-term curve is amber; find it within a few pixels of the level in a column.
    const auto curveAt = [&](double seconds, double lufs)
    {
        for (int y = yAt(lufs) - 4; y <= yAt(lufs) + 4; ++y)
            if (near(image.getPixelAt(xAt(seconds), y), amber))
                return true;
        return false;
    };
    EXPECT_TRUE(curveAt(7.0, -20.0));
    EXPECT_TRUE(curveAt(17.0, -30.0));
    EXPECT_FALSE(curveAt(17.0, -20.0)) << "the curve drops with the signal";
    EXPECT_FALSE(curveAt(7.0, -45.0)) << "nothing is drawn far from the curve";

    // The true-peak mark: an amber triangle on the top edge, where the click lies.
    EXPECT_TRUE(near(image.getPixelAt(xAt(5.0), 42), amber));
    EXPECT_FALSE(near(image.getPixelAt(xAt(12.0), 42), amber));

    // Not a blank picture: the frame, grid, letters and curves give many colours.
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert(image.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 50u);

    // The demo as well, for a person to look at; a single path for several files is refused.
    EXPECT_EQ(run("--plot '" + folder.getChildFile("demo.png").getFullPathName() + "'").status, 0);
    EXPECT_TRUE(folder.getChildFile("demo.png").existsAsFile());
    EXPECT_EQ(run("--plot '" + dir.getChildFile("one.png").getFullPathName() + "' " + quote(file) + " " +
                  quote(file))
                  .status,
              2);
}

TEST_F(AnalyzeTool, HelpAndVersionExitWithZero)
{
    const auto help = run("--help");
    EXPECT_EQ(help.status, 0);
    for (auto* word : {"usage:", "--plot", "--check", "--jobs", "Exit status"})
        EXPECT_TRUE(help.out.contains(word)) << word;
    EXPECT_TRUE(help.err.isEmpty());

    const auto version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("sondrel-analyze 0.")) << version.out;
    EXPECT_EQ(run("--json --help missing.wav").status, 0) << "help is answered before any file";
}
