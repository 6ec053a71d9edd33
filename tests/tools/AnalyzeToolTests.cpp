// Runs the sondrel-analyze executable on files this test writes, and checks its output, its
// error messages and its exit status.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include "analyzer/VectorClones.h"

#include <ebur128.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// The outcome of one run of the tool: its exit status and everything it wrote to standard output
// and standard error.
struct ToolRun
{
    // Stays -1 when the shell reports no normal exit, e.g. a tool ended by a signal; no test
    // expects -1, so such a run fails its status check.
    int status = -1;
    juce::String out;
    juce::String err;

    // Trailing whitespace is dropped first, so the final newline does not add an empty last line;
    // with --json each input gives one line, which the tests index by position.
    juce::StringArray lines() const { return juce::StringArray::fromLines(out.trimEnd()); }
};

// Each test gets a fresh temporary directory for its inputs and for the captured streams, removed
// with everything in it when the test ends.
class AnalyzeTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile gives a unique unused name; turning that name into a directory makes it
        // this test's workspace.
        dir = juce::File::createTempFile("sondrel-tool");
        // An ASSERT in SetUp stops the test before its body runs, so no test writes into a
        // directory that does not exist.
        ASSERT_TRUE(dir.createDirectory());
    }

    // Removes inputs, captured output and pictures written here; anything written under PLOT_DIR
    // stays.
    void TearDown() override { dir.deleteRecursively(); }

    // `environment` is prefixed to the command, e.g. "NAME=value".
    ToolRun run(const juce::String& args, const juce::String& environment = {})
    {
        // The environment text goes in front of the command, where the shell takes "NAME=value" as
        // that one command's environment.
        return runRaw(args.toStdString(), environment.toStdString());
    }

    // Arguments as bytes (names that are not UTF-8 pass through untouched); `before` is shell text
    // put in front of the tool's command (ending in "|", its output becomes standard input);
    // `stdoutPath` replaces the captured output.
    ToolRun runRaw(const std::string& args, const std::string& before = {},
                   const std::string& stdoutPath = {})
    {
        // Both capture files sit in the fixture directory, so each run overwrites the same two
        // files and only the latest run's output is read back.
        const auto out = dir.getChildFile("stdout.txt");
        const auto err = dir.getChildFile("stderr.txt");
        // Deleted first so that a run whose output goes to `stdoutPath` reads back empty rather
        // than the previous run's output; loading a missing file gives an empty string.
        out.deleteFile();
        // A `before` ending in "|" feeds the tool's standard input from that pipe, so the
        // /dev/null redirection must then be left off.
        const bool piped = !before.empty() && before.back() == '|';
        // Example: args "--json 'a.wav'" with nothing before gives " '<tool>' --json 'a.wav'
        // >'<dir>/stdout.txt' 2>'<dir>/stderr.txt' </dev/null"; with /dev/null as input a tool
        // that reads standard input sees end of file at once instead of waiting on a terminal.
        const auto command = before + " '" + SONDREL_ANALYZE + "' " + args + " >'" +
                             (stdoutPath.empty() ? out.getFullPathName().toStdString() : stdoutPath) +
                             "' 2>'" + err.getFullPathName().toStdString() + "'" +
                             (piped ? "" : " </dev/null");
        ToolRun result;
        // std::system runs the line through the shell and returns a wait status, not the exit code
        // itself.
        const int raw = std::system(command.c_str());
        // WEXITSTATUS is only meaningful after a normal exit, hence the WIFEXITED guard.
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // Both files are read after the shell has returned, so they hold everything the tool
        // wrote.
        result.out = out.loadFileAsString();
        result.err = err.loadFileAsString();
        return result;
    }

    // A sine at the given peak level in dBFS on every channel, as 32-bit float WAV.
    juce::File writeSine(const juce::String& name, int channels, double seconds, double peakDb,
                         double rate = 48000.0)
    {
        // The file goes into the fixture directory; the returned path is what the tests quote on
        // the command line.
        const auto file = dir.getChildFile(name);
        // Example: 20 s at 48000 Hz gives 960000 frames, the count the JSON test expects.
        const auto frames = static_cast<int>(seconds * rate);
        juce::AudioBuffer<float> audio(channels, frames);
        // dBFS to linear amplitude: -23 dBFS gives about 0.0708, -12 gives about 0.251.
        const double amplitude = std::pow(10.0, peakDb / 20.0);
        for (int i = 0; i < frames; ++i)
        {
            // The same sample goes to every channel, so a stereo file is dual mono; the sine
            // starts at phase 0 on frame 0.
            const auto v = static_cast<float>(
                amplitude * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
            for (int c = 0; c < channels; ++c)
                audio.setSample(c, i, v);
        }

        juce::WavAudioFormat wav;
        // The stream is held by a unique_ptr until a writer exists, so it is still freed when
        // createWriterFor fails.
        std::unique_ptr<juce::OutputStream> stream(file.createOutputStream().release());
        auto writer = wav.createWriterFor(stream.get(), rate, static_cast<unsigned>(channels), 32, {}, 0);
        // A missing writer fails the test but still returns the path, so the caller goes on with
        // an empty file.
        EXPECT_NE(writer, nullptr);
        if (writer != nullptr)
        {
            // Released only once the writer exists; releasing earlier would leak the stream on
            // failure, and keeping it would free it a second time when the writer is deleted.
            stream.release(); // the writer owns the stream now
            writer->writeFromAudioSampleBuffer(audio, 0, frames);
            // Deleting the writer finishes the file, so the file is complete before its path is
            // handed to the tool.
            delete writer;
        }
        return file;
    }

    // Writes the buffer in the given format and sample size.
    juce::File write(const juce::String& name, juce::AudioFormat& format, int bits,
                     const juce::AudioBuffer<float>& audio, double rate = 48000.0)
    {
        // Tests reuse names such as "good.wav", "short.wav" and "a.wav", so the target may already
        // exist.
        const auto file = dir.getChildFile(name);
        // JUCE's file output stream opens an existing file at its end; without the delete, the new
        // file's bytes would follow the old file's.
        file.deleteFile();
        // A raw pointer, because createWriterFor takes ownership of the stream only when it
        // returns a writer.
        auto* stream = file.createOutputStream().release();
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(stream, rate, static_cast<unsigned>(audio.getNumChannels()), bits, {}, 0));
        // A refused format and sample size fails the test, with the file name in the message.
        EXPECT_NE(writer, nullptr) << name;
        if (writer == nullptr)
        {
            // On this path no writer took the stream, so it is freed here.
            delete stream;
            return file;
        }
        // `writer` is destroyed on return, and with it the stream, which finishes the file before
        // the caller uses the path.
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        return file;
    }

    // Single quotes keep spaces and most shell characters in a path literal on the command line.
    static juce::String quote(const juce::File& f) { return "'" + f.getFullPathName() + "'"; }

    // The per-test directory made in SetUp and removed in TearDown.
    juce::File dir;
};

// A 1 kHz sine on both channels, in segments of (seconds, peak dBFS); below -200 is silence.
juce::AudioBuffer<float> tone(std::initializer_list<std::pair<double, double>> segments,
                              double rate = 48000.0)
{
    // The first pass sizes the buffer with the same truncating cast the fill loop uses, so both
    // agree: {{10.0, -20.0}, {10.0, -30.0}} gives 480000 + 480000 = 960000 frames, and {0.0002,
    // -300.0} gives 9.6, truncated to 9.
    int total = 0;
    for (const auto& s : segments)
        total += static_cast<int>(s.first * rate);
    juce::AudioBuffer<float> audio(2, total);
    int at = 0;
    for (const auto& s : segments)
    {
        // Any level below -200 dB, e.g. -300, gives exact zeros rather than a tiny non-zero
        // amplitude.
        const double amplitude = s.second < -200.0 ? 0.0 : std::pow(10.0, s.second / 20.0);
        // `i` restarts at 0 in each segment, so each segment's sine starts at phase 0, while `at`
        // runs on across the whole buffer.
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

// Parses one output line; a parse failure is recorded against the test and leaves a void var, so
// later lookups read as void instead of crashing.
juce::var parseLine(const juce::String& line)
{
    juce::var parsed;
    const auto result = juce::JSON::parse(line, parsed);
    // The offending line is printed with the parser's message, so a malformed line shows in the
    // test log.
    EXPECT_TRUE(result.wasOk()) << result.getErrorMessage() << " in: " << line;
    return parsed;
}
} // namespace

// A 20 s stereo sine at -23 dBFS must give one JSON line whose members, types and member count are
// fixed, with its loudness near -23 LUFS.
TEST_F(AnalyzeTool, JsonForAWavFileHasEveryMemberAndTheKnownLoudness)
{
    const auto file = writeSine("tone.wav", 2, 20.0, -23.0);
    // One input with --json, so exactly one output line is expected.
    const auto result = run("--json " + quote(file));
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.lines().size(), 1);

    const auto json = parseLine(result.lines()[0]);
    // The "file" member echoes the full path given on the command line.
    EXPECT_EQ(json["file"].toString(), file.getFullPathName());
    EXPECT_EQ(static_cast<double>(json["sampleRate"]), 48000.0);
    EXPECT_EQ(static_cast<int>(json["channels"]), 2);
    // 20 s × 48000 Hz = 960000 frames.
    EXPECT_EQ(static_cast<juce::int64>(json["frames"]), 960000);
    // Without --profile the tool reports the "studio" profile.
    EXPECT_EQ(json["profile"].toString(), "studio");

    const auto readout = json["readout"];
    // The 15 numeric readout members; a JSON number may come back as a double, an int or an int64
    // depending on how it was written, so any of the three passes.
    const char* const numbers[] = {
        "integratedLufs", "shortTermLufs", "truePeakMaxDbtp", "truePeakShortDbtp", "samplePeakMaxDbfs",
        "crestDb",        "tiltDb",        "monoLossDb",      "subShare",          "stagingDb",
        "gainToTargetDb", "tiltDeltaDb",   "subTrimDb",       "widthFactor",       "ceilingDbtp"};
    for (auto* key : numbers)
        EXPECT_TRUE(readout[key].isDouble() || readout[key].isInt() || readout[key].isInt64()) << key;
    // The six verdict flags must be JSON booleans, not 0 or 1.
    const char* const flags[] = {"spectrumValid", "integratedValid", "signalPresent",
                                 "preClipped",    "alreadyDense",    "monoFragile"};
    for (auto* key : flags)
        EXPECT_TRUE(readout[key].isBool()) << key;
    EXPECT_TRUE(readout["subLevel"].isInt());
    EXPECT_TRUE(readout["clipCount"].isInt());
    ASSERT_TRUE(readout["bandShares"].isArray());
    EXPECT_EQ(readout["bandShares"].size(), 6);
    // 15 numbers + 6 flags + subLevel + clipCount + bandShares = 24: a member added to or dropped
    // from the readout fails here until the lists above follow it.
    EXPECT_EQ(readout.getDynamicObject()->getProperties().size(), 24);

    // The known sine's loudness within 0.1 LU; its sample peak within 0.01 dB of the -23 dBFS it
    // was written at.
    EXPECT_NEAR(static_cast<double>(readout["integratedLufs"]), -23.0, 0.1);
    EXPECT_NEAR(static_cast<double>(readout["shortTermLufs"]), -23.0, 0.1);
    EXPECT_NEAR(static_cast<double>(readout["samplePeakMaxDbfs"]), -23.0, 0.01);
    EXPECT_TRUE(static_cast<bool>(readout["integratedValid"]));

    const auto chain = json["chain"];
    // Each of the five stages must be an object of its own in "chain".
    const char* const stages[] = {"stage", "charge", "tone", "clip", "limit"};
    for (auto* key : stages)
        EXPECT_TRUE(chain[key].isObject()) << key;
    EXPECT_TRUE(chain["charge"]["driveCharacter"].isInt());
    EXPECT_TRUE(chain["charge"]["hpMode"].isInt());
    EXPECT_TRUE(chain["limit"]["flag"].isBool());
    // The studio profile's target, -9.5 LUFS.
    EXPECT_EQ(static_cast<double>(chain["targetLufs"]), -9.5);
    // The stage gain reads about +7 dB, the difference between -16 and the measured -23.
    EXPECT_NEAR(static_cast<double>(chain["stage"]["gainDb"]), -16.0 + 23.0, 0.1);
}

TEST_F(AnalyzeTool, MonoFileMeasuresAsLeftEqualsRight)
{
    // Two files that differ only in channel count: one channel, and the same sine on two channels.
    const auto mono = writeSine("mono.wav", 1, 5.0, -18.0);
    const auto stereo = writeSine("stereo.wav", 2, 5.0, -18.0);
    // As dual mono, the plug-in's reading; by default a mono file's loudness counts its channel
    // once (see MonoLoudnessAgreesWithLibebur128).
    const auto result =
        run("--json --mono dual --profile reel --block 300 " + quote(mono) + " " + quote(stereo));
    // Both files go through one run with dual mono, the reel profile and a block of 300.
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.lines().size(), 2);

    const auto a = parseLine(result.lines()[0]);
    const auto b = parseLine(result.lines()[1]);
    EXPECT_EQ(static_cast<int>(a["channels"]), 1);
    EXPECT_EQ(a["profile"].toString(), "reel");
    // Compared as serialised JSON, so every member and its printed precision must match.
    EXPECT_EQ(juce::JSON::toString(a["readout"], true), juce::JSON::toString(b["readout"], true));
    // The reel profile's ceiling is -1.0 dBTP.
    EXPECT_EQ(static_cast<double>(a["readout"]["ceilingDbtp"]), -1.0);
}

// Each bad input is given before a good file: the run must exit 1, print one error line naming the
// file and the reason, and still analyse the good file.
TEST_F(AnalyzeTool, BadInputsAreReportedAndTheRestStillAnalysed)
{
    const auto good = writeSine("good.wav", 2, 1.0, -20.0);
    const auto text = dir.getChildFile("notes.wav");
    // Plain text with a .wav name, so the name alone cannot make it audio.
    ASSERT_TRUE(text.replaceWithText("this is not audio"));
    const auto missing = dir.getChildFile("missing.wav");

    // A valid 16-bit WAV of 0.1 s of silence on three channels: readable, but refused for its
    // channel count.
    const auto wide = dir.getChildFile("wide.wav");
    {
        juce::WavAudioFormat wav;
        auto* stream = wide.createOutputStream().release();
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream, 48000.0, 3, 16, {}, 0));
        ASSERT_NE(writer, nullptr);
        juce::AudioBuffer<float> silence(3, 4800);
        silence.clear();
        // The writer is destroyed when this block ends, which finishes the file before the cases
        // use it.
        writer->writeFromAudioSampleBuffer(silence, 0, 4800);
    }

    struct Case
    {
        juce::File file;
        const char* reason;
    };
    // Each input pairs with a phrase its error must hold; the fixture directory itself stands in
    // as a directory given as a file.
    const Case cases[] = {{missing, "no such file"},
                          {text, "not a readable audio file"},
                          {wide, "3 channels"},
                          {dir, "directory"}};
    for (const auto& c : cases)
    {
        const auto result = run("--json " + quote(c.file) + " " + quote(good));
        // Status 1 marks a run with any input that could not be analysed, even though another was.
        EXPECT_EQ(result.status, 1) << c.reason;
        const auto errLines = juce::StringArray::fromLines(result.err.trimEnd());
        ASSERT_EQ(errLines.size(), 1) << result.err;
        EXPECT_TRUE(errLines[0].contains(c.file.getFullPathName())) << errLines[0];
        EXPECT_TRUE(errLines[0].contains(c.reason)) << errLines[0];
        // One JSON line per input in the order given, so the failed file's line comes first.
        ASSERT_EQ(result.lines().size(), 2) << "one line per input, and the good file is still analysed";
        const auto failed = parseLine(result.lines()[0]);
        EXPECT_EQ(failed["file"].toString(), c.file.getFullPathName());
        EXPECT_TRUE(failed["error"].toString().contains(c.reason)) << result.lines()[0];
        // A failed file's line carries its error and no readout.
        EXPECT_FALSE(failed.hasProperty("readout"));
        EXPECT_EQ(parseLine(result.lines()[1])["file"].toString(), good.getFullPathName());
    }
}

// Bad option values and unknown options end with status 2, a usage text on standard error and
// nothing on standard output.
TEST_F(AnalyzeTool, UsageErrorsExitWithTwo)
{
    // A block of 0 and a non-numeric block are refused like an unknown profile, an unknown mode or
    // an unknown option.
    const char* const args[] = {"--block 0", "--block x", "--profile loud", "--mode later", "--frobnicate"};
    for (auto* a : args)
    {
        const auto result = run(a);
        EXPECT_EQ(result.status, 2) << a;
        EXPECT_TRUE(result.err.contains("usage:")) << a;
        EXPECT_TRUE(result.out.isEmpty()) << a;
    }
}

// With no input files the tool analyses a built-in demo signal.
TEST_F(AnalyzeTool, DemoSignalReportsEveryStage)
{
    const auto result = run("");
    ASSERT_EQ(result.status, 0) << result.err;
    // The text report names the loudness units, the verdicts and every stage of the chain.
    for (auto* word : {"LUFS", "dBTP", "Verdicts", "STAGING", "STAGE", "CHARGE", "TONE", "CLIP", "LIMIT"})
        EXPECT_TRUE(result.out.contains(word)) << word;

    const auto json = run("--json");
    ASSERT_EQ(json.status, 0);
    // With --json the demo is one line whose "file" is "demo".
    const auto parsed = parseLine(json.lines()[0]);
    EXPECT_EQ(parsed["file"].toString(), "demo");
    // 30 s × 48000 Hz = 1440000 frames.
    EXPECT_EQ(static_cast<juce::int64>(parsed["frames"]), 30 * 48000);
    EXPECT_TRUE(static_cast<bool>(parsed["readout"]["integratedValid"]));
    // A third run must print the same bytes as the second.
    EXPECT_EQ(run("--json").out, json.out) << "the demo is deterministic";
}

// --snapshot DIR/ writes one 920 × 470 PNG of the window per input, named after the input's stem.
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
    // One case chooses RESULT and REEL; the other uses the defaults, where SOURCE and STUDIO are
    // lit.
    const Case cases[] = {{"--mode result --profile reel", true, true}, {"", false, false}};
    for (const auto& c : cases)
    {
        // The folder path ends in "/", which lets one option name pictures for several inputs.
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
            // Samples the pixel 4 px right of a button's left edge at y 59; the match is exact, so
            // a change of the amber or of the button layout fails here.
            const auto lit = [&](int x) { return image.getPixelAt(x + 4, 49 + 10) == amber; };
            // Exactly one of each pair is lit: SOURCE or RESULT by --mode, STUDIO or REEL by
            // --profile.
            EXPECT_EQ(lit(567), !c.result) << "SOURCE " << c.args;
            EXPECT_EQ(lit(629), c.result) << "RESULT " << c.args;
            EXPECT_EQ(lit(703), !c.reel) << "STUDIO " << c.args;
            EXPECT_EQ(lit(765), c.reel) << "REEL " << c.args;
            EXPECT_FALSE(lit(839)) << "RESET is never lit";
        }
    }

    // A single file path, with no trailing "/", cannot hold pictures of two inputs: status 2 and
    // no file is created.
    const auto refused = run("--snapshot '" + dir.getChildFile("one.png").getFullPathName() + "' " +
                             quote(tone) + " " + quote(other));
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(dir.getChildFile("one.png").exists());
}

TEST_F(AnalyzeTool, ReportOfASineAtAKnownLevel)
{
    juce::WavAudioFormat wav;
    // A 24-bit WAV of a steady 20 s sine at -23 dBFS on both channels.
    const auto file = write("tone.wav", wav, 24, tone({{20.0, -23.0}}));
    const auto result = run("--json " + quote(file));
    ASSERT_EQ(result.status, 0) << result.err;
    const auto json = parseLine(result.lines()[0]);
    const auto report = json["report"];
    ASSERT_TRUE(report.isObject());
    // The seven report members: nonFiniteFrames, momentaryMaxLufs, shortTermMaxLufs,
    // loudnessRangeLu, plrDb, truncated and framesRead.
    EXPECT_EQ(report.getDynamicObject()->getProperties().size(), 7);
    EXPECT_EQ(static_cast<juce::int64>(report["nonFiniteFrames"]), 0);

    // A steady -23 dBFS 1 kHz sine: every window reads its loudness, about -23 LUFS; the range
    // is 0; its true peak equals its sample peak, so PLR is 0 to within the true peak's rounding.
    const double integrated = json["readout"]["integratedLufs"];
    EXPECT_NEAR(integrated, -23.0, 0.1);
    EXPECT_NEAR(static_cast<double>(report["momentaryMaxLufs"]), integrated, 0.01);
    EXPECT_NEAR(static_cast<double>(report["shortTermMaxLufs"]), integrated, 0.01);
    EXPECT_NEAR(static_cast<double>(report["loudnessRangeLu"]), 0.0, 0.01);
    EXPECT_NEAR(static_cast<double>(report["plrDb"]), 0.0, 0.05);
    EXPECT_FALSE(static_cast<bool>(report["truncated"]));
    // 20 s × 48000 Hz, every frame the header promises.
    EXPECT_EQ(static_cast<juce::int64>(report["framesRead"]), 960000);

    // Without --json the same figures appear as text, to one decimal.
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
    // 0.2 s is shorter than the 400 ms momentary window, so nothing has a value; 1.0 s holds
    // momentary windows but no 3 s short-term window, so only the momentary max and PLR have
    // values.
    for (const Case c :
         {Case{0.2, false, false, false, "momentary max --, short-term max --, range --, PLR --"},
          Case{1.0, true, false, true, "short-term max --, range --, PLR 0.0 dB"}})
    {
        // Both cases write "short.wav"; write deletes the previous file first, so each run reads
        // only its own tone.
        const auto file = write("short.wav", wav, 16, tone({{c.seconds, -20.0}}));
        const auto result = run("--json " + quote(file));
        ASSERT_EQ(result.status, 0) << result.err;
        const auto report = parseLine(result.lines()[0])["report"];
        // A value the tool leaves out, or writes as null, reads back as a void var.
        EXPECT_EQ(report["momentaryMaxLufs"].isVoid(), !c.momentary) << c.seconds;
        EXPECT_EQ(report["shortTermMaxLufs"].isVoid(), !c.shortTerm) << c.seconds;
        // Neither length gives a loudness range.
        EXPECT_TRUE(report["loudnessRangeLu"].isVoid()) << c.seconds;
        EXPECT_EQ(report["plrDb"].isVoid(), !c.plr) << "a gated loudness needs 400 ms";

        const auto text = run(quote(file));
        // The text form prints "--" wherever JSON has no value.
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
    // 96000 frames = 2 s × 48000 Hz, the count every header promises; 30000 of them are cut off.
    const int frames = 96000, missing = 30000;
    // Given after each cut file, to show the batch goes on past it.
    const auto good = write("good.wav", wav, 16, tone({{1.0, -20.0}}));

    for (const auto& c : cases)
    {
        const auto file = write(c.name, *c.format, c.bits, tone({{2.0, -20.0}}));
        // The complete file's short-term loudness is the reference its readable part must match.
        const auto whole = run("--json " + quote(file));
        ASSERT_EQ(whole.status, 0) << c.name << ": the complete file is fine\n" << whole.err;
        const double level = parseLine(whole.lines()[0])["readout"]["shortTermLufs"];

        // The audio data comes last in these files, so cutting the tail removes whole frames. A
        // FLAC file loses whatever its last 30 % of bytes held.
        const bool compressed = c.format == &flac;
        // Uncompressed, 30000 frames × 2 channels × bytes per sample are cut: 120000 bytes at 16
        // bits, 180000 at 24 and 240000 at 32, leaving 66000 whole frames; a FLAC file keeps its
        // first 70 % of bytes.
        const auto bytes = compressed ? file.getSize() * 7 / 10
                                      : file.getSize() - static_cast<juce::int64>(missing) * 2 * (c.bits / 8);
        {
            // The stream lives in its own block so it is closed before the tool opens the file.
            juce::FileOutputStream stream(file);
            // Moving to the cut point and truncating there drops every byte after it.
            ASSERT_TRUE(stream.setPosition(bytes));
            ASSERT_TRUE(stream.truncate().wasOk());
        }

        const auto result = run("--json " + quote(file) + " " + quote(good));
        // Status 1: a cut file counts as an error even though figures are reported for it.
        EXPECT_EQ(result.status, 1) << c.name;
        ASSERT_EQ(result.lines().size(), 2) << c.name << "\n" << result.err;
        const auto errLines = juce::StringArray::fromLines(result.err.trimEnd());
        ASSERT_EQ(errLines.size(), 1) << result.err;
        EXPECT_TRUE(errLines[0].contains(file.getFullPathName())) << errLines[0];
        EXPECT_TRUE(errLines[0].contains("cut short")) << errLines[0];
        const auto json = parseLine(result.lines()[0]);
        const auto framesRead = static_cast<juce::int64>(json["report"]["framesRead"]);
        // The message quotes the number of frames actually read, the same number as framesRead.
        EXPECT_TRUE(errLines[0].contains("holds only " + juce::String(framesRead))) << errLines[0];
        if (compressed)
        {
            // FLAC bytes do not map to frames exactly, so the frames read need only lie between
            // 48000 and 76800, half and 80 % of 96000, around the 70 % of bytes kept.
            EXPECT_GT(framesRead, frames / 2) << c.name;
            EXPECT_LT(framesRead, frames * 8 / 10) << c.name;
        }
        else
        {
            // 96000 - 30000 = 66000 frames.
            EXPECT_EQ(framesRead, frames - missing) << c.name;
        }

        ASSERT_EQ(result.lines().size(), 2) << "the readable part and the good file are both reported";
        // "frames" keeps the header's promise of 96000, while framesRead shows what was there.
        EXPECT_EQ(static_cast<juce::int64>(json["frames"]), frames) << c.name;
        EXPECT_TRUE(static_cast<bool>(json["report"]["truncated"])) << c.name;
        // Within 0.05 LU of the complete file's level, so the measurement covers the tone alone
        // and no padding.
        EXPECT_NEAR(static_cast<double>(json["readout"]["shortTermLufs"]), level, 0.05) << c.name;
        EXPECT_EQ(parseLine(result.lines()[1])["file"].toString(), good.getFullPathName());

        const auto text = run(quote(file));
        EXPECT_EQ(text.status, 1);
        // The text report marks the file in capitals and still exits 1.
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
    // Frame 100000 is about 2.08 s in; 0.99 is about -0.09 dBFS, far above the -1.5 dBTP ceiling,
    // while the loudness barely moves.
    clicked.setSample(0, 100000, 0.99f); // one sample near full scale: the true peak is over the ceiling
    const auto hot = write("hot.wav", wav, 24, clicked);
    const auto missing = dir.getChildFile("missing.wav");

    struct Case
    {
        juce::String args;
        int status;
        const char* reason; // in the failing file's message, or null
    };
    // Status 0 for a pass, 3 when any file fails the check, 1 when a file cannot be read at all,
    // even beside a check failure; -23 - (-9.5) = -13.5 LU is quoted, and under reel's -8.5 LUFS
    // target the -9.5 file fails.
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
        // A passing run writes nothing to standard error.
        if (c.reason != nullptr)
            EXPECT_TRUE(result.err.contains(c.reason)) << result.err;
        else
            EXPECT_TRUE(result.err.isEmpty()) << result.err;
        // Every run prints a Check line in its text output, pass or fail.
        EXPECT_TRUE(result.out.contains("Check        ")) << result.out;
    }

    // In JSON each line gets a "check" object with the overall result and one result per
    // criterion; the hot file passes loudness and fails true peak.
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

    // Without --check a quiet file is no failure, and its JSON has no "check" member.
    EXPECT_EQ(run(quote(quiet)).status, 0) << "without --check a quiet file is no failure";
    EXPECT_TRUE(parseLine(run("--json " + quote(quiet)).lines()[0])["check"].isVoid());
}

// A catalogue analysed again on another machine must give the same bytes: the report of a whole
// file is the same whichever vector version of the engine's loops runs, and whichever versions of
// the C library's maths the processor gets.
TEST_F(AnalyzeTool, EveryVectorVersionGivesTheSameJson)
{
    using velmora::analyzer::VectorLevel;
    // 8 s at 44100 Hz = 352800 frames: a 55 Hz sine with noise on the left, a 3150 Hz sine with a
    // 0.99 click every 10007 frames on the right, so low and high bands and peaks all carry
    // weight.
    const int frames = 44100 * 8;
    juce::AudioBuffer<float> audio(2, frames);
    // A fixed seed makes the same file on every run.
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
    // The baseline forces the sse2 loops and hides AVX2, FMA and AVX-512F from glibc's own
    // choices; its output must hold a readout to be worth comparing.
    ASSERT_EQ(baseline.status, 0) << baseline.err;
    ASSERT_TRUE(baseline.out.contains("\"integratedLufs\""));
    // Only the wider levels are compared; a level the processor lacks is skipped with a note, so
    // on such a machine the test checks less and still passes.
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
        // The whole JSON line is compared byte for byte, every figure at its printed precision.
        EXPECT_EQ(wider.out, baseline.out) << name;
    }
}

TEST_F(AnalyzeTool, JobsGiveTheSameOutputAsOneJob)
{
    juce::WavAudioFormat wav;
    juce::StringArray files;
    // Five inputs: four readable files of different lengths, channel counts and levels, with a
    // missing file second.
    files.add(quote(write("a.wav", wav, 16, tone({{4.0, -14.0}}))));
    files.add(quote(dir.getChildFile("missing.wav")));
    files.add(quote(writeSine("b.wav", 1, 2.0, -30.0)));
    files.add(quote(write("c.wav", wav, 24, tone({{1.0, -20.0}, {3.0, -40.0}}))));
    files.add(quote(writeSine("d.wav", 2, 5.0, -6.0)));
    const auto args = files.joinIntoString(" ");

    for (const char* format : {"--json --check ", ""})
    {
        const auto one = run(juce::String(format) + "--jobs 1 " + args);
        // The missing file makes the status 1 whatever the job count.
        EXPECT_EQ(one.status, 1);
        // A file that failed has no report; in JSON it still has its line, with the reason.
        const bool json = format[0] != 0;
        // In JSON the missing file has a line of its own; in text only standard error names it.
        EXPECT_EQ(one.out.contains("missing.wav"), json);
        if (json)
        {
            EXPECT_EQ(parseLine(one.lines()[1])["error"].toString(), "no such file");
        }
        const juce::String marker = format[0] != 0 ? "\"chain\"" : "Chain        STAGE";
        int reports = 0;
        // Counts every occurrence of the marker, one per analysed file, so 4 of the 5 inputs.
        for (int at = one.out.indexOf(marker); at >= 0; at = one.out.indexOf(at + 1, marker))
            ++reports;
        EXPECT_EQ(reports, 4);
        // Two jobs, four jobs and the default must give status, output and errors identical to one
        // job, so results come out in input order.
        for (const char* jobs : {"--jobs 2 ", "--jobs 4 ", ""})
        {
            const auto many = run(juce::String(format) + jobs + args);
            EXPECT_EQ(many.status, one.status) << jobs;
            EXPECT_EQ(many.out, one.out) << jobs;
            EXPECT_EQ(many.err, one.err) << jobs;
        }
    }
    // Zero jobs and a missing count are usage errors.
    EXPECT_EQ(run("--jobs 0").status, 2);
    EXPECT_EQ(run("--jobs").status, 2);
}

TEST_F(AnalyzeTool, PlotShowsBothCurvesTheLinesAndTheTruePeak)
{
    // 10 s at -20 dBFS, then 10 s at -30, with one sample near full scale at 5 s.
    juce::WavAudioFormat wav;
    // 960000 frames in all; 0.9 sits on frame 240000, 5 s in, on the left channel only.
    auto audio = tone({{10.0, -20.0}, {10.0, -30.0}});
    audio.setSample(0, 5 * 48000, 0.9f);
    const auto file = write("two-levels.wav", wav, 24, audio);
    // PLOT_DIR is not removed after the test, so the pictures can be looked at.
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
    // Example: xAt(7.0) = 64 + int(872 × 0.35) = 64 + 305 = 369; yAt(-20.0) = 40 + int(316 × 20 /
    // 60) = 40 + 105 = 145, and yAt(-30.0) = 40 + 158 = 198.
    const auto yAt = [](double lufs) { return 40 + static_cast<int>(316.0 * -lufs / 60.0); };
    const juce::Colour amber(0xFFE8902A);
    // Colours match when red, green and blue differ by less than 60 in total, so softened edge
    // pixels of the curve still count.
    const auto near = [](juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                   std::abs(a.getBlue() - b.getBlue()) <
               60;
    };
    // The short-term curve is amber; find it within a few pixels of the level in a column.
    const auto curveAt = [&](double seconds, double lufs)
    {
        // Searches 9 rows in one column, 4 on each side of the expected level.
        for (int y = yAt(lufs) - 4; y <= yAt(lufs) + 4; ++y)
            if (near(image.getPixelAt(xAt(seconds), y), amber))
                return true;
        return false;
    };
    // At 7 s the 3 s short-term window lies wholly in the -20 part, and at 17 s wholly in the -30
    // part.
    EXPECT_TRUE(curveAt(7.0, -20.0));
    EXPECT_TRUE(curveAt(17.0, -30.0));
    // The curve must have left -20 LUFS by 17 s.
    EXPECT_FALSE(curveAt(17.0, -20.0)) << "the curve drops with the signal";
    EXPECT_FALSE(curveAt(7.0, -45.0)) << "nothing is drawn far from the curve";

    // The true-peak mark: an amber triangle on the top edge, where the click lies.
    EXPECT_TRUE(near(image.getPixelAt(xAt(5.0), 42), amber));
    // Row 42 lies two pixels under the plot's top edge at y 40; at 12 s there is no peak, so no
    // mark.
    EXPECT_FALSE(near(image.getPixelAt(xAt(12.0), 42), amber));

    // Not a blank picture: the frame, grid, letters and curves give many colours.
    std::set<juce::uint32> colours;
    // Every other pixel in both directions; more than 50 distinct colours rules out a blank or
    // single-fill picture.
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert(image.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 50u);

    // The demo as well, for a person to look at; a single path for several files is refused.
    EXPECT_EQ(run("--plot '" + folder.getChildFile("demo.png").getFullPathName() + "'").status, 0);
    // With no input files the demo is plotted to the given file path.
    EXPECT_TRUE(folder.getChildFile("demo.png").existsAsFile());
    // One file path, no trailing "/", with two inputs is a usage error.
    EXPECT_EQ(run("--plot '" + dir.getChildFile("one.png").getFullPathName() + "' " + quote(file) + " " +
                  quote(file))
                  .status,
              2);
}

TEST_F(AnalyzeTool, HelpAndVersionExitWithZero)
{
    const auto help = run("--help");
    EXPECT_EQ(help.status, 0);
    // The help text names the usage line, the main options and the exit statuses.
    for (auto* word : {"usage:", "--plot", "--check", "--jobs", "Exit status"})
        EXPECT_TRUE(help.out.contains(word)) << word;
    EXPECT_TRUE(help.err.isEmpty());

    const auto version = run("--version");
    EXPECT_EQ(version.status, 0);
    // Only the name and the "0." prefix of the version are checked.
    EXPECT_TRUE(version.out.startsWith("sondrel-analyze 0.")) << version.out;
    // --help is answered even beside --json and a missing file, with status 0.
    EXPECT_EQ(run("--json --help missing.wav").status, 0) << "help is answered before any file";
}

namespace
{
// A path for the shell, in single quotes, as bytes.
std::string shellQuote(const std::string& path)
{
    // Unlike quote, takes bytes as they are, so names that are not UTF-8 reach the shell
    // unchanged.
    return "'" + path + "'";
}

// Moves a file to a name given as bytes, which juce::File cannot express when they are not UTF-8.
std::string renameTo(const juce::File& file, const std::string& rawName)
{
    // The parent's UTF-8 path with the raw name appended as bytes.
    const auto target = file.getParentDirectory().getFullPathName().toStdString() + "/" + rawName;
    // ::rename takes byte paths, so the target needs no conversion; a failure is recorded and the
    // target is returned anyway.
    EXPECT_EQ(::rename(file.getFullPathName().toRawUTF8(), target.c_str()), 0) << target;
    return target;
}

bool isFile(const std::string& rawPath)
{
    struct stat info
    {
    };
    // Exists, is a regular file and is not empty, so a zero-length picture does not count as
    // written.
    return ::stat(rawPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

juce::String hexOf(const std::string& bytes)
{
    // Two lowercase hex digits per byte with no separators, e.g. the bytes of "caf" then 0xE9 give
    // "636166e9"; the tool's "fileBytes" must match the whole path this way.
    return juce::String::toHexString(bytes.data(), static_cast<int>(bytes.size()), 0).toLowerCase();
}

// libebur128's integrated loudness of one channel, as BS.1770 weights a single channel.
double ebur128Mono(const float* samples, int frames, double rate)
{
    ebur128_state* state = ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_I);
    EXPECT_NE(state, nullptr);
    // With one channel, the samples are the frames.
    ebur128_add_frames_float(state, samples, static_cast<size_t>(frames));
    double loudness = 0.0;
    EXPECT_EQ(ebur128_loudness_global(state, &loudness), EBUR128_SUCCESS);
    // ebur128_destroy takes the state pointer's address and frees it.
    ebur128_destroy(&state);
    return loudness;
}
} // namespace

// Inputs that once gave a wrong answer while reporting success. Each case writes its files, runs
// the tool as a user would, and checks the status and what it printed.
TEST_F(AnalyzeTool, InputsThatOnceGaveAWrongAnswer)
{
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    // Raw byte paths below are built on this, since renamed names may not be UTF-8.
    const std::string base = dir.getFullPathName().toStdString();
    // Helpers for one output line as JSON and one readout figure from it.
    const auto json = [](const ToolRun& r, int line) { return parseLine(r.lines()[line]); };
    const auto readout = [&](const ToolRun& r, int line, const char* key)
    { return static_cast<double>(json(r, line)["readout"][key]); };

    // Each case is a named body run under SCOPED_TRACE, so a failure names its case.
    struct Case
    {
        const char* what;
        std::function<void()> body;
    };

    // An overshoot to +0.5 dBFS (a float file holds it) where the file ends: its peaks count, and
    // --check fails on them.
    // An overshoot where the file ends (a float file holds samples over full scale): its peaks
    // count, and --check fails on them. `samplePeakDb` is the file's sample peak; its true peak is
    // over the ceiling either way.
    const auto endsHot = [&](const char* name, juce::AudioBuffer<float> audio, double samplePeakDb)
    {
        // A 32-bit float WAV keeps samples over full scale, such as +0.5 dBFS, as they are.
        const auto file = write(name, wav, 32, audio);
        const auto r = run("--check --json " + quote(file));
        EXPECT_EQ(r.status, 3) << name << "\n" << r.out;
        EXPECT_NEAR(readout(r, 0, "samplePeakMaxDbfs"), samplePeakDb, 0.01) << name;
        // The true peak must reach at least the sample peak and at least -1.0 dBTP: for a -2.51
        // dBFS sample peak it must read -1.01 or more, over the -1.5 dBTP ceiling.
        EXPECT_GE(readout(r, 0, "truePeakMaxDbtp"), std::max(samplePeakDb, -1.0) - 0.01) << name;
        // The failed check must name the true peak as its reason.
        EXPECT_TRUE(r.err.contains("true peak")) << r.err;
    };

    // A stretch of 4800 frames that are not numbers in a tone that otherwise passes --check.
    const auto nonFinite = [&](const char* name, float a, float b)
    {
        // A 6 s tone at the studio target, which passes --check without the damaged stretch.
        auto audio = tone({{6.0, -9.5}});
        // Frames 100000 to 104799: 4800 frames, 100 ms at 48000 Hz; the two values alternate by
        // frame and channel, so each frame holds both.
        for (int i = 100000; i < 104800; ++i)
            for (int c = 0; c < 2; ++c)
                audio.setSample(c, i, (i + c) % 2 == 0 ? a : b);
        const auto file = write(name, wav, 32, audio);
        const auto r = run("--check --json " + quote(file));
        EXPECT_EQ(r.status, 3) << name;
        // Counted in frames, not samples: 4800, not 9600.
        EXPECT_EQ(static_cast<juce::int64>(json(r, 0)["report"]["nonFiniteFrames"]), 4800) << name;
        EXPECT_FALSE(static_cast<bool>(json(r, 0)["check"]["passed"]));
        EXPECT_TRUE(r.err.contains("4800 frames hold samples that are not finite numbers")) << r.err;
        const auto text = run(quote(file));
        // Without --check the run succeeds and the count appears in the text report.
        EXPECT_EQ(text.status, 0) << "without --check the count is reported, not failed";
        EXPECT_TRUE(text.out.contains("non-finite frames 4800")) << text.out;
    };

    const Case cases[] = {
        {"overshoot in the last 50 ms",
         [&] {
             // 10 s at the target, then 50 ms (2400 frames) at +0.5 dBFS at the very end of the
             // file.
             endsHot("last50.wav", tone({{10.0, -9.5}, {0.05, 0.5}}), 0.5);
         }},
        {"overshoot in the last 5 ms",
         [&] {
             // Only 5 ms, 240 frames, at +0.5 dBFS.
             endsHot("last5.wav", tone({{10.0, -9.5}, {0.005, 0.5}}), 0.5);
         }},
        {"overshoot on the last sample",
         [&]
         {
             // 10.05 s: the last 100 ms block is still open when the file ends.
             auto audio = tone({{10.05, -9.5}});
             // Only the last frame, on both channels, is set to +0.5 dBFS.
             for (int c = 0; c < 2; ++c)
                 audio.setSample(c, audio.getNumSamples() - 1, std::pow(10.0f, 0.5f / 20.0f));
             endsHot("lastsample.wav", audio, 0.5);
         }},
        {"an overshoot between the last samples",
         [&]
         {
             // A quarter-rate sine at 45 degrees in the last 8 samples: its samples are 3 dB below
             // its crests, at -2.5 dBFS, under the ceiling; only the interpolated true peak is over.
             auto audio = tone({{10.0, -9.5}, {0.0002, -300.0}}); // 9 frames of room
             // The tone is 480000 frames and the silence 9, so frames 480001 to 480008 are
             // overwritten and one silent frame separates tone from burst.
             const int start = audio.getNumSamples() - 8;
             // sin(π/2 · i + π/4) takes only ±√½, so each sample is about 1.059 × 0.707 ≈ 0.749,
             // while the sine through them crests at +0.5 dBFS.
             for (int i = 0; i < 8; ++i)
                 for (int c = 0; c < 2; ++c)
                     audio.setSample(c, start + i,
                                     static_cast<float>(std::pow(10.0, 0.5 / 20.0) *
                                                        std::sin(juce::MathConstants<double>::halfPi * i +
                                                                 juce::MathConstants<double>::pi / 4.0)));
             // Expected sample peak: 0.5 + 20 log10(√½) = 0.5 - 3.01 = -2.51 dBFS.
             endsHot("between.wav", audio, 20.0 * std::log10(std::pow(10.0, 0.5 / 20.0) * std::sqrt(0.5)));
         }},
        {"a stretch of NaN", [&] { nonFinite("nan.wav", std::nanf(""), -std::nanf("")); }},
        {"a stretch of infinities",
         [&] {
             // Positive and negative infinity alternate in place of the NaNs.
             nonFinite("inf.wav", std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity());
         }},
        {"Latin-1 names beside a shorter decoy",
         [&]
         {
             // "take\x80.wav" was once cut at the 0x80 byte and measured "take", a different file.
             const auto e9 = renameTo(write("a.wav", wav, 24, tone({{2.0, -20.0}})), "caf\xE9.wav");
             // Both real inputs are 2 s at -20 dBFS and carry a non-UTF-8 byte in their names.
             const auto x80 = renameTo(write("b.wav", wav, 24, tone({{2.0, -20.0}})), "take\x80.wav");
             // A file named just "take" at -30 dBFS: a name cut at its first non-UTF-8 byte would
             // measure this one instead.
             renameTo(write("c.wav", wav, 24, tone({{2.0, -30.0}})), "take");
             // The plot folder's own name also holds a non-UTF-8 byte.
             const auto pictures = base + "/pictures-\xE9/";
             // runRaw hands the bytes to the shell unchanged; quote and juce::File would go
             // through UTF-8.
             const auto r = runRaw("--json --plot " + shellQuote(pictures) + " " + shellQuote(e9) + " " +
                                   shellQuote(x80));
             ASSERT_EQ(r.status, 0) << r.err;
             ASSERT_EQ(r.lines().size(), 2);
             for (int i = 0; i < 2; ++i)
             {
                 const auto& raw = i == 0 ? e9 : x80;
                 // "fileBytes" is the hex of the whole raw path, so it names the file exactly
                 // where "file" cannot.
                 EXPECT_EQ(json(r, i)["fileBytes"].toString(), hexOf(raw));
                 EXPECT_NEAR(readout(r, i, "shortTermLufs"), -20.0, 0.1) << "not the decoy's -30";
             }
             // In "file" a byte that is not valid UTF-8 appears as a backslash, "x" and two hex
             // digits.
             EXPECT_EQ(json(r, 0)["file"].toString(), dir.getFullPathName() + "/caf\\xE9.wav");
             EXPECT_EQ(json(r, 1)["file"].toString(), dir.getFullPathName() + "/take\\x80.wav");
             // Each picture takes its input's raw stem and lands in the raw-named folder.
             EXPECT_TRUE(isFile(pictures + "caf\xE9.png"));
             EXPECT_TRUE(isFile(pictures + "take\x80.png"));

             // A readable file beside a missing one whose name also holds such a byte: status 1.
             const auto text = runRaw(shellQuote(x80) + " " + shellQuote(base + "/gone\xE9.wav"));
             EXPECT_EQ(text.status, 1);
             // The text report's first line is the escaped path; the error below uses the same
             // escape.
             EXPECT_TRUE(text.out.startsWith(dir.getFullPathName() + "/take\\x80.wav\n")) << text.out;
             EXPECT_TRUE(text.err.contains("gone\\xE9.wav: no such file")) << text.err;
         }},
        {"two inputs of one stem with --plot DIR/",
         [&]
         {
             // Two folders, so two inputs can share the stem "mix".
             ASSERT_TRUE(dir.getChildFile("a").createDirectory() && dir.getChildFile("b").createDirectory());
             const auto a = write("a/mix.wav", wav, 16, tone({{4.0, -12.0}}));
             const auto b = write("b/mix.wav", wav, 16, tone({{4.0, -40.0}}));
             const auto other = write("other.wav", wav, 16, tone({{1.0, -20.0}}));
             const auto folder = dir.getChildFile("plots");
             const auto r = run("--plot '" + folder.getFullPathName() + "/' " + quote(a) + " " + quote(b) +
                                " " + quote(other));
             ASSERT_EQ(r.status, 0) << r.err;
             // A stem used twice gives -1 and -2 in input order and no plain mix.png; a stem used
             // once keeps its name.
             const auto first = juce::ImageFileFormat::loadFrom(folder.getChildFile("mix-1.png"));
             const auto second = juce::ImageFileFormat::loadFrom(folder.getChildFile("mix-2.png"));
             ASSERT_TRUE(first.isValid() && second.isValid());
             EXPECT_TRUE(folder.getChildFile("other.png").existsAsFile());
             EXPECT_FALSE(folder.getChildFile("mix.png").exists());
             // Counts differing sampled pixels; more than 100 shows the -12 and -40 pictures are
             // not one picture written twice.
             int differing = 0;
             for (int y = 0; y < first.getHeight(); y += 2)
                 for (int x = 0; x < first.getWidth(); x += 2)
                     differing += first.getPixelAt(x, y) != second.getPixelAt(x, y) ? 1 : 0;
             EXPECT_GT(differing, 100) << "each picture shows its own file";
             // Exactly the three pictures: nothing else is left in the folder.
             EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false).size(), 3) << "no temporary left";
             // A plot folder and a snapshot naming the same folder are refused with status 2.
             EXPECT_EQ(run("--plot '" + folder.getFullPathName() + "/' --snapshot '" +
                           folder.getFullPathName() + "' " + quote(a))
                           .status,
                       2)
                 << "a plot and a snapshot in one folder would replace each other";
         }},
        {"a picture whose write fails",
         [&]
         {
             // Files of at most 8 KiB: the report fits, the picture does not. The good picture
             // from before stays as it was, and no part of the new one is left behind.
             const auto file = write("kept.wav", wav, 16, tone({{2.0, -20.0}}));
             const auto folder = dir.getChildFile("kept");
             const auto args =
                 "--plot '" + folder.getFullPathName().toStdString() + "/' " + quote(file).toStdString();
             // A first run with no size limit writes the picture to compare against.
             ASSERT_EQ(runRaw(args).status, 0);
             juce::MemoryBlock good;
             ASSERT_TRUE(folder.getChildFile("kept.png").loadFileAsData(good));
             // The picture must be larger than 8192 bytes, or the limited run below would not
             // fail.
             ASSERT_GT(good.getSize(), 8192u);
             // ulimit -f caps the size of files the shell's children may write; ignoring SIGXFSZ
             // makes an oversized write fail with an error instead of ending the tool.
             const auto r = runRaw(args, "ulimit -f 8; trap '' XFSZ;");
             EXPECT_EQ(r.status, 1);
             EXPECT_TRUE(r.err.contains("plot: cannot write")) << r.err;
             juce::MemoryBlock after;
             ASSERT_TRUE(folder.getChildFile("kept.png").loadFileAsData(after));
             // The first run's picture is unchanged byte for byte.
             EXPECT_TRUE(after == good);
             // Only kept.png: no part of the failed picture remains.
             EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false).size(), 1);
         }},
        {"standard output on a full disk",
         [&]
         {
             const auto file = write("full.wav", wav, 16, tone({{1.0, -20.0}}));
             // JSON, text and help output all go to standard output.
             for (const auto* args : {"--json ", "", "--help "})
             {
                 // /dev/full refuses every write as out of space, so the tool must notice the
                 // failed write, exit 1 and say so on standard error.
                 const auto r = runRaw(args + quote(file).toStdString(), {}, "/dev/full");
                 EXPECT_EQ(r.status, 1) << args;
                 EXPECT_TRUE(r.err.contains("cannot write to standard output")) << r.err;
             }
         }},
        {"a failed file's JSON line",
         [&]
         {
             const auto good = write("good.wav", wav, 16, tone({{1.0, -20.0}}));
             const auto empty = dir.getChildFile("empty.wav");
             // An empty file, zero bytes long.
             ASSERT_TRUE(empty.create());
             const auto r = run("--json " + quote(empty) + " " + quote(good));
             EXPECT_EQ(r.status, 1);
             ASSERT_EQ(r.lines().size(), 2);
             const auto failed = json(r, 0);
             EXPECT_EQ(failed["file"].toString(), empty.getFullPathName());
             EXPECT_TRUE(failed["error"].toString().contains("not a readable audio file"));
             // A failed file's line holds exactly "file" and "error".
             EXPECT_EQ(failed.getDynamicObject()->getProperties().size(), 2);
             EXPECT_TRUE(json(r, 1)["readout"].isObject());
         }},
        {"- reads a FLAC stream from a pipe",
         [&]
         {
             const auto file = write("piped.flac", flac, 24, tone({{3.0, -18.0}}));
             // "-" names standard input, here fed through a pipe, which cannot be sought.
             const auto r = runRaw("--json -", "cat " + quote(file).toStdString() + " |");
             ASSERT_EQ(r.status, 0) << r.err;
             EXPECT_EQ(json(r, 0)["file"].toString(), "-");
             // 3 s × 48000 Hz = 144000 frames.
             EXPECT_EQ(static_cast<juce::int64>(json(r, 0)["frames"]), 144000);
             EXPECT_NEAR(readout(r, 0, "shortTermLufs"), -18.0, 0.1);
             // Naming standard input twice is a usage error.
             EXPECT_EQ(run("- -").status, 2) << "standard input can be read once";
         }},
        {"a FIFO with and without a writer",
         [&]
         {
             std::signal(SIGPIPE, SIG_IGN); // a tool that stopped reading must fail the case, not end it
             const auto fifo = base + "/fifo.wav";
             // Owner read and write only; created in the fixture directory and removed with it.
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             const auto good = write("good2.wav", wav, 16, tone({{1.0, -20.0}}));
             // Nothing opens the FIFO for writing, so the tool must give up after 5 s and go on to
             // the good file.
             const auto lonely = run("--json " + juce::String(fifo) + " " + quote(good));
             EXPECT_EQ(lonely.status, 1);
             EXPECT_TRUE(lonely.err.contains("a FIFO that nothing wrote to within 5 s")) << lonely.err;
             ASSERT_EQ(lonely.lines().size(), 2) << "the batch goes on";
             EXPECT_TRUE(json(lonely, 1)["readout"].isObject());

             const auto source = write("fed.wav", wav, 16, tone({{2.0, -15.0}}));
             // Opening for writing blocks until the tool opens the FIFO for reading; the thread
             // then writes the whole WAV and closes, so the tool sees end of file.
             std::thread writer(
                 [&]
                 {
                     juce::MemoryBlock bytes;
                     source.loadFileAsData(bytes);
                     const int fd = ::open(fifo.c_str(), O_WRONLY); // waits for the tool to open it
                     EXPECT_EQ(::write(fd, bytes.getData(), bytes.getSize()),
                               static_cast<ssize_t>(bytes.getSize()));
                     ::close(fd);
                 });
             const auto fed = run("--json " + juce::String(fifo));
             // Joined after the tool has exited, so the thread is done before the captures it uses
             // go out of scope.
             writer.join();
             ASSERT_EQ(fed.status, 0) << fed.err;
             EXPECT_NEAR(readout(fed, 0, "shortTermLufs"), -15.0, 0.1);
         }},
        {"a FLAC header promising more than 2^32 frames",
         [&]
         {
             // JUCE keeps the low 32 bits of the count: this file once read as its one second, whole.
             const auto file = write("huge.flac", flac, 16, tone({{1.0, -20.0}}));
             juce::MemoryBlock bytes;
             ASSERT_TRUE(file.loadFileAsData(bytes));
             auto* b = static_cast<unsigned char*>(bytes.getData());
             // The 4-byte "fLaC" and the 4-byte block header put STREAMINFO at byte 8; its byte 13
             // holds bits 35 to 32 of the 36-bit total sample count in its low nibble, zero for a
             // 1 s file.
             ASSERT_EQ(b[8 + 13] & 0x0f, 0);
             // The total becomes 2^32 + 48000 = 4294967296 + 48000 = 4295015296, the figure both
             // messages must quote.
             b[8 + 13] |= 0x01; // bit 32 of the frame count
             ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
             // Read whole, the file holds far less than its header promises: a failure that says
             // so, never one second passed as the whole file.
             const auto r = run("--json " + quote(file));
             EXPECT_EQ(r.status, 1);
             // Standard error and the JSON error both give the header's count.
             EXPECT_TRUE(r.err.contains("header promises 4295015296 frames")) << r.err;
             EXPECT_TRUE(json(r, 0)["error"].toString().contains("promises 4295015296 frames"));
         }},
        {"a name longer than 256 bytes",
         [&]
         {
             // A 200-byte folder name and a 104-byte file name: the full path is longer than 256
             // bytes while each name stays shorter.
             const auto folder = dir.getChildFile(juce::String::repeatedString("f", 200));
             ASSERT_TRUE(folder.createDirectory());
             const auto file =
                 write(folder.getFileName() + "/" + juce::String::repeatedString("n", 100) + ".wav", wav, 16,
                       tone({{1.0, -20.0}}));
             const auto r = run(quote(file));
             ASSERT_EQ(r.status, 0) << r.err;
             // The text report's first line is the full path, not shortened.
             EXPECT_EQ(r.lines()[0], file.getFullPathName());
             // The second line starts with the rate, the channel layout and the frame count.
             EXPECT_TRUE(r.lines()[1].startsWith("  48000 Hz, stereo, 48000 frames")) << r.lines()[1];
         }},
    };
    // An ASSERT in a body returns from that lambda only, so the loop runs every case even after
    // one fails.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.body();
    }
}

// A mono file's loudness counts its one channel once, as BS.1770 weights it and libebur128 reads
// it; --mono dual gives the plug-in's dual-mono reading, 3.01 LU higher. The gates see the weighted
// levels: a tone just above the absolute gate as dual mono is below it as one channel.
TEST_F(AnalyzeTool, MonoLoudnessAgreesWithLibebur128)
{
    juce::WavAudioFormat wav;
    constexpr double offset = -0.043; // the K-weighting's documented offset at 48 kHz
    constexpr double dual = 3.0103;   // 10 log10(2)

    struct Case
    {
        const char* name;
        std::initializer_list<std::pair<double, double>> segments;
    };
    // Steps of 5 s at -20, 5 s at -34 and 3 s at -60 dBFS; and a -68.5 dBFS tone, about -68.5 LUFS
    // as dual mono, above the -70 gate, but about -71.5 as one channel, below it.
    const Case cases[] = {{"steps.wav", {{5.0, -20.0}, {5.0, -34.0}, {3.0, -60.0}}},
                          {"neargate.wav", {{4.0, -68.5}}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto stereo = tone(c.segments);
        juce::AudioBuffer<float> mono(1, stereo.getNumSamples());
        // The left channel of the stereo tone becomes a one-channel buffer.
        mono.copyFrom(0, 0, stereo, 0, 0, stereo.getNumSamples());
        const auto file = write(c.name, wav, 32, mono);
        // The reference reads the same float samples the 32-bit float file holds, so no rounding
        // separates the two readings.
        const double reference = ebur128Mono(mono.getReadPointer(0), mono.getNumSamples(), 48000.0);

        const auto single = run("--json " + quote(file));
        const auto doubled = run("--json --mono dual " + quote(file));
        ASSERT_EQ(single.status, 0) << single.err;
        ASSERT_EQ(doubled.status, 0) << doubled.err;
        const auto a = parseLine(single.lines()[0]);
        const auto b = parseLine(doubled.lines()[0]);
        EXPECT_EQ(a["mono"].toString(), "single");
        EXPECT_EQ(b["mono"].toString(), "dual");

        // libebur128 gives a non-finite loudness when every block is gated out; that case is what
        // gatedOut marks.
        const bool gatedOut = !std::isfinite(reference);
        EXPECT_EQ(static_cast<bool>(a["readout"]["integratedValid"]), !gatedOut);
        if (!gatedOut)
        {
            // The single-channel reading must match libebur128 plus the K-weighting offset, within
            // 0.05 LU.
            EXPECT_NEAR(static_cast<double>(a["readout"]["integratedLufs"]), reference + offset, 0.05);
        }
        EXPECT_TRUE(static_cast<bool>(b["readout"]["integratedValid"]));
        if (gatedOut)
            EXPECT_GT(static_cast<double>(b["readout"]["integratedLufs"]), -70.0);
        else
            EXPECT_NEAR(static_cast<double>(b["readout"]["integratedLufs"]), reference + offset + dual, 0.05);
        // Momentary max is not gated, so it differs by 3.0103 LU to within 0.001 in both cases.
        EXPECT_NEAR(static_cast<double>(b["report"]["momentaryMaxLufs"]) -
                        static_cast<double>(a["report"]["momentaryMaxLufs"]),
                    dual, 0.001);

        // Everything that is not loudness reads the same either way. (The density and mono verdicts
        // need a signal present, which is a loudness above -70 LUFS: near the gate they differ.)
        for (auto* key : {"truePeakMaxDbtp", "samplePeakMaxDbfs", "crestDb", "monoLossDb", "tiltDb",
                          "clipCount", "preClipped", "subLevel"})
            EXPECT_EQ(juce::JSON::toString(a["readout"][key]), juce::JSON::toString(b["readout"][key]))
                << key;
        // The two verdicts are compared only where the single-channel reading is above the gate.
        for (auto* key : {"alreadyDense", "monoFragile"})
        {
            if (!gatedOut)
            {
                EXPECT_EQ(a["readout"][key], b["readout"][key]) << key;
            }
        }
        // The band shares must match too.
        EXPECT_EQ(juce::JSON::toString(a["readout"]["bandShares"]),
                  juce::JSON::toString(b["readout"]["bandShares"]));
    }
}

namespace
{
// Chunked files built byte by byte, as a damaged or unusual file would be: little-endian RIFF
// or big-endian FORM.
struct Chunks
{
    // Picks the byte order of every number written: little-endian for RIFF, big-endian for FORM.
    bool bigEndian = false;
    // The bytes of every chunk and number written so far.
    juce::MemoryOutputStream body{};

    // Returns *this so calls chain, as in u16(channels).u32(rate).
    Chunks& u16(int v)
    {
        bigEndian ? body.writeShortBigEndian(static_cast<short>(v)) : body.writeShort(static_cast<short>(v));
        return *this;
    }
    Chunks& u32(juce::uint32 v)
    {
        bigEndian ? body.writeIntBigEndian(static_cast<int>(v)) : body.writeInt(static_cast<int>(v));
        return *this;
    }
    Chunks& raw(const void* data, size_t size)
    {
        body.write(data, size);
        return *this;
    }
    // A chunk whose length field says `declared` (its real size when negative).
    Chunks& chunk(const char* tag, const juce::MemoryBlock& data, juce::int64 declared = -1)
    {
        // Example: chunk("junk", 3 bytes of 7) writes "junk", the length 3, the three bytes and
        // one zero: 12 bytes in all.
        body.write(tag, 4);
        // A `declared` length lets a test state a size the data does not have, e.g. 0xfffffff0 for
        // 16 real bytes.
        u32(static_cast<juce::uint32>(declared >= 0 ? declared : static_cast<juce::int64>(data.getSize())));
        body.write(data.getData(), data.getSize());
        // RIFF and IFF chunks start at even offsets, so an odd-sized body gets one zero byte its
        // length does not count.
        if ((data.getSize() & 1) != 0)
            body.writeByte(0);
        return *this;
    }
    // Only the chunks, with no outer header, as used for the bodies of nested chunks.
    juce::MemoryBlock block() const { return body.getMemoryBlock(); }
    // Wraps the chunks in the outer header, so the first chunk starts at byte 12.
    juce::MemoryBlock file(const char* form, const char* type) const
    {
        // A fresh builder with the same byte order, so the outer size is big-endian for FORM and
        // little-endian for RIFF.
        Chunks whole{bigEndian};
        // The size counts the 4-byte type as well as the chunks.
        whole.raw(form, 4).u32(static_cast<juce::uint32>(body.getDataSize() + 4)).raw(type, 4);
        whole.raw(body.getData(), body.getDataSize());
        return whole.block();
    }
};

// A 1 kHz sine at `peakDb` dBFS on every channel, 1 s at 48 kHz, as interleaved samples:
// integers of `bits`, or IEEE floats of 32 or 64 bits.
juce::MemoryBlock sineSamples(int channels, int bits, bool isFloat, bool bigEndian, double peakDb = -20.0)
{
    juce::MemoryOutputStream out;
    // The default -20 dBFS gives an amplitude of 0.1.
    const double amplitude = std::pow(10.0, peakDb / 20.0);
    for (int i = 0; i < 48000; ++i)
    {
        const double x = amplitude * std::sin(juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0);
        juce::uint64 v;
        // A 64-bit float keeps the double's bits as they are.
        if (isFloat && bits == 64)
            std::memcpy(&v, &x, 8);
        else if (isFloat)
        {
            // A 32-bit float is narrowed first and its bits fill the low 32 bits of v.
            const auto f = static_cast<float>(x);
            juce::uint32 u;
            std::memcpy(&u, &f, 4);
            v = u;
        }
        else
        {
            // Scaled by 2^(bits-1): at 16 bits the peak is 0.1 × 32768 ≈ 3277; at 8 bits 0.1 × 128
            // = 12.8 rounds to 13, about -19.87 dBFS, hence the 0.3 dB tolerance later.
            auto s = static_cast<juce::int64>(std::lround(x * std::ldexp(1.0, bits - 1)));
            // 8-bit WAV samples are unsigned with 128 as zero; AIFF's are signed, so only the
            // little-endian path shifts.
            if (bits == 8 && !bigEndian)
                s += 128; // 8-bit WAV is unsigned
            v = static_cast<juce::uint64>(s);
        }
        // Writes bits/8 bytes from the low end of v for every channel: least significant first for
        // little-endian, most significant first for big-endian.
        for (int c = 0; c < channels; ++c)
            for (int b = 0; b < bits / 8; ++b)
                out.writeByte(static_cast<char>(v >> (8 * (bigEndian ? bits / 8 - 1 - b : b))));
    }
    return out.getMemoryBlock();
}

// A 'fmt ' chunk; with `validBits`, WAVE_FORMAT_EXTENSIBLE with that many valid bits, the
// speaker mask and `format` as its sub-format.
juce::MemoryBlock wavFmt(int format, int channels, int bits, int blockAlign = -1, juce::uint32 rate = 48000,
                         int validBits = 0, juce::uint32 mask = 3)
{
    Chunks c;
    // With valid bits the format tag becomes 0xfffe and `format` moves into the sub-format.
    c.u16(validBits > 0 ? 0xfffe : format).u16(channels).u32(rate);
    // Bytes per second = rate × channels × bits / 8, e.g. 48000 × 2 × 2 = 192000.
    c.u32(rate * static_cast<juce::uint32>(channels * bits / 8));
    // The default block align uses integer division, so 7 bits on 2 channels gives 2 × 7 / 8 = 1
    // and 0 channels gives 0; cases that test another reason pass 4.
    c.u16(blockAlign >= 0 ? blockAlign : channels * bits / 8).u16(bits);
    if (validBits > 0)
    {
        const unsigned char guid[16] = {static_cast<unsigned char>(format),
                                        0,
                                        0,
                                        0,
                                        0,
                                        0,
                                        0x10,
                                        0,
                                        0x80,
                                        0,
                                        0,
                                        0xaa,
                                        0,
                                        0x38,
                                        0x9b,
                                        0x71};
        // The extension: its size 22 (2 + 4 + 16), the valid bits, the speaker mask, then the
        // 16-byte sub-format.
        c.u16(22).u16(validBits).u32(mask).raw(guid, 16);
    }
    return c.block();
}

// An AIFF 'COMM' chunk for 48 kHz; with `type`, the AIFF-C form with that compression type.
juce::MemoryBlock aiffComm(int channels, juce::uint32 frames, int bits, const char* type = nullptr)
{
    // AIFF numbers are big-endian.
    Chunks c{true};
    // Channels, frames, bits per sample, in that order.
    c.u16(channels).u32(frames).u16(bits);
    const unsigned char rate[10] = {0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0};
    c.raw(rate, 10);
    // The AIFF-C form adds the 4-byte compression type; two zero bytes follow it.
    if (type != nullptr)
        c.raw(type, 4).u16(0);
    return c.block();
}

juce::MemoryBlock ssnd(const juce::MemoryBlock& samples)
{
    // Eight zero bytes for the SSND chunk's offset and block-size fields, before the samples.
    juce::MemoryBlock b(8, true);
    b.append(samples.getData(), samples.getSize());
    return b;
}

juce::MemoryBlock filler(size_t size, char value = 0)
{
    // Every byte of the block is set to `value`, zero unless given.
    juce::MemoryBlock b(size);
    b.fillWith(static_cast<juce::uint8>(value));
    return b;
}
} // namespace

// Files whose headers cannot be true, whose sample format no PCM format has, or whose metadata
// is hostile: each is damage (status 1, the file named, the reason given) or its real audio,
// measured correctly, and never a success with no audio or with made-up figures.
TEST_F(AnalyzeTool, DamagedAndHostileFilesGiveTheirAudioOrAReason)
{
    const auto s16 = sineSamples(2, 16, false, false);
    const auto s16be = sineSamples(2, 16, false, true);
    // Builds a WAV from (tag, data) pairs with their real lengths, in the order given.
    const auto wavOf = [](std::initializer_list<std::pair<const char*, juce::MemoryBlock>> chunks)
    {
        Chunks c;
        for (const auto& ch : chunks)
            c.chunk(ch.first, ch.second);
        return c.file("RIFF", "WAVE");
    };
    // A chunk whose length runs past the end of the file, placed before the audio.
    const auto wavWithLongChunk = [&](const char* tag, juce::uint32 declared)
    {
        Chunks c;
        // The 12-byte outer header and the 24-byte "fmt " chunk put the long chunk's tag at byte
        // 36, the offset the "bext" message quotes; its 32 real bytes come before the audio.
        c.chunk("fmt ", wavFmt(1, 2, 16)).chunk(tag, filler(32), declared).chunk("data", s16);
        return c.file("RIFF", "WAVE");
    };
    // 65,535 markers declared in a MARK chunk of a few bytes, and a metadata chunk near 4 GB
    // after the audio.
    Chunks hostileAiff{true};
    // The MARK body is 4 bytes: a count of 65535 and then a 1, far fewer bytes than so many
    // markers need.
    hostileAiff.chunk("COMM", aiffComm(2, 48000, 16)).chunk("MARK", Chunks{true}.u16(0xffff).u16(1).block());
    hostileAiff.chunk("SSND", ssnd(s16be));
    Chunks bigTrailer;
    // A LIST chunk after the audio claims 0xfffffff0 bytes and holds 16; the audio itself is
    // whole, so it must be measured.
    bigTrailer.chunk("fmt ", wavFmt(1, 2, 16)).chunk("data", s16).chunk("LIST", filler(16), 0xfffffff0u);

    Chunks aiff0Bits{true}, aiffHugeBits{true}, aiff0Frames{true}, aiffFl64{true};
    aiff0Bits.chunk("COMM", aiffComm(2, 48000, 0)).chunk("SSND", ssnd(s16be));
    // 3200 bits per sample, far beyond any sample size.
    aiffHugeBits.chunk("COMM", aiffComm(2, 48000, 3200)).chunk("SSND", ssnd(s16be));
    aiff0Frames.chunk("COMM", aiffComm(2, 0, 16)).chunk("SSND", ssnd(s16be));
    aiffFl64.chunk("COMM", aiffComm(2, 48000, 64, "fl64"))
        .chunk("SSND", ssnd(sineSamples(2, 64, true, true)));

    Chunks formatAfterData, odd;
    // The "data" chunk comes before "fmt ".
    formatAfterData.chunk("data", s16).chunk("fmt ", wavFmt(1, 2, 16));
    // A 3-byte chunk, padded to 4, before "fmt ".
    odd.chunk("junk", filler(3, 7)).chunk("fmt ", wavFmt(1, 2, 16)).chunk("data", s16);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* reason; // null: the audio is read and measured as a -20 dBFS sine
    };
    // Cases with a reason must fail with status 1; null cases are valid or merely unusual files
    // that must measure as the 1 s sine at -20 dBFS.
    const Case cases[] = {
        {"bext-past-end.wav", wavWithLongChunk("bext", 1000000), "'bext' chunk at byte 36 declares 1000000"},
        {"inst-past-end.wav", wavWithLongChunk("inst", 7000000), "past the end of the file"},
        {"unknown-past-end.wav", wavWithLongChunk("abcd", 0xfffffff0u), "'abcd' chunk"},
        {"seven-bits.wav", wavOf({{"fmt ", wavFmt(1, 2, 7, 4)}, {"data", s16}}), "7-bit"},
        {"float16.wav", wavOf({{"fmt ", wavFmt(3, 2, 16)}, {"data", s16}}), "16-bit float"},
        {"no-channels.wav", wavOf({{"fmt ", wavFmt(1, 0, 16, 4)}, {"data", s16}}), "0 channels"},
        {"no-block-align.wav", wavOf({{"fmt ", wavFmt(1, 2, 16, 0)}, {"data", s16}}), "block align 0"},
        {"wrong-block-align.wav", wavOf({{"fmt ", wavFmt(1, 2, 16, 6)}, {"data", s16}}), "block align 6"},
        {"no-rate.wav", wavOf({{"fmt ", wavFmt(1, 2, 16, -1, 0)}, {"data", s16}}), "sample rate"},
        {"huge-rate.wav", wavOf({{"fmt ", wavFmt(1, 2, 16, -1, 0x7fffffff)}, {"data", s16}}), "sample rate"},
        {"ext-bad-mask.wav", wavOf({{"fmt ", wavFmt(1, 2, 16, -1, 48000, 16, 7)}, {"data", s16}}),
         "speaker mask"},
        {"ext-bad-valid-bits.wav", wavOf({{"fmt ", wavFmt(1, 2, 16, -1, 48000, 17)}, {"data", s16}}),
         "valid bits"},
        {"short-fmt.wav", wavOf({{"fmt ", filler(10)}, {"data", s16}}), "'fmt ' chunk is too short"},
        {"no-fmt.wav", wavOf({{"data", s16}}), "no 'fmt ' chunk"},
        {"no-data.wav", wavOf({{"fmt ", wavFmt(1, 2, 16)}}), "no 'data' chunk"},
        {"zero-bits.aiff", aiff0Bits.file("FORM", "AIFF"), "0-bit"},
        {"huge-bits.aiff", aiffHugeBits.file("FORM", "AIFF"), "3200-bit"},
        {"zero-frames.aiff", aiff0Frames.file("FORM", "AIFF"), "says 0 frames"},
        {"many-markers.aiff", hostileAiff.file("FORM", "AIFF"), nullptr},
        {"long-trailer.wav", bigTrailer.file("RIFF", "WAVE"), nullptr},
        {"format-after-data.wav", formatAfterData.file("RIFF", "WAVE"), nullptr},
        {"odd-chunk.wav", odd.file("RIFF", "WAVE"), nullptr},
        {"float64.wav", wavOf({{"fmt ", wavFmt(3, 2, 64)}, {"data", sineSamples(2, 64, true, false)}}),
         nullptr},
        {"float64.aifc", aiffFl64.file("FORM", "AIFC"), nullptr},
        {"ext-24in32.wav",
         wavOf({{"fmt ", wavFmt(1, 2, 32, -1, 48000, 24)}, {"data", sineSamples(2, 32, false, false)}}),
         nullptr},
        {"unsigned8.wav", wavOf({{"fmt ", wavFmt(1, 2, 8)}, {"data", sineSamples(2, 8, false, false)}}),
         nullptr},
    };

    for (const auto& c : cases)
    {
        const auto file = dir.getChildFile(c.name);
        // Any earlier file of the name is replaced whole.
        ASSERT_TRUE(file.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        const auto result = run("--json " + quote(file));
        if (c.reason != nullptr)
        {
            EXPECT_EQ(result.status, 1) << c.name << "\n" << result.out;
            EXPECT_TRUE(result.err.contains(file.getFullPathName())) << c.name << ": " << result.err;
            EXPECT_TRUE(result.err.contains(c.reason)) << c.name << ": " << result.err;
            // One line for the file, its reason and no figures.
            ASSERT_EQ(result.lines().size(), 1) << c.name << ": " << result.out;
            const auto line = parseLine(result.lines()[0]);
            EXPECT_TRUE(line["error"].toString().contains(c.reason)) << c.name << ": " << result.out;
            EXPECT_FALSE(line.hasProperty("readout")) << c.name << ": no figures for a damaged file";
            // Damaged files skip the audio checks below.
            continue;
        }
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        const auto json = parseLine(result.lines()[0]);
        // Every readable case holds 1 s at 48000 Hz: 48000 frames both promised and read.
        EXPECT_EQ(static_cast<juce::int64>(json["frames"]), 48000) << c.name;
        EXPECT_EQ(static_cast<juce::int64>(json["report"]["framesRead"]), 48000) << c.name;
        // 8-bit samples are within 0.3 dB of the sine's peak; the rest within a hundredth.
        const double tolerance = juce::String(c.name).startsWith("unsigned8") ? 0.3 : 0.01;
        EXPECT_NEAR(static_cast<double>(json["readout"]["samplePeakMaxDbfs"]), -20.0, tolerance) << c.name;
    }
}

// A compressed file whose header claims far more frames than its bytes can hold (a FLAC stream
// description, the last Ogg page's position) is damage, not hours of silence to measure.
TEST_F(AnalyzeTool, CompressedFilesClaimingMoreThanTheirBytesHoldAreDamaged)
{
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    const auto flacFile = write("claims.flac", flac, 16, tone({{1.0, -20.0}}));
    const auto oggFile = write("claims.ogg", ogg, 16, tone({{1.0, -20.0}}));
    for (const auto& f : {flacFile, oggFile})
        ASSERT_EQ(run(quote(f)).status, 0) << f.getFileName() << ": the file as written is fine";

    juce::MemoryBlock bytes;
    ASSERT_TRUE(flacFile.loadFileAsData(bytes));
    // The low nibble of STREAMINFO's byte 13 holds bits 35 to 32 of the total; 0x08 sets bit 35,
    // so the header claims 2^35 + 48000 frames while the high nibble, part of the bits per sample,
    // is kept.
    auto* b = static_cast<juce::uint8*>(bytes.getData());
    // STREAMINFO's 36-bit total: 2^35 frames.
    b[8 + 13] = static_cast<juce::uint8>((b[8 + 13] & 0xf0) | 0x08);
    ASSERT_TRUE(flacFile.replaceWithData(bytes.getData(), bytes.getSize()));

    ASSERT_TRUE(oggFile.loadFileAsData(bytes));
    b = static_cast<juce::uint8*>(bytes.getData());
    // Scans back from the last 4 bytes for the "OggS" capture pattern, the start of the last page.
    size_t last = bytes.getSize() - 4;
    while (last > 0 && std::memcmp(b + last, "OggS", 4) != 0)
        --last;
    // Page size: the 27-byte header, the segment table whose length is byte 26, then the body, the
    // sum of the table's lacing values.
    const size_t pageSize = 27 + b[last + 26] +
                            [&]
    {
        size_t body = 0;
        for (size_t i = 0; i < b[last + 26]; ++i)
            body += b[last + 27 + i];
        return body;
    }();
    // The last page must end at the end of the file, so the pattern found was a real page header,
    // not bytes inside the audio.
    ASSERT_EQ(last + pageSize, bytes.getSize());
    // The granule position, bytes 6 to 13 of the header, little-endian; 2^40 frames is about 22.9
    // million seconds at 48000 Hz, for a file of one second.
    const juce::uint64 granule = juce::uint64(1) << 40;
    for (int i = 0; i < 8; ++i)
        b[last + 6 + size_t(i)] = static_cast<juce::uint8>(granule >> (8 * i));
    // The page's checksum over its bytes with the checksum field zeroed.
    std::memset(b + last + 22, 0, 4);
    // Ogg's CRC-32: polynomial 0x04c11db7, initial value 0, most significant bit first, no
    // reflection; stored little-endian in bytes 22 to 25 so the page still passes the check a
    // reader makes.
    juce::uint32 crc = 0;
    for (size_t i = 0; i < pageSize; ++i)
    {
        crc ^= juce::uint32(b[last + i]) << 24;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        b[last + 22 + size_t(i)] = static_cast<juce::uint8>(crc >> (8 * i));
    ASSERT_TRUE(oggFile.replaceWithData(bytes.getData(), bytes.getSize()));

    for (const auto& f : {flacFile, oggFile})
    {
        // Each file must fail with its name, the phrase "more than its" and one line with no
        // readout.
        const auto result = run("--json " + quote(f));
        EXPECT_EQ(result.status, 1) << f.getFileName() << "\n" << result.out;
        EXPECT_TRUE(result.err.contains(f.getFullPathName())) << result.err;
        EXPECT_TRUE(result.err.contains("more than its")) << result.err;
        ASSERT_EQ(result.lines().size(), 1) << result.out;
        EXPECT_FALSE(parseLine(result.lines()[0]).hasProperty("readout")) << result.out;
    }
}

// One Ogg Vorbis stream after another (each with its own serial number) is refused: opening it
// sends libvorbisfile searching the file for the second stream's headers, which leaks on a
// damaged file, and streams of different rates would be read at the first one's.
TEST_F(AnalyzeTool, ChainedOggStreamsAreRefused)
{
    juce::OggVorbisAudioFormat ogg;
    const auto first = write("first.ogg", ogg, 16, tone({{1.0, -20.0}}));
    // The second stream is 44100 Hz and -30 dBFS, so the two differ in rate and level.
    const auto second = write("second.ogg", ogg, 16, tone({{1.0, -30.0}}), 44100.0);
    juce::MemoryBlock a, b;
    ASSERT_TRUE(first.loadFileAsData(a));
    ASSERT_TRUE(second.loadFileAsData(b));
    // Bytes 14 to 17 of the first page hold the stream's serial number; differing serials make the
    // appended file a second, chained stream.
    ASSERT_NE(std::memcmp(static_cast<const char*>(a.getData()) + 14,
                          static_cast<const char*>(b.getData()) + 14, 4),
              0)
        << "the writer gives every stream a serial number of its own";
    // The whole second file follows the first.
    a.append(b.getData(), b.getSize());
    const auto chained = dir.getChildFile("chained.ogg");
    ASSERT_TRUE(chained.replaceWithData(a.getData(), a.getSize()));

    const auto result = run("--json " + quote(chained));
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_TRUE(result.err.contains(chained.getFullPathName())) << result.err;
    // The error must say the file is chained.
    EXPECT_TRUE(result.err.contains("chained")) << result.err;
    // The first file by itself is read normally.
    EXPECT_EQ(run(quote(first)).status, 0) << "one stream alone is fine";
}
