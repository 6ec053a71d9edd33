#include "Source.h"

#include "FrontDoor.h"
#include "RawInput.h"

#include <algorithm>
#include <cmath>

namespace sondrel
{
namespace
{
// Passes reads through and notes when one delivers fewer bytes than asked for, and when the
// decoder asks whether the end has been reached once it has. The readers fill missing audio with
// zeros and report success, so this is how a file whose header promises more than it holds is
// told apart from one that ends in silence.
class WatchedInputStream final : public juce::InputStream
{
public:
    explicit WatchedInputStream(std::unique_ptr<juce::InputStream> s)
        : source(std::move(s))
    {
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override
    {
        const bool exhausted = source->isExhausted();
        askedPastEnd = askedPastEnd || exhausted;
        return exhausted;
    }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 position) override { return source->setPosition(position); }

    int read(void* destBuffer, int maxBytesToRead) override
    {
        const int got = source->read(destBuffer, maxBytesToRead);
        if (got < maxBytesToRead)
            shortRead = true;
        return got;
    }

    void clearFlags() noexcept { shortRead = askedPastEnd = false; }

    bool shortRead = false;
    bool askedPastEnd = false;

private:
    std::unique_ptr<juce::InputStream> source;
};

class FileSource final : public Source
{
public:
    // PCM files hold every frame at a fixed place, so what they hold is known at once (and any
    // short read later means the file changed); a compressed file shows that it ends early only
    // when its decoder asks for data past the end.
    enum class Watch
    {
        pcm,
        compressed,
        none
    };

    FileSource(std::unique_ptr<juce::AudioFormatReader> r, WatchedInputStream* s, Watch w,
               juce::int64 readable)
        : reader(std::move(r))
        , stream(s)
        , watch(w)
        , readableFrames(readable)
    {
    }

    double sampleRate() const override { return reader->sampleRate; }
    int channels() const override { return static_cast<int>(reader->numChannels); }
    juce::int64 frames() const override { return readableFrames; }
    juce::int64 claimedFrames() const override { return reader->lengthInSamples; }

    int read(juce::AudioBuffer<float>& buffer, juce::int64 start, int count) override
    {
        stream->clearFlags();
        if (!reader->read(&buffer, 0, count, start, true, true))
            return -1;
        if (watch == Watch::pcm && stream->shortRead)
            return -1;
        if (watch != Watch::compressed || !stream->askedPastEnd)
            return count;

        // The decoder ran out of data inside this block and the reader filled the rest with
        // zeros. The audio ends after its last sample that is not zero: the frames counted are
        // never more than the file holds (fewer only if its audio ended in exact zeros).
        int end = 0;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const float* x = buffer.getReadPointer(c);
            for (int i = count; i > end; --i)
                if (std::abs(x[i - 1]) > 0.0f)
                {
                    end = i;
                    break;
                }
        }
        readableFrames = start + end;
        return end;
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    WatchedInputStream* stream; // owned by the reader
    Watch watch;
    juce::int64 readableFrames;
};

// For the PCM formats, the number of frames that the file really holds: every frame lies at a
// fixed place, so a frame is there when reading it needs no byte past the end of the file.
juce::int64 readableFrames(juce::AudioFormatReader& reader, WatchedInputStream& stream)
{
    juce::AudioBuffer<float> probe(static_cast<int>(reader.numChannels), 1);
    const auto present = [&](juce::int64 frame)
    {
        stream.clearFlags();
        return reader.read(&probe, 0, 1, frame, true, true) && !stream.shortRead;
    };

    const juce::int64 claimed = reader.lengthInSamples;
    if (claimed <= 0 || present(claimed - 1))
        return claimed;
    if (!present(0))
        return 0;
    juce::int64 low = 0, high = claimed - 1; // frame `low` is there, frame `high` is not
    while (high - low > 1)
    {
        const juce::int64 middle = low + (high - low) / 2;
        (present(middle) ? low : high) = middle;
    }
    return high;
}

bool rateIsUsable(double rate)
{
    return rate >= 1000.0 && rate <= 768000.0;
}

class BufferSource final : public Source
{
public:
    BufferSource(juce::AudioBuffer<float> audio, double rate)
        : data(std::move(audio))
        , rateHz(rate)
    {
    }

    double sampleRate() const override { return rateHz; }
    int channels() const override { return data.getNumChannels(); }
    juce::int64 frames() const override { return data.getNumSamples(); }

    int read(juce::AudioBuffer<float>& buffer, juce::int64 start, int count) override
    {
        for (int c = 0; c < data.getNumChannels(); ++c)
            buffer.copyFrom(c, 0, data, c, static_cast<int>(start), count);
        return count;
    }

private:
    juce::AudioBuffer<float> data;
    double rateHz;
};

} // namespace

std::unique_ptr<Source> openFile(const std::string& path, std::string& reason)
{
    auto stream = openRawInput(path, reason);
    if (stream == nullptr)
        return nullptr;

    return openStream(std::move(stream), reason);
}

std::unique_ptr<Source> openStream(std::unique_ptr<juce::InputStream> stream, std::string& reason)
{
    // Every file passes the front door first: JUCE's readers trust their headers, so what they
    // are given has been checked, and a WAV or AIFF file reaches them as its audio alone.
    Admission admission;
    auto admitted = admit(std::move(stream), admission, reason);
    if (admitted == nullptr)
        return nullptr;
    if (admission.sampleRate > 0.0 && !rateIsUsable(admission.sampleRate))
    {
        reason = "has an unusable sample rate";
        return nullptr;
    }

    auto watched = std::make_unique<WatchedInputStream>(std::move(admitted));
    auto* watch = watched.get();
    std::unique_ptr<juce::AudioFormat> format;
    switch (admission.container)
    {
        case Admission::Container::wav:
            format = std::make_unique<juce::WavAudioFormat>();
            break;
        case Admission::Container::aiff:
            format = std::make_unique<juce::AiffAudioFormat>();
            break;
        case Admission::Container::flac:
            format = std::make_unique<juce::FlacAudioFormat>();
            break;
        case Admission::Container::ogg:
            format = std::make_unique<juce::OggVorbisAudioFormat>();
            break;
    }
    std::unique_ptr<juce::AudioFormatReader> reader(format->createReaderFor(watched.release(), true));
    if (reader == nullptr)
    {
        reason = "not a readable audio file (WAV, AIFF, FLAC or Ogg Vorbis)";
        return nullptr;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        reason =
            "has " + std::to_string(reader->numChannels) + " channels; only mono and stereo are supported";
        return nullptr;
    }
    if (!rateIsUsable(reader->sampleRate))
    {
        reason = "has an unusable sample rate";
        return nullptr;
    }
    if (reader->lengthInSamples < 0)
    {
        reason = "reports a negative length";
        return nullptr;
    }
    // JUCE keeps only the low 32 bits of a FLAC file's frame count: a file of more than 2^32
    // frames would be measured in part and pass as whole. The count from its own header is used.
    if (admission.container == Admission::Container::flac)
        reader->lengthInSamples = std::max(reader->lengthInSamples, flacStreamInfoFrames(*watch));

    // A compressed file cannot decode to more frames than its bytes can hold: a length past that
    // comes from a damaged header, and reading it would only produce silence for a long time.
    const bool compressed =
        admission.container == Admission::Container::flac || admission.container == Admission::Container::ogg;
    if (compressed && reader->lengthInSamples > admission.maxFrames)
    {
        reason = "damaged: its header promises " + std::to_string(reader->lengthInSamples) +
                 " frames, more than its " + std::to_string(watch->getTotalLength()) + " bytes can hold";
        return nullptr;
    }

    // FLAC's decoder asks for more data only to decode frames it still owes; Ogg Vorbis takes its
    // length from the last page that is there, so a cut file is simply shorter.
    auto kind = FileSource::Watch::none;
    if (admission.container == Admission::Container::wav || admission.container == Admission::Container::aiff)
        kind = FileSource::Watch::pcm;
    else if (admission.container == Admission::Container::flac)
        kind = FileSource::Watch::compressed;
    const auto readable =
        kind == FileSource::Watch::pcm ? readableFrames(*reader, *watch) : reader->lengthInSamples;
    return std::make_unique<FileSource>(std::move(reader), watch, kind, readable);
}

std::unique_ptr<Source> makeDemoSource(double sampleRate, double seconds)
{
    const int frames = static_cast<int>(sampleRate * seconds);
    juce::AudioBuffer<float> audio(2, frames);
    juce::Random random(0x5eed);
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // Pink noise per channel (a three-pole approximation of -3 dB per octave), partly shared
    // between the channels so the image is wide but not decorrelated.
    struct Pink
    {
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        double next(double white)
        {
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            return (b0 + b1 + b2 + white * 0.1848) * 0.12;
        }
    };
    Pink pinkL, pinkR;
    const double beat = 60.0 / 120.0;
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        const double shared = random.nextDouble() * 2.0 - 1.0;
        const double ownL = random.nextDouble() * 2.0 - 1.0;
        const double ownR = random.nextDouble() * 2.0 - 1.0;
        const double noiseL = pinkL.next(0.6 * shared + 0.4 * ownL);
        const double noiseR = pinkR.next(0.6 * shared + 0.4 * ownR);

        // Low end: a 55 Hz bass note that breathes with the bar.
        const double bassEnv = 0.6 + 0.4 * std::sin(twoPi * t / (4.0 * beat));
        const double bass = 0.1 * bassEnv * std::sin(twoPi * 55.0 * t);

        // Transients: a pitched kick on every beat, a noisy click on the off-beats.
        const double sinceBeat = std::fmod(t, beat);
        const double kickPitch = 50.0 + 90.0 * std::exp(-sinceBeat * 30.0);
        const double kick = 0.35 * std::exp(-sinceBeat * 14.0) * std::sin(twoPi * kickPitch * sinceBeat);
        const double sinceOff = std::fmod(t + beat * 0.5, beat);
        const double click = 0.3 * std::exp(-sinceOff * 80.0) * shared;

        // A chord of mids panned apart.
        const double midsL = 0.05 * std::sin(twoPi * 220.0 * t) + 0.03 * std::sin(twoPi * 660.0 * t + 0.3);
        const double midsR = 0.05 * std::sin(twoPi * 277.18 * t) + 0.03 * std::sin(twoPi * 880.0 * t + 1.1);

        const double left = 0.45 * (bass + kick + click + midsL + noiseL);
        const double right = 0.45 * (bass + kick + 0.8 * click + midsR + noiseR);
        audio.setSample(0, i, static_cast<float>(left));
        audio.setSample(1, i, static_cast<float>(right));
    }
    return std::make_unique<BufferSource>(std::move(audio), sampleRate);
}
} // namespace sondrel
