// libFuzzer harness: one file's bytes, from memory, through the path sondrel-analyze gives a
// file (the front door, JUCE's reader, the engine and the loudness report). Built once per
// format; each keeps to inputs that begin as its format does, so a campaign stays on it.
#include "LoudnessReport.h"
#include "Source.h"

#include "analyzer/AnalyzerCore.h"

#include <cstdint>
#include <cstring>

namespace
{
bool isOurFormat(const uint8_t* data, size_t size)
{
    const auto starts = [&](const char* magic, size_t at = 0)
    { return size >= at + 4 && std::memcmp(data + at, magic, 4) == 0; };
#if defined(FUZZ_FORMAT_wav)
    return starts("RIFF") || starts("RF64");
#elif defined(FUZZ_FORMAT_aiff)
    return starts("FORM");
#elif defined(FUZZ_FORMAT_flac)
    return starts("fLaC") || (size >= 3 && std::memcmp(data, "ID3", 3) == 0);
#elif defined(FUZZ_FORMAT_ogg)
    return starts("OggS");
#else
#error "FUZZ_FORMAT_<format> names the harness's format"
#endif
}

// The most frames one input is measured for: reading stays the same past it, and the fuzzer's
// time per input is better spent on other inputs.
constexpr juce::int64 maxFrames = 1 << 16;
constexpr int blockSize = 4096;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!isOurFormat(data, size))
        return -1; // not added to the corpus

    std::string reason;
    auto source = sondrel::openStream(std::make_unique<juce::MemoryInputStream>(data, size, false), reason);
    if (source == nullptr)
    {
        if (reason.empty())
            __builtin_trap(); // every refusal says why
        return 0;
    }

    // What sondrel::analyse does with a file, without the plug-in around the engine.
    const int channels = source->channels();
    const double rate = source->sampleRate();
    if (channels < 1 || channels > 2 || !(rate >= 1000.0 && rate <= 768000.0) || source->frames() < 0)
        __builtin_trap(); // the source promised these

    // One engine and one meter for every input, prepared again only when the rate changes:
    // preparing allocates about a megabyte, which would cost most of each run's time.
    static velmora::analyzer::AnalyzerCore engine;
    static sondrel::LoudnessMeter meter;
    static double preparedRate = 0.0;
    if (rate != preparedRate)
    {
        engine.prepare(rate);
        preparedRate = rate;
    }
    else
        engine.reset();
    meter.prepare(rate);
    juce::AudioBuffer<float> buffer(channels, blockSize);
    const juce::int64 total = std::min(source->frames(), maxFrames);
    juce::int64 done = 0;
    while (done < total)
    {
        const int count = static_cast<int>(std::min<juce::int64>(blockSize, total - done));
        buffer.setSize(channels, count, false, false, true);
        const int got = source->read(buffer, done, count);
        if (got < 0)
            return 0;
        if (got > count)
            __builtin_trap();
        if (got == 0)
            break;
        const float* left = buffer.getReadPointer(0);
        const float* right = channels > 1 ? buffer.getReadPointer(1) : left;
        engine.process(left, right, got);
        meter.process(left, right, got);
        done += got;
        if (got < count)
            break;
    }
    // The figures as the report takes them; the sanitizers watch the arithmetic.
    const auto readout = engine.readout();
    const auto report = meter.report();
    volatile double sink = readout.truePeakMaxDbtp + report.loudnessRangeLu + report.shortTermMaxLufs;
    (void)sink;
    return 0;
}
