// The Python face of the engine: a streaming meter over numpy arrays, file analysis through the
// reading library, and loudness series. Every figure comes from the engine and the loudness report;
// this file only moves samples and returns the record that sondrel-analyze prints.
#include "Blocks.h"
#include "LoudnessReport.h"
#include "Record.h"
#include "Source.h"

#include "analyzer/AnalyzerCore.h"
#include "policy/Translate.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace py = pybind11;

namespace
{
using velmora::analyzer::AnalyzerCore;

// Frames handed to the engine per pass while samples are gathered or converted: small enough to
// stay in cache, large enough that the per-call cost vanishes.
constexpr int passFrames = 8192;

// The blocks sondrel-analyze reads a file in; the figures do not depend on it, the speed a little.
constexpr int fileBlockFrames = 512;

// Raised to Python as sondrel.FileError, with sondrel-analyze's reason as its message.
struct FileFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Selection
{
    bool truePeak = true;
    bool spectrum = true;
    bool report = true;
};

// A numpy array of samples checked for kind and shape: each channel `frames` samples apart by
// `frameStride` bytes, starting at its own address. Holds a reference, so the samples outlive
// every use made of them with the interpreter lock released.
struct Samples
{
    py::array array;
    bool doubles = false;
    int channels = 0;
    std::int64_t frames = 0;
    const char* start[2] = {nullptr, nullptr};
    py::ssize_t frameStride = 0;

    static Samples from(py::handle object, int expectedChannels)
    {
        if (!py::isinstance<py::array>(object))
            throw py::value_error("expected a numpy array of float32 or float64 samples, got " +
                                  std::string(py::str(py::type::of(object).attr("__name__"))));
        Samples s;
        s.array = py::reinterpret_borrow<py::array>(object);
        const auto dtype = s.array.dtype();
        const bool native = dtype.attr("isnative").cast<bool>();
        if (dtype.kind() != 'f' || (dtype.itemsize() != 4 && dtype.itemsize() != 8) || !native)
            throw py::value_error(
                "samples must be float32 or float64 in the machine's byte order, got dtype " +
                dtype.attr("str").cast<std::string>());
        s.doubles = dtype.itemsize() == 8;

        const auto ndim = s.array.ndim();
        if (ndim != 1 && ndim != 2)
            throw py::value_error("samples must have shape (frames,) or (frames, channels), got " +
                                  std::to_string(ndim) + " dimensions");
        s.channels = ndim == 1 ? 1 : static_cast<int>(std::min<py::ssize_t>(s.array.shape(1), INT_MAX));
        if (s.channels < 1 || s.channels > 2)
            throw py::value_error(
                "samples must have shape (frames, channels) with 1 or 2 channels, got shape (" +
                std::to_string(s.array.shape(0)) + ", " + std::to_string(s.array.shape(1)) + ")");
        if (expectedChannels > 0 && s.channels != expectedChannels)
            throw py::value_error("this meter measures " + std::to_string(expectedChannels) +
                                  " channel(s), the samples have " + std::to_string(s.channels));

        s.frames = s.array.shape(0);
        s.frameStride = s.array.strides(0);
        const auto* base = static_cast<const char*>(s.array.data());
        s.start[0] = base;
        s.start[1] = s.channels == 2 ? base + s.array.strides(1) : base;
        return s;
    }
};

// Hands the samples on in passes of at most `passFrames` frames, one pointer per channel (the same
// pointer twice for mono). A channel whose samples lie next to each other is passed as it is; any
// other layout (interleaved, strided, reversed) is gathered into `scratch` first.
template <typename Sample, typename Fn>
void forEachPass(const Samples& s, std::vector<Sample>& scratch, Fn&& fn)
{
    const bool contiguous = s.frameStride == static_cast<py::ssize_t>(sizeof(Sample));
    if (!contiguous)
        scratch.resize(2 * passFrames);
    for (std::int64_t done = 0; done < s.frames;)
    {
        const int n = static_cast<int>(std::min<std::int64_t>(passFrames, s.frames - done));
        const Sample* channel[2];
        for (int c = 0; c < s.channels; ++c)
        {
            const char* first = s.start[c] + done * s.frameStride;
            if (contiguous)
            {
                channel[c] = reinterpret_cast<const Sample*>(first);
                continue;
            }
            Sample* out = scratch.data() + c * passFrames;
            for (int i = 0; i < n; ++i)
                std::memcpy(out + i, first + i * s.frameStride, sizeof(Sample));
            channel[c] = out;
        }
        fn(channel[0], s.channels == 2 ? channel[1] : channel[0], n);
        done += n;
    }
}

// The engine and the loudness report, fed the same frames as sondrel-analyze feeds them.
class Measurement
{
public:
    // `monoDual`: a mono input's loudness counts its channel twice, as the plug-in reads it;
    // otherwise once, as BS.1770 weights a single channel (and as sondrel-analyze does by default).
    Measurement(double sampleRate, int channelCount, Selection selection, bool reelProfile, bool monoDual)
        : rate(sampleRate)
        , channels(channelCount)
        , selected(selection)
        , reel(reelProfile)
        , singleChannel(channelCount == 1 && !monoDual)
    {
        core.prepare(rate);
        core.setMeasures({selected.truePeak, selected.spectrum});
        core.setSingleChannelLoudness(singleChannel);
        core.profile = reel ? velmora::analyzer::profileReel() : velmora::analyzer::profileStudio();
        meter.prepare(rate, singleChannel);
    }

    void reset()
    {
        core.reset();
        meter.prepare(rate, singleChannel);
        frames = 0;
    }

    // The end of the material: the true-peak interpolator's last values are flushed, so a peak in
    // the last samples counts (the analyzer does the same after a file's last block).
    void finish()
    {
        juce::ScopedNoDenormals noDenormals;
        core.finish();
    }

    void process(const float* left, const float* right, int n)
    {
        // The filters' state decays into denormals after a loud passage; the plug-in flushes them.
        juce::ScopedNoDenormals noDenormals;
        core.process(left, right, n);
        if (selected.report)
            meter.process(left, right, n);
        frames += n;
    }

    void process(const double* left, const double* right, int n)
    {
        juce::ScopedNoDenormals noDenormals;
        core.process(left, right, n);
        if (selected.report)
        {
            // The loudness report measures float samples, as every file delivers them.
            narrowed.resize(2 * static_cast<size_t>(n));
            std::transform(left, left + n, narrowed.begin(), [](double x) { return static_cast<float>(x); });
            std::transform(right, right + n, narrowed.begin() + n,
                           [](double x) { return static_cast<float>(x); });
            meter.process(narrowed.data(), narrowed.data() + n, n);
        }
        frames += n;
    }

    void push(const Samples& s)
    {
        if (s.doubles)
            forEachPass<double>(s, scratchDouble,
                                [this](const double* l, const double* r, int n) { process(l, r, n); });
        else
            forEachPass<float>(s, scratchFloat,
                               [this](const float* l, const float* r, int n) { process(l, r, n); });
    }

    sondrel::Analysis analysis() const
    {
        sondrel::Analysis a;
        a.readout = core.readout();
        a.profile = core.profile;
        a.chain = velmora::policy::translate(a.readout, a.profile);
        if (selected.report)
        {
            a.report = meter.report();
            a.curves = meter.curves();
        }
        else
        {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            a.report = {nan, nan, nan};
        }
        a.framesRead = frames;
        a.claimedFrames = frames;
        a.singleChannel = singleChannel;
        return a;
    }

    std::string record(const std::string& name, long long claimedFrames) const
    {
        const sondrel::InputInfo info{name, rate, channels, claimedFrames, reel};
        return sondrel::jsonReport(info, analysis(), std::nullopt);
    }

    // The 400 ms gating blocks as the engine files them: enough to gate several signals as one.
    std::vector<velmora::analyzer::GatingHistory::BinTotal> gatingBins() const
    {
        return core.gatingHistory().binTotals();
    }

    AnalyzerCore::EdgeBlocks edgeBlocks() const { return core.edgeBlocks(); }

    std::int64_t measuredFrames() const { return frames; }
    int channelCount() const { return channels; }
    double sampleRate() const { return rate; }

private:
    double rate;
    int channels;
    Selection selected;
    bool reel;
    bool singleChannel;
    AnalyzerCore core;
    sondrel::LoudnessMeter meter;
    std::int64_t frames = 0;
    std::vector<float> narrowed, scratchFloat;
    std::vector<double> scratchDouble;
};

double checkedRate(double rate)
{
    if (!std::isfinite(rate) || rate < 1000.0 || rate > 768000.0)
        throw py::value_error("the sample rate must be a number of hertz from 1000 to 768000");
    return rate;
}

int checkedChannels(int channels)
{
    if (channels != 1 && channels != 2)
        throw py::value_error("channels must be 1 or 2");
    return channels;
}

// The streaming meter behind sondrel.Meter. The interpreter lock is released while it measures,
// so a second call on the same meter from another thread could arrive meanwhile: it is refused
// rather than allowed to corrupt the measurement.
class Meter
{
public:
    Meter(double rate, int channels, bool truePeak, bool spectrum, bool report, bool reel, bool monoDual)
        : measurement(checkedRate(rate), checkedChannels(channels), {truePeak, spectrum, report}, reel,
                      monoDual)
    {
    }

    void finish()
    {
        Use use(busy);
        measurement.finish();
    }

    void push(py::handle block)
    {
        const auto samples = Samples::from(block, measurement.channelCount());
        Use use(busy);
        py::gil_scoped_release unlocked;
        measurement.push(samples);
    }

    void reset()
    {
        Use use(busy);
        measurement.reset();
    }

    std::string record()
    {
        Use use(busy);
        return measurement.record("", measurement.measuredFrames());
    }

    std::int64_t frames() const { return measurement.measuredFrames(); }

private:
    struct Use
    {
        explicit Use(std::atomic<bool>& flag)
            : held(flag)
        {
            if (held.exchange(true))
                throw std::runtime_error("this Meter is in use by another thread; guard it with a lock");
        }
        ~Use() { held.store(false); }
        std::atomic<bool>& held;
    };

    Measurement measurement;
    std::atomic<bool> busy{false};
};

// The file's record as sondrel-analyze prints it with --json, read in the same blocks through
// the same reading library. Raises FileError with the reason sondrel-analyze gives.
using BinTotals = std::vector<velmora::analyzer::GatingHistory::BinTotal>;

std::string measureFile(const std::string& path, Selection selection, bool reel, bool monoDual, BinTotals* bins,
                        AnalyzerCore::EdgeBlocks* edges = nullptr)
{
    std::string reason;
    std::string record;
    bool failed = false;
    {
        py::gil_scoped_release unlocked;
        auto source = sondrel::openFile(path, reason);
        if (source == nullptr)
            failed = true;
        else
        {
            Measurement measurement(source->sampleRate(), source->channels(), selection, reel, monoDual);
            const auto total = sondrel::readBlocks(
                *source, fileBlockFrames, nullptr,
                [&](juce::AudioBuffer<float>& block, juce::int64)
                {
                    const float* left = block.getReadPointer(0);
                    const float* right = source->channels() > 1 ? block.getReadPointer(1) : left;
                    measurement.process(left, right, block.getNumSamples());
                },
                reason);
            if (total < 0)
                failed = true;
            else if (source->truncated())
            {
                reason = sondrel::truncationReason(*source);
                failed = true;
            }
            else
            {
                measurement.finish();
                record = measurement.record(path, source->claimedFrames());
                if (bins != nullptr)
                    *bins = measurement.gatingBins();
                if (edges != nullptr)
                    *edges = measurement.edgeBlocks();
            }
        }
    }
    if (failed)
        throw FileFailure(reason);
    return record;
}

std::string analyzeFile(const std::string& path, bool truePeak, bool spectrum, bool report, bool reel,
                        bool monoDual)
{
    return measureFile(path, {truePeak, spectrum, report}, reel, monoDual, nullptr);
}

// Everything measured, with what an album's loudness needs of the file: its gating blocks as rows
// of (level bin, count, sum of mean squares), and its edge blocks as (count, the first three, the
// last three 100 ms mean squares). The path may be bytes: a catalogue meets names in any encoding.
py::tuple analyzeFileGating(const std::string& path, bool reel)
{
    BinTotals bins;
    AnalyzerCore::EdgeBlocks edges;
    auto record = measureFile(path, {true, true, true}, reel, false, &bins, &edges);
    py::array_t<double> table({static_cast<py::ssize_t>(bins.size()), static_cast<py::ssize_t>(3)});
    auto rows = table.mutable_unchecked<2>();
    for (size_t i = 0; i < bins.size(); ++i)
    {
        const auto r = static_cast<py::ssize_t>(i);
        rows(r, 0) = bins[i].bin;
        rows(r, 1) = static_cast<double>(bins[i].count);
        rows(r, 2) = bins[i].sum;
    }
    py::array_t<double> edge(7);
    auto e = edge.mutable_unchecked<1>();
    e(0) = edges.count;
    for (py::ssize_t i = 0; i < 3; ++i)
    {
        e(1 + i) = edges.first[static_cast<size_t>(i)];
        e(4 + i) = edges.last[static_cast<size_t>(i)];
    }
    return py::make_tuple(std::move(record), std::move(table), std::move(edge));
}

// Momentary and short-term loudness of the windows ending every `hop` seconds (at the last whole
// step of the report's meter before each hop ends), with the time at which each window ends.
py::tuple loudnessSeries(py::handle object, double rate, double hop)
{
    checkedRate(rate);
    const auto samples = Samples::from(object, 0);
    const double hopFrames = std::round(hop * rate);
    if (!std::isfinite(hop) || hopFrames < 1.0 || hopFrames > double(INT_MAX))
        throw py::value_error("hop must be a positive number of seconds, at least one frame long");
    const auto hopLength = static_cast<std::int64_t>(hopFrames);
    const auto points = static_cast<py::ssize_t>(samples.frames / hopLength);
    py::array_t<double> times(points), momentary(points), shortTerm(points);
    double* t = times.mutable_data();
    double* m = momentary.mutable_data();
    double* s = shortTerm.mutable_data();
    {
        py::gil_scoped_release unlocked;
        sondrel::LoudnessMeter meter;
        meter.prepare(rate);
        std::vector<float> narrowed;
        std::int64_t fed = 0;
        py::ssize_t next = 0;
        const auto feed = [&](const float* l, const float* r, int n)
        {
            juce::ScopedNoDenormals noDenormals;
            while (n > 0)
            {
                const auto untilHop = hopLength - fed % hopLength;
                const int part = static_cast<int>(std::min<std::int64_t>(n, untilHop));
                meter.process(l, r, part);
                l += part;
                r += part;
                n -= part;
                fed += part;
                if (fed % hopLength == 0 && next < points)
                {
                    t[next] = static_cast<double>(meter.framesThroughLastStep()) / rate;
                    m[next] = meter.momentaryLufs();
                    s[next] = meter.shortTermLufs();
                    ++next;
                }
            }
        };
        if (samples.doubles)
        {
            std::vector<double> scratch;
            forEachPass<double>(
                samples, scratch,
                [&](const double* l, const double* r, int n)
                {
                    narrowed.resize(2 * static_cast<size_t>(n));
                    std::transform(l, l + n, narrowed.begin(), [](double x) { return float(x); });
                    std::transform(r, r + n, narrowed.begin() + n, [](double x) { return float(x); });
                    feed(narrowed.data(), samples.channels == 2 ? narrowed.data() + n : narrowed.data(), n);
                });
        }
        else
        {
            std::vector<float> scratch;
            forEachPass<float>(samples, scratch, feed);
        }
    }
    return py::make_tuple(times, momentary, shortTerm);
}

// Writes test material through JUCE's own writers, so that the tests can read every format the
// reading library reads without tools of their own.
void writeAudio(const std::string& path,
                py::array_t<float, py::array::c_style | py::array::forcecast> samples, double rate,
                const std::string& format, int bits)
{
    if (samples.ndim() != 2 || samples.shape(1) < 1)
        throw py::value_error("samples must have shape (frames, channels)");
    std::unique_ptr<juce::AudioFormat> writerFormat;
    if (format == "wav")
        writerFormat = std::make_unique<juce::WavAudioFormat>();
    else if (format == "aiff")
        writerFormat = std::make_unique<juce::AiffAudioFormat>();
    else if (format == "flac")
        writerFormat = std::make_unique<juce::FlacAudioFormat>();
    else if (format == "ogg")
        writerFormat = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        throw py::value_error("format must be wav, aiff, flac or ogg");

    const auto channels = static_cast<int>(samples.shape(1));
    const auto frames = static_cast<int>(samples.shape(0));
    juce::AudioBuffer<float> buffer(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample(c, i, samples.at(i, c));

    const juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path)));
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (stream->failedToOpen())
        throw std::runtime_error("could not write " + path);
    const int quality = format == "ogg" ? 8 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer(writerFormat->createWriterFor(
        stream.get(), rate, static_cast<unsigned int>(channels), bits, {}, quality));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer(buffer, 0, frames))
        throw std::runtime_error("could not write " + path);
}
} // namespace

PYBIND11_MODULE(_sondrel, m)
{
    m.doc() = "The compiled half of sondrel; use the sondrel package.";

    py::register_exception<FileFailure>(m, "FileError", PyExc_OSError);

    py::class_<Meter>(m, "_Meter")
        .def(py::init<double, int, bool, bool, bool, bool, bool>(), py::arg("rate"), py::arg("channels"),
             py::arg("true_peak"), py::arg("spectrum"), py::arg("report"), py::arg("reel"),
             py::arg("mono_dual"))
        .def("push", &Meter::push, py::arg("block"))
        .def("finish", &Meter::finish)
        .def("reset", &Meter::reset)
        .def("record", &Meter::record)
        .def_property_readonly("frames", &Meter::frames);

    m.def("_analyze_file", &analyzeFile, py::arg("path"), py::arg("true_peak"), py::arg("spectrum"),
          py::arg("report"), py::arg("reel"), py::arg("mono_dual"));
    m.def("_analyze_file_gating", &analyzeFileGating, py::arg("path"), py::arg("reel"));
    m.def(
        "_error_record", [](const std::string& path, const std::string& reason)
        { return sondrel::jsonError(path, reason); }, py::arg("path"), py::arg("reason"),
        "The JSON line sondrel-analyze --json prints for a file it could not analyse.");
    m.def("_loudness_series", &loudnessSeries, py::arg("samples"), py::arg("rate"), py::arg("hop"));
    m.def("_write_audio", &writeAudio, py::arg("path"), py::arg("samples"), py::arg("rate"),
          py::arg("format"), py::arg("bits") = 24);
}
