// Writes the fuzzing seed corpora: small files of every format and sample type that reading
// accepts, and a few whose chunks are odd but legal (metadata before the audio, a format chunk
// after it, odd-length chunks, RF64, extensible formats), each a starting point for mutations.
//   make_fuzz_seeds OUTPUT_FOLDER   (writes OUTPUT_FOLDER/{wav,aiff,flac,ogg}/*)
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// 400 frames at 8000 Hz is 50 ms, which keeps every seed small.
constexpr double rate = 8000.0;
constexpr int frames = 400;

juce::AudioBuffer<float> signal(int channels)
{
    juce::AudioBuffer<float> audio(channels, frames);
    // Each channel is a 0.5-amplitude sine stepping 0.2 radian per sample times its channel
    // number, plus 0.4 on every 50th frame, so values stay within ±0.9; frame 0 is exactly 0.4.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample(
                c, i, static_cast<float>(0.5 * std::sin(0.2 * i * (c + 1)) + (i % 50 == 0 ? 0.4 : 0.0)));
    return audio;
}

void writeWith(juce::AudioFormat& format, const juce::File& file, int channels, int bits,
               const juce::StringPairArray& metadata = {}, int quality = 0)
{
    // JUCE's file output stream appends to an existing file, so without this a rerun would grow
    // each seed.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), rate, static_cast<unsigned>(channels), bits, metadata, quality));
    if (writer == nullptr)
    {
        file.deleteFile(); // this format has no such sample size
        return;
    }
    // Released only once a writer exists; on failure the unique_ptr still owns the stream and
    // closes it.
    stream.release(); // the writer owns it
    const auto audio = signal(channels);
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

// Chunked files written byte by byte: little-endian RIFF/RF64 or big-endian FORM.
struct Chunked
{
    bool bigEndian = false;
    juce::MemoryOutputStream body;

    void u16(int v) { bigEndian ? body.writeShortBigEndian(short(v)) : body.writeShort(short(v)); }
    void u32(juce::uint32 v) { bigEndian ? body.writeIntBigEndian(int(v)) : body.writeInt(int(v)); }
    void chunk(const char* tag, const juce::MemoryBlock& data)
    {
        body.write(tag, 4);
        u32(static_cast<juce::uint32>(data.getSize()));
        body.write(data.getData(), data.getSize());
        // An odd-sized payload gets a zero pad byte that the size field does not count, keeping
        // the next chunk on an even offset.
        if ((data.getSize() & 1) != 0)
            body.writeByte(0);
    }
    juce::MemoryBlock file(const char* form, const char* type, juce::uint32 formSize = 0)
    {
        Chunked whole{bigEndian, {}};
        whole.body.write(form, 4);
        // The form size counts the type tag plus every chunk written so far; a nonzero formSize
        // overrides it, as the RF64 seed does.
        whole.u32(formSize != 0 ? formSize : static_cast<juce::uint32>(body.getDataSize() + 4));
        whole.body.write(type, 4);
        whole.body.write(body.getData(), body.getDataSize());
        return whole.body.getMemoryBlock();
    }
};

juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    juce::MemoryBlock b;
    // Each int contributes one byte, the first in its memory, so values are meant to lie in
    // 0..255.
    for (int v : values)
        b.append(&v, 1);
    return b;
}

// Interleaved samples of the signal: integers of `bits`, or IEEE floats of 32 or 64 bits.
juce::MemoryBlock samples(int channels, int bits, bool isFloat, bool bigEndian, bool unsigned8)
{
    const auto audio = signal(channels);
    juce::MemoryOutputStream out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const double x = audio.getSample(c, i);
            juce::uint64 v;
            if (isFloat && bits == 64)
                std::memcpy(&v, &x, 8);
            else if (isFloat)
            {
                const float f = static_cast<float>(x);
                juce::uint32 u;
                std::memcpy(&u, &f, 4);
                v = u;
            }
            else
            {
                // Integers are scaled to 0.99 of full scale: for 16 bits, 0.5 becomes lround(0.5 ×
                // 32768 × 0.99) = 16220.
                auto s = static_cast<juce::int64>(std::lround(x * std::ldexp(1.0, bits - 1) * 0.99));
                // Unsigned 8-bit shifts by 128, so 0.5 becomes 63 + 128 = 191; the WAV seeds ask
                // for this, the AIFF ones do not.
                if (bits == 8 && unsigned8)
                    s += 128;
                v = static_cast<juce::uint64>(s);
            }
            const int n = bits / 8;
            // Takes the low n bytes of v, most significant first when bigEndian; negative integers
            // come out in two's complement.
            for (int b = 0; b < n; ++b)
                out.writeByte(static_cast<char>(v >> (8 * (bigEndian ? n - 1 - b : b))));
        }
    return out.getMemoryBlock();
}

juce::MemoryBlock wavFormat(int format, int channels, int bits, int validBits = 0, juce::uint32 mask = 0)
{
    Chunked c;
    // A nonzero validBits selects the extended layout: the tag becomes 0xfffe and `format` moves
    // into the first byte of the 16-byte block after the mask.
    c.u16(validBits > 0 ? 0xfffe : format);
    c.u16(channels);
    c.u32(static_cast<juce::uint32>(rate));
    // Stereo 16-bit at 8000 Hz gives 32000 bytes per second here and 4 bytes per frame below.
    c.u32(static_cast<juce::uint32>(rate) * juce::uint32(channels * bits / 8));
    c.u16(channels * bits / 8);
    c.u16(bits);
    if (validBits > 0)
    {
        // 22 counts what follows: 2 bytes of valid bits, 4 of mask and 16 of the block.
        c.u16(22);
        c.u16(validBits);
        c.u32(mask);
        c.body.write(bytes({format, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71}).getData(),
                     16);
    }
    return c.body.getMemoryBlock();
}

juce::MemoryBlock aiffCommon(int channels, int bits, const char* type)
{
    // The common chunk is big-endian whatever the samples' order; it holds channels, frame count,
    // bits and the 10-byte rate.
    Chunked c{true, {}};
    c.u16(channels);
    c.u32(frames);
    c.u16(bits);
    c.body.write(bytes({0x40, 0x0b, 0xfa, 0, 0, 0, 0, 0, 0, 0}).getData(), 10); // 8000 Hz
    // For AIFF-C the compression type follows, then two zero bytes for an empty name.
    if (type != nullptr)
    {
        c.body.write(type, 4);
        c.body.write(bytes({0, 0}).getData(), 2);
    }
    return c.body.getMemoryBlock();
}

juce::MemoryBlock aiffSound(const juce::MemoryBlock& data)
{
    // Eight zero bytes, the sound chunk's offset and block size fields, precede the samples.
    juce::MemoryBlock b(8, true);
    b.append(data.getData(), data.getSize());
    return b;
}

void save(const juce::File& file, const juce::MemoryBlock& data)
{
    file.replaceWithData(data.getData(), data.getSize());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_fuzz_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    const juce::File out(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const auto wavDir = out.getChildFile("wav"), aiffDir = out.getChildFile("aiff");
    const auto flacDir = out.getChildFile("flac"), oggDir = out.getChildFile("ogg");
    for (const auto& d : {wavDir, aiffDir, flacDir, oggDir})
        d.createDirectory();

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    for (int channels : {1, 2})
    {
        const juce::String ch(channels == 1 ? "mono" : "stereo");
        // Every format gets the same depths; writeWith drops those a format refuses, so which
        // files appear depends on each format's support.
        for (int bits : {8, 16, 24, 32})
        {
            writeWith(wav, wavDir.getChildFile(ch + juce::String(bits) + ".wav"), channels, bits);
            writeWith(aiff, aiffDir.getChildFile(ch + juce::String(bits) + ".aiff"), channels, bits);
        }
        for (int bits : {16, 24})
            writeWith(flac, flacDir.getChildFile(ch + juce::String(bits) + ".flac"), channels, bits);
        for (int quality : {0, 5})
            writeWith(ogg, oggDir.getChildFile(ch + "-q" + juce::String(quality) + ".ogg"), channels, 16, {},
                      quality);
    }

    // WAV written here: 32-bit integer and both float sizes, extensible formats, metadata
    // chunks before the audio, the format after it, an odd-length chunk, RF64.
    struct WavCase
    {
        const char* name;
        int format, channels, bits, validBits;
        juce::uint32 mask;
    };
    // Format 3 marks float samples, as w.format == 3 tells samples(); unsigned8 is passed true
    // everywhere but matters only for the 8-bit case.
    const WavCase wavCases[] = {{"float64.wav", 3, 2, 64, 0, 0},     {"int32.wav", 1, 2, 32, 0, 0},
                                {"ext-24in32.wav", 1, 2, 32, 24, 3}, {"ext-float.wav", 3, 2, 32, 32, 3},
                                {"ext-mono16.wav", 1, 1, 16, 16, 4}, {"unsigned8.wav", 1, 1, 8, 0, 0}};
    for (const auto& w : wavCases)
    {
        Chunked c;
        c.chunk("fmt ", wavFormat(w.format, w.channels, w.bits, w.validBits, w.mask));
        c.chunk("data", samples(w.channels, w.bits, w.format == 3, false, true));
        save(wavDir.getChildFile(w.name), c.file("RIFF", "WAVE"));
    }
    {
        Chunked c;
        // A zero-filled bext, a LIST chunk and a three-byte chunk padded to four all precede fmt,
        // so a reader must skip unfamiliar chunks to find the format.
        juce::MemoryBlock bext(602, true);
        c.chunk("bext", bext);
        c.chunk("LIST",
                bytes({'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 5, 0, 0, 0, 't', 'o', 'n', 'e', 0, 0}));
        c.chunk("junk", bytes({1, 2, 3}));
        c.chunk("fmt ", wavFormat(1, 2, 16));
        c.chunk("inst", bytes({60, 0, 0, 0, 127, 0, 127}));
        c.chunk("data", samples(2, 16, false, false, true));
        c.chunk("cue ", bytes({1,   0,   0, 0, 1, 0, 0, 0, 0, 0, 0,  0, 'd', 'a',
                               't', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0,   0}));
        save(wavDir.getChildFile("metadata.wav"), c.file("RIFF", "WAVE"));
    }
    {
        Chunked c;
        // The data chunk comes before fmt, so a reader must walk past the audio to find the
        // format.
        c.chunk("data", samples(1, 24, false, false, true));
        c.chunk("fmt ", wavFormat(1, 1, 24));
        save(wavDir.getChildFile("format-after-data.wav"), c.file("RIFF", "WAVE"));
    }
    {
        // RF64: the data chunk's real size is in ds64.
        const auto data = samples(2, 16, false, false, true);
        Chunked c;
        Chunked ds;
        // Seven 32-bit words: a zero pair, the data size as a low word with zero high word, the
        // frame count likewise, then a zero; here the data is 400 × 2 × 2 = 1600 bytes.
        ds.u32(0);
        ds.u32(0);
        ds.u32(static_cast<juce::uint32>(data.getSize()));
        ds.u32(0);
        ds.u32(frames);
        ds.u32(0);
        ds.u32(0);
        c.chunk("ds64", ds.body.getMemoryBlock());
        c.chunk("fmt ", wavFormat(1, 2, 16));
        // Written by hand because chunk() would store the real size; this field holds 0xffffffff
        // and the real size is only in ds64.
        c.body.write("data", 4);
        c.u32(0xffffffffu);
        c.body.write(data.getData(), data.getSize());
        save(wavDir.getChildFile("rf64.wav"), c.file("RF64", "WAVE", 0xffffffffu));
    }

    // AIFF and AIFF-C written here: little-endian integers, both float sizes, 20-bit samples in
    // three bytes, marker and instrument chunks.
    struct AiffCase
    {
        const char* name;
        const char* type; // null: plain AIFF
        int channels, bits, container;
        bool isFloat, bigEndian;
    };
    // `container` is the width samples are stored at and `bits` what COMM declares, so the 20-bit
    // case stores 24-bit-scaled three-byte values; sowt is the only little-endian case.
    const AiffCase aiffCases[] = {{"sowt16.aifc", "sowt", 2, 16, 16, false, false},
                                  {"fl32.aifc", "fl32", 2, 32, 32, true, true},
                                  {"fl64.aifc", "fl64", 1, 64, 64, true, true},
                                  {"none24.aifc", "NONE", 2, 24, 24, false, true},
                                  {"twenty-bit.aiff", nullptr, 1, 20, 24, false, true}};
    for (const auto& a : aiffCases)
    {
        Chunked c{true, {}};
        // Only AIFF-C seeds get an FVER chunk, placed before COMM.
        if (a.type != nullptr)
            c.chunk("FVER", bytes({0xa2, 0x80, 0x51, 0x40}));
        c.chunk("COMM", aiffCommon(a.channels, a.bits, a.type));
        c.chunk("MARK", bytes({0, 1, 0, 1, 0, 0, 0, 10, 3, 'o', 'n', 'e'}));
        c.chunk("INST", bytes({60, 0, 0, 127, 1, 127, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        c.chunk("SSND", aiffSound(samples(a.channels, a.container, a.isFloat, a.bigEndian, false)));
        c.chunk("COMT", bytes({0, 0}));
        save(aiffDir.getChildFile(a.name), c.file("FORM", a.type != nullptr ? "AIFC" : "AIFF"));
    }
    return 0;
}
