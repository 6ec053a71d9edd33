// What the front door costs on a normal file: a 10-minute stereo 24-bit WAV at 48 kHz read from
// start to end in host-sized blocks, once by JUCE's reader straight from the file (as reading
// worked before the front door) and once through sondrel::openFile (the front door's walk and
// checks, the header it writes for JUCE, the end-of-file probe), in the same run. The file is in
// the page cache after the first iteration, so this is the reading code's cost, not the disk's.
#include "Source.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int rate = 48000;
constexpr int frames = 600 * rate;
constexpr int block = 512;

const juce::File& tenMinuteFile()
{
    static const juce::File file = []
    {
        auto f =
            juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("sondrel-read-bench.wav");
        if (f.getSize() > 0)
            return f;
        juce::WavAudioFormat wav;
        auto* stream = f.createOutputStream().release();
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream, rate, 2, 24, {}, 0));
        juce::AudioBuffer<float> chunk(2, rate);
        for (int second = 0; second < 600; ++second)
        {
            for (int i = 0; i < rate; ++i)
            {
                const double t = second + double(i) / rate;
                chunk.setSample(0, i, float(0.3 * std::sin(2.0 * M_PI * 440.0 * t)));
                chunk.setSample(1, i, float(0.3 * std::sin(2.0 * M_PI * 660.0 * t)));
            }
            writer->writeFromAudioSampleBuffer(chunk, 0, rate);
        }
        return f;
    }();
    return file;
}

void ReadJuceDirect(benchmark::State& state)
{
    juce::AudioBuffer<float> buffer(2, block);
    for (auto _ : state)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(tenMinuteFile().createInputStream().release(), true));
        for (juce::int64 at = 0; at < reader->lengthInSamples; at += block)
            reader->read(&buffer, 0, block, at, true, true);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

void ReadThroughFrontDoor(benchmark::State& state)
{
    juce::AudioBuffer<float> buffer(2, block);
    for (auto _ : state)
    {
        std::string reason;
        auto source = sondrel::openFile(tenMinuteFile().getFullPathName().toStdString(), reason);
        for (juce::int64 at = 0; at < source->frames(); at += block)
            source->read(buffer, at, block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[0]);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * frames, benchmark::Counter::kIsRate);
}

// Opening alone: the chunk walk and checks, and the probe for the last frame.
void OpenThroughFrontDoor(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string reason;
        auto source = sondrel::openFile(tenMinuteFile().getFullPathName().toStdString(), reason);
        benchmark::DoNotOptimize(source->frames());
    }
}
} // namespace

BENCHMARK(ReadJuceDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadThroughFrontDoor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenThroughFrontDoor)->Unit(benchmark::kMicrosecond)->UseRealTime();
