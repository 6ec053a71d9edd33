#include "FrontDoor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace sondrel
{
namespace
{
using juce::int64;
using juce::uint32;
using juce::uint64;
using juce::uint8;

// Chunks walked before the audio is found. Real files carry a handful; a file made of thousands
// of tiny chunks is not audio, and walking it would cost time for nothing.
constexpr int maxChunks = 4096;
// Vorbis's longest block is 8192 samples, and each packet completes at most half of the block
// before it and half of its own.
constexpr int64 maxVorbisFramesPerPacket = 4096;
// The smallest FLAC frame (header, one constant subframe per channel, CRC) takes more than 8
// bytes, and a block holds at most 65535 frames.
constexpr int64 maxFlacFramesPerEightBytes = 65535;

uint32 le32(const uint8* p)
{
    return juce::ByteOrder::littleEndianInt(p);
}
uint32 be32(const uint8* p)
{
    return juce::ByteOrder::bigEndianInt(p);
}
int le16(const uint8* p)
{
    return juce::ByteOrder::littleEndianShort(p);
}
int be16(const uint8* p)
{
    return juce::ByteOrder::bigEndianShort(p);
}
uint64 le64(const uint8* p)
{
    return juce::ByteOrder::littleEndianInt64(p);
}
uint64 be64(const uint8* p)
{
    return juce::ByteOrder::bigEndianInt64(p);
}

void putLe16(juce::MemoryOutputStream& out, int v)
{
    out.writeShort(static_cast<short>(v));
}
void putLe32(juce::MemoryOutputStream& out, uint32 v)
{
    out.writeInt(static_cast<int>(v));
}
void putBe32(juce::MemoryOutputStream& out, uint32 v)
{
    out.writeIntBigEndian(static_cast<int>(v));
}
void putTag(juce::MemoryOutputStream& out, const char* tag)
{
    out.write(tag, 4);
}

std::string tagName(const uint8* p)
{
    std::string s = "'";
    for (int i = 0; i < 4; ++i)
        s += (p[i] >= 32 && p[i] < 127) ? static_cast<char>(p[i]) : '?';
    return s + "'";
}

// Reads exactly `count` bytes at `position`, or fails.
bool readAt(juce::InputStream& in, int64 position, void* dest, int count)
{
    return in.setPosition(position) && in.getPosition() == position && in.read(dest, count) == count;
}

// The audio region of a PCM file, checked.
struct PcmLayout
{
    int channels = 0;
    int containerBits = 0; // bits each sample occupies in the file
    bool isFloat = false;
    bool bigEndian = false;
    double rate = 0.0;
    int64 dataStart = 0;
    int64 dataClaimed = 0;   // bytes the header promises
    int64 dataAvailable = 0; // bytes of those that the file holds

    int blockAlign() const { return channels * containerBits / 8; }
};

// Checks what every PCM reader trusts: the channel count, the sample format, the rate.
bool checkFormat(const PcmLayout& pcm, std::string& reason)
{
    if (pcm.channels < 1)
    {
        reason = "damaged: the format says " + std::to_string(pcm.channels) + " channels";
        return false;
    }
    if (pcm.channels > 2)
    {
        reason = "has " + std::to_string(pcm.channels) + " channels; only mono and stereo are supported";
        return false;
    }
    const bool intOk = !pcm.isFloat && (pcm.containerBits == 8 || pcm.containerBits == 16 ||
                                        pcm.containerBits == 24 || pcm.containerBits == 32);
    const bool floatOk = pcm.isFloat && (pcm.containerBits == 32 || pcm.containerBits == 64);
    if (!intOk && !floatOk)
    {
        reason = "has " + std::to_string(pcm.containerBits) + "-bit " + (pcm.isFloat ? "float" : "integer") +
                 " samples, which no PCM format has (8, 16, 24 or 32-bit integer, 32 or 64-bit float)";
        return false;
    }
    if (!(pcm.rate >= 1.0 && pcm.rate <= 1.0e6))
    {
        reason = "damaged: the sample rate in its header is " + juce::String(pcm.rate).toStdString() + " Hz";
        return false;
    }
    return true;
}

// Shows JUCE's reader a header written here and, after it, the file's audio data: nothing of
// the file outside its data chunk is ever read through this stream. With `widen`, the file's
// 64-bit float samples are shown as 32-bit float in the same byte order.
class CanonicalStream final : public juce::InputStream
{
public:
    CanonicalStream(std::unique_ptr<juce::InputStream> s, juce::MemoryBlock h, const PcmLayout& pcm, bool w)
        : source(std::move(s))
        , header(std::move(h))
        , dataStart(pcm.dataStart)
        , available(w ? pcm.dataAvailable / 8 * 8 : pcm.dataAvailable)
        , widen(w)
        , bigEndian(pcm.bigEndian)
    {
    }

    int64 getTotalLength() override { return headerSize() + shownData(); }
    bool isExhausted() override { return position >= getTotalLength(); }
    int64 getPosition() override { return position; }
    bool setPosition(int64 p) override
    {
        position = juce::jlimit<int64>(0, getTotalLength(), p);
        return true;
    }

    int read(void* destBuffer, int maxBytesToRead) override
    {
        auto* dest = static_cast<char*>(destBuffer);
        int done = 0;
        const int64 h = headerSize();
        if (maxBytesToRead > 0 && position < h)
        {
            const int n = static_cast<int>(std::min<int64>(maxBytesToRead, h - position));
            std::memcpy(dest, static_cast<const char*>(header.getData()) + position, static_cast<size_t>(n));
            position += n;
            done = n;
        }
        const int64 left = getTotalLength() - position;
        const int want = static_cast<int>(std::min<int64>(maxBytesToRead - done, left));
        if (want <= 0)
            return done;
        const int got = widen ? readWidened(dest + done, want) : readPlain(dest + done, want);
        position += got;
        return done + got;
    }

private:
    int64 headerSize() const { return static_cast<int64>(header.getSize()); }
    int64 shownData() const { return widen ? available / 2 : available; }

    int readPlain(char* dest, int count)
    {
        if (!source->setPosition(dataStart + position - headerSize()))
            return 0;
        return std::max(0, source->read(dest, count));
    }

    // Converts whole samples, then copies the part of them that was asked for.
    int readWidened(char* dest, int count)
    {
        int done = 0;
        while (done < count)
        {
            const int64 shownOffset = position + done - headerSize();
            const int64 firstSample = shownOffset / 4;
            const int skip = static_cast<int>(shownOffset % 4);
            const int samples = std::min<int>(256, (skip + count - done + 3) / 4);
            std::array<uint8, 256 * 8> in{};
            if (!source->setPosition(dataStart + firstSample * 8))
                break;
            const int got = std::max(0, source->read(in.data(), samples * 8)) / 8;
            if (got == 0)
                break;
            std::array<uint8, 256 * 4> out{};
            for (int i = 0; i < got; ++i)
            {
                const uint64 bits = bigEndian ? be64(&in[size_t(i) * 8]) : le64(&in[size_t(i) * 8]);
                double d;
                std::memcpy(&d, &bits, sizeof d);
                const float f = static_cast<float>(d);
                uint32 fb;
                std::memcpy(&fb, &f, sizeof fb);
                for (int b = 0; b < 4; ++b)
                    out[size_t(i) * 4 + size_t(b)] =
                        static_cast<uint8>(fb >> (bigEndian ? 24 - 8 * b : 8 * b));
            }
            const int n = std::min(got * 4 - skip, count - done);
            std::memcpy(dest + done, out.data() + skip, static_cast<size_t>(n));
            done += n;
            if (got < samples)
                break;
        }
        return done;
    }

    std::unique_ptr<juce::InputStream> source;
    juce::MemoryBlock header;
    int64 dataStart;
    int64 available; // bytes of the file's data that can be shown
    bool widen;
    bool bigEndian;
    int64 position = 0;
};

// The minimal WAV header for the layout: RIFF, or RF64 when the data needs 64-bit sizes.
juce::MemoryBlock wavHeader(const PcmLayout& pcm, int shownBits)
{
    const int64 frames = pcm.dataClaimed / pcm.blockAlign();
    const int block = pcm.channels * shownBits / 8;
    const uint64 dataBytes = uint64(frames) * uint64(block);
    const auto rate = static_cast<uint32>(pcm.rate);
    // The RIFF size counts the header's 36 bytes too, and must fit 32 bits.
    const bool rf64 = dataBytes > 0xffffffffu - 36;

    juce::MemoryOutputStream out;
    putTag(out, rf64 ? "RF64" : "RIFF");
    putLe32(out, rf64 ? 0xffffffffu : static_cast<uint32>(4 + 24 + 8 + dataBytes));
    putTag(out, "WAVE");
    if (rf64)
    {
        putTag(out, "ds64");
        putLe32(out, 28);
        out.writeInt64(static_cast<juce::int64>(4 + 36 + 24 + 8 + dataBytes));
        out.writeInt64(static_cast<juce::int64>(dataBytes));
        out.writeInt64(frames);
        putLe32(out, 0);
    }
    putTag(out, "fmt ");
    putLe32(out, 16);
    putLe16(out, pcm.isFloat ? 3 : 1);
    putLe16(out, pcm.channels);
    putLe32(out, rate);
    putLe32(out, rate * static_cast<uint32>(block));
    putLe16(out, block);
    putLe16(out, shownBits);
    putTag(out, "data");
    putLe32(out, rf64 ? 0xffffffffu : static_cast<uint32>(dataBytes));
    return out.getMemoryBlock();
}

// The minimal AIFF-C header for the layout.
juce::MemoryBlock aiffHeader(const PcmLayout& pcm, int shownBits)
{
    const int64 frames = pcm.dataClaimed / pcm.blockAlign();
    const int block = pcm.channels * shownBits / 8;
    const auto dataBytes = static_cast<uint32>(frames * block);

    // The rate as an 80-bit extended float; JUCE's reader takes its integer part.
    const auto rate = static_cast<uint64>(std::max(1.0, pcm.rate));
    int exponent = 63;
    while ((rate >> exponent) == 0)
        --exponent;
    const uint64 mantissa = rate << (63 - exponent);

    juce::MemoryOutputStream out;
    putTag(out, "FORM");
    // JUCE's reader takes the form's size as a signed number; it stops at the sound chunk anyway.
    putBe32(out, static_cast<uint32>(std::min<uint64>(4 + 8 + 24 + 8 + 8 + uint64(dataBytes), 0x7fffffff)));
    putTag(out, "AIFC");
    putTag(out, "COMM");
    putBe32(out, 24);
    out.writeShortBigEndian(static_cast<short>(pcm.channels));
    putBe32(out, static_cast<uint32>(frames));
    out.writeShortBigEndian(static_cast<short>(shownBits));
    out.writeShortBigEndian(static_cast<short>(16383 + exponent));
    putBe32(out, static_cast<uint32>(mantissa >> 32));
    putBe32(out, static_cast<uint32>(mantissa));
    putTag(out, pcm.isFloat ? "fl32" : (pcm.bigEndian ? "NONE" : "sowt"));
    out.writeShort(0); // empty compression name, padded
    putTag(out, "SSND");
    putBe32(out, 8 + dataBytes);
    putBe32(out, 0);
    putBe32(out, 0);
    return out.getMemoryBlock();
}

std::unique_ptr<juce::InputStream> canonical(std::unique_ptr<juce::InputStream> in, const PcmLayout& pcm,
                                             bool wav, Admission& admission)
{
    const bool widen = pcm.isFloat && pcm.containerBits == 64;
    const int shownBits = widen ? 32 : pcm.containerBits;
    admission.sampleRate = pcm.rate;
    admission.channels = pcm.channels;
    auto header = wav ? wavHeader(pcm, shownBits) : aiffHeader(pcm, shownBits);
    return std::make_unique<CanonicalStream>(std::move(in), std::move(header), pcm, widen);
}

std::string pastEnd(const uint8* tag, int64 at, uint64 length, int64 fileSize)
{
    return "damaged: the " + tagName(tag) + " chunk at byte " + std::to_string(at) + " declares " +
           std::to_string(length) + " bytes, past the end of the file (" + std::to_string(fileSize) +
           " bytes)";
}

bool walkWav(juce::InputStream& in, int64 fileSize, bool rf64, PcmLayout& pcm, std::string& reason)
{
    bool haveFormat = false, haveData = false;
    uint64 ds64DataSize = 0;
    bool haveDs64 = false;
    int64 pos = 12;
    for (int chunks = 0; pos + 8 <= fileSize; ++chunks)
    {
        if (chunks == maxChunks)
        {
            reason = "damaged: more than " + std::to_string(maxChunks) + " chunks before the audio";
            return false;
        }
        uint8 h[8];
        if (!readAt(in, pos, h, 8))
            break;
        const uint64 length = le32(h + 4);
        const int64 body = pos + 8;

        if (std::memcmp(h, "data", 4) == 0)
        {
            if (haveData)
            {
                reason = "damaged: a second 'data' chunk at byte " + std::to_string(pos);
                return false;
            }
            haveData = true;
            uint64 declared = length;
            if (rf64 && length == 0xffffffffu)
            {
                if (!haveDs64)
                {
                    reason = "damaged: an RF64 file without its 'ds64' chunk";
                    return false;
                }
                declared = ds64DataSize;
            }
            if (declared > uint64(INT64_MAX / 2))
            {
                reason = "damaged: the 'data' chunk declares " + std::to_string(declared) + " bytes";
                return false;
            }
            pcm.dataStart = body;
            pcm.dataClaimed = static_cast<int64>(declared);
            pcm.dataAvailable = std::min<int64>(pcm.dataClaimed, fileSize - body);
            // Audio runs to the end of its chunk; anything after it is not needed once the
            // format is known (a data chunk cut short ends the file).
            if (haveFormat || pcm.dataAvailable < pcm.dataClaimed)
                break;
            pos = body + pcm.dataClaimed + (pcm.dataClaimed & 1);
            continue;
        }

        if (body + int64(length) > fileSize)
        {
            reason = pastEnd(h, pos, length, fileSize);
            return false;
        }

        if (std::memcmp(h, "ds64", 4) == 0 && rf64 && pos == 12)
        {
            uint8 d[28];
            if (length < 28 || !readAt(in, body, d, 28))
            {
                reason = "damaged: the 'ds64' chunk is too short";
                return false;
            }
            ds64DataSize = le64(d + 8);
            haveDs64 = true;
        }
        else if (std::memcmp(h, "fmt ", 4) == 0)
        {
            if (haveFormat)
            {
                reason = "damaged: a second 'fmt ' chunk at byte " + std::to_string(pos);
                return false;
            }
            haveFormat = true;
            uint8 f[40] = {};
            if (length < 16 || !readAt(in, body, f, static_cast<int>(std::min<uint64>(length, 40))))
            {
                reason = "damaged: the 'fmt ' chunk is too short (" + std::to_string(length) + " bytes)";
                return false;
            }
            int format = le16(f);
            pcm.channels = le16(f + 2);
            pcm.rate = le32(f + 4);
            const int blockAlign = le16(f + 12);
            const int bits = le16(f + 14);
            pcm.containerBits = bits;
            if (format == 0xfffe)
            {
                // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID names PCM or IEEE float, the valid
                // bits fit the container, and the speaker mask names no more speakers than there
                // are channels.
                static const uint8 guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
                if (length < 40 || le16(f + 16) < 22)
                {
                    reason = "damaged: its extensible 'fmt ' chunk is too short";
                    return false;
                }
                const int validBits = le16(f + 18);
                const uint32 mask = le32(f + 20);
                const int sub = le16(f + 24);
                if (std::memcmp(f + 26, guidTail, 14) != 0 || (sub != 1 && sub != 3))
                {
                    reason = "has an extensible format whose sample type is neither PCM nor float";
                    return false;
                }
                format = sub;
                const bool validOk = sub == 3 ? validBits == bits : (validBits >= 8 && validBits <= bits);
                if (!validOk)
                {
                    reason = "has " + std::to_string(validBits) + " valid bits in " + std::to_string(bits) +
                             "-bit samples, which no PCM format has";
                    return false;
                }
                const uint32 known = 0x3ffffu;
                if ((mask & ~known) != 0 || juce::countNumberOfBits(mask) > pcm.channels)
                {
                    reason = "damaged: its speaker mask " +
                             juce::String::toHexString(int(mask)).toStdString() + " does not fit " +
                             std::to_string(pcm.channels) + " channels";
                    return false;
                }
            }
            if (format != 1 && format != 3)
            {
                reason = "has sample format " + std::to_string(format) +
                         "; only PCM and IEEE float WAV files are supported";
                return false;
            }
            pcm.isFloat = format == 3;
            if (!checkFormat(pcm, reason))
                return false;
            if (blockAlign != pcm.blockAlign())
            {
                reason = "damaged: block align " + std::to_string(blockAlign) + " does not match " +
                         std::to_string(pcm.channels) + " channels of " + std::to_string(bits) +
                         "-bit samples";
                return false;
            }
            if (haveData)
                break;
        }
        pos = body + int64(length) + int64(length & 1);
    }

    if (!haveFormat)
    {
        reason = "damaged: no 'fmt ' chunk describes its audio";
        return false;
    }
    if (!haveData)
    {
        reason = "damaged: it has no 'data' chunk";
        return false;
    }
    return true;
}

bool walkAiff(juce::InputStream& in, int64 fileSize, bool aifc, PcmLayout& pcm, std::string& reason)
{
    bool haveCommon = false, haveSound = false;
    int64 frames = 0;
    int64 pos = 12;
    for (int chunks = 0; pos + 8 <= fileSize; ++chunks)
    {
        if (chunks == maxChunks)
        {
            reason = "damaged: more than " + std::to_string(maxChunks) + " chunks before the audio";
            return false;
        }
        uint8 h[8];
        if (!readAt(in, pos, h, 8))
            break;
        const uint64 length = be32(h + 4);
        const int64 body = pos + 8;

        if (std::memcmp(h, "SSND", 4) == 0)
        {
            if (haveSound)
            {
                reason = "damaged: a second 'SSND' chunk at byte " + std::to_string(pos);
                return false;
            }
            haveSound = true;
            uint8 s[8];
            if (length < 8 || !readAt(in, body, s, 8))
            {
                reason = "damaged: the 'SSND' chunk is too short";
                return false;
            }
            const uint64 offset = be32(s);
            if (offset > length - 8)
            {
                reason = "damaged: the 'SSND' chunk's data offset " + std::to_string(offset) +
                         " lies past its end";
                return false;
            }
            pcm.dataStart = body + 8 + int64(offset);
            pcm.dataClaimed = int64(length - 8 - offset);
            pcm.dataAvailable =
                std::max<int64>(0, std::min<int64>(pcm.dataClaimed, fileSize - pcm.dataStart));
            if (haveCommon || pcm.dataAvailable < pcm.dataClaimed)
                break;
            pos = body + int64(length) + int64(length & 1);
            continue;
        }

        if (body + int64(length) > fileSize)
        {
            reason = pastEnd(h, pos, length, fileSize);
            return false;
        }

        if (std::memcmp(h, "COMM", 4) == 0)
        {
            if (haveCommon)
            {
                reason = "damaged: a second 'COMM' chunk at byte " + std::to_string(pos);
                return false;
            }
            haveCommon = true;
            uint8 c[22] = {};
            const int need = aifc ? 22 : 18;
            if (length < uint64(need) || !readAt(in, body, c, need))
            {
                reason = "damaged: the 'COMM' chunk is too short (" + std::to_string(length) + " bytes)";
                return false;
            }
            pcm.channels = static_cast<short>(be16(c));
            frames = be32(c + 2);
            const int bits = static_cast<short>(be16(c + 6));

            // 80-bit extended: sign and 15-bit exponent, then a 64-bit mantissa with its point
            // after the first bit.
            const int signExponent = be16(c + 8);
            const uint64 mantissa = be64(c + 10);
            const int exponent = (signExponent & 0x7fff) - 16383 - 63;
            pcm.rate = (signExponent & 0x8000) != 0 || (signExponent & 0x7fff) == 0x7fff
                           ? 0.0
                           : std::ldexp(static_cast<double>(mantissa), std::clamp(exponent, -2000, 2000));

            const char* type = aifc ? reinterpret_cast<const char*>(c + 18) : "NONE";
            pcm.bigEndian = true;
            pcm.isFloat = false;
            if (std::memcmp(type, "NONE", 4) == 0 || std::memcmp(type, "twos", 4) == 0)
            {
            }
            else if (std::memcmp(type, "sowt", 4) == 0)
                pcm.bigEndian = false;
            else if (std::memcmp(type, "fl32", 4) == 0 || std::memcmp(type, "FL32", 4) == 0 ||
                     std::memcmp(type, "fl64", 4) == 0 || std::memcmp(type, "FL64", 4) == 0)
                pcm.isFloat = true;
            else
            {
                reason = "is AIFF-C with " + tagName(c + 18) +
                         " samples; only uncompressed integer and float samples are supported";
                return false;
            }
            // Integer samples of 8 to 32 bits sit left-justified in whole bytes; float samples
            // are 32 or 64 bits and say so.
            const bool wide = pcm.isFloat && (type[2] == '6');
            if (pcm.isFloat && bits != (wide ? 64 : 32))
            {
                reason = "damaged: its 'COMM' chunk says " + std::to_string(bits) + "-bit samples for " +
                         tagName(c + 18) + " data";
                return false;
            }
            if (!pcm.isFloat && (bits < 8 || bits > 32))
            {
                reason = "has " + std::to_string(bits) +
                         "-bit samples, which no PCM format has (8, 16, 24 or 32-bit integer, 32 or "
                         "64-bit float)";
                return false;
            }
            pcm.containerBits = pcm.isFloat ? bits : (bits + 7) / 8 * 8;
            if (!checkFormat(pcm, reason))
                return false;
            if (haveSound)
                break;
        }
        pos = body + int64(length) + int64(length & 1);
    }

    if (!haveCommon)
    {
        reason = "damaged: no 'COMM' chunk describes its audio";
        return false;
    }
    if (!haveSound)
    {
        if (frames == 0)
        {
            pcm.dataStart = fileSize;
            return true;
        }
        reason = "damaged: it has no 'SSND' chunk but its 'COMM' chunk promises " + std::to_string(frames) +
                 " frames";
        return false;
    }

    // The frame count is what the file promises; the chunk holds at least that many frames, or
    // the file is short of audio. A chunk that holds audio the count does not mention is a
    // header that cannot be true.
    const int64 block = pcm.blockAlign();
    const int64 chunkFrames = pcm.dataClaimed / block;
    if (frames == 0 && pcm.dataAvailable >= block)
    {
        reason = "damaged: its 'COMM' chunk says 0 frames but its 'SSND' chunk holds " +
                 std::to_string(pcm.dataAvailable / block);
        return false;
    }
    // The sound chunk's size is 32 bits, so no AIFF file holds more audio than that.
    if (frames > 0x7fffffff || frames * block > int64(0xffffffffu) - 16)
    {
        reason = "damaged: its 'COMM' chunk promises " + std::to_string(frames) + " frames";
        return false;
    }
    if (chunkFrames < frames)
        pcm.dataAvailable = std::min(pcm.dataAvailable, chunkFrames * block); // shown as cut short
    pcm.dataClaimed = frames * block;
    pcm.dataAvailable = std::min(pcm.dataAvailable, pcm.dataClaimed);
    return true;
}

// libogg's page checksum: CRC-32 with polynomial 0x04c11db7, not reflected, over the page with
// its checksum field read as zero.
uint32 oggChecksum(const uint8* page, size_t size)
{
    static const auto table = []
    {
        std::array<uint32, 256> t{};
        for (uint32 i = 0; i < 256; ++i)
        {
            uint32 r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ (i >= 22 && i < 26 ? 0u : page[i])) & 0xff];
    return crc;
}

// Walks an Ogg file's pages as libogg finds them (a capture pattern, a whole page, a checksum that
// matches; anything else is skipped byte by byte) and bounds the frames they can decode to by the
// packets they complete. One logical stream, or several started together, is what JUCE's reader
// decodes; a stream chained after another (or a page of a stream never started) sends the
// decoder's opening into a search through the file for the other streams' headers, which on a
// damaged file leaks what libvorbisfile allocated for them, and is refused.
bool walkOgg(juce::InputStream& in, int64 fileSize, Admission& admission, std::string& reason)
{
    std::vector<uint8> page(27 + 255 + 255 * 255); // the largest page there can be
    std::vector<uint32> serials;
    bool started = false;
    int64 packets = 0, pos = 0, checked = 0;
    const int64 budget = 8 * fileSize + (int64(1) << 20);
    while (pos + 27 <= fileSize)
    {
        const int n = static_cast<int>(std::min<int64>(27 + 255, fileSize - pos));
        if (!readAt(in, pos, page.data(), n))
            break;
        bool isPage = std::memcmp(page.data(), "OggS", 4) == 0 && 27 + page[26] <= n;
        int64 size = 0;
        if (isPage)
        {
            size = 27 + page[26];
            for (int i = 0; i < page[26]; ++i)
                size += page[27 + size_t(i)];
            checked += size;
            if (checked > budget)
            {
                reason = "damaged: its Ogg pages cannot be told apart from the bytes around them";
                return false;
            }
            isPage = pos + size <= fileSize && readAt(in, pos, page.data(), static_cast<int>(size)) &&
                     oggChecksum(page.data(), size_t(size)) == le32(page.data() + 22);
        }
        if (!isPage)
        {
            int skip = 1;
            while (skip + 4 <= n && std::memcmp(page.data() + skip, "OggS", 4) != 0)
                ++skip;
            pos += skip + 4 <= n ? skip : std::max(1, n - 3);
            continue;
        }

        const uint32 serial = le32(page.data() + 14);
        const bool known = std::find(serials.begin(), serials.end(), serial) != serials.end();
        if ((page[5] & 0x02) != 0)
        {
            if (started || serials.size() == 64)
            {
                reason = "has Ogg streams chained one after another; only a single stream is supported";
                return false;
            }
            if (!known)
                serials.push_back(serial);
        }
        else
        {
            started = true;
            if (!known)
            {
                reason = "damaged: an Ogg page at byte " + std::to_string(pos) +
                         " belongs to a stream that never began";
                return false;
            }
        }
        for (int i = 0; i < page[26]; ++i)
            if (page[27 + size_t(i)] < 255)
                ++packets;
        pos += size;
    }
    admission.maxFrames = packets * maxVorbisFramesPerPacket;
    return true;
}

bool admitFlac(juce::InputStream& in, int64 fileSize, int64 start, Admission& admission, std::string& reason)
{
    // fLaC, then the STREAMINFO block: it must come first.
    uint8 s[4 + 4 + 34];
    if (!readAt(in, start, s, sizeof s) || (s[4] & 0x7f) != 0 || ((s[5] << 16) | (s[6] << 8) | s[7]) < 34)
    {
        reason = "damaged: its FLAC stream does not begin with a stream description";
        return false;
    }
    const uint8* info = s + 8;
    const uint32 rate = (uint32(info[10]) << 12) | (uint32(info[11]) << 4) | (uint32(info[12]) >> 4);
    const int channels = ((info[12] >> 1) & 7) + 1;
    const uint64 total = (uint64(info[13] & 0x0f) << 32) | be32(info + 14);
    if (channels > 2)
    {
        reason = "has " + std::to_string(channels) + " channels; only mono and stereo are supported";
        return false;
    }
    if (rate < 1 || rate > 1000000)
    {
        reason = "damaged: the sample rate in its header is " + std::to_string(rate) + " Hz";
        return false;
    }
    admission.maxFrames = (fileSize / 8 + 1) * maxFlacFramesPerEightBytes;
    // Totals past 2^32 are real (six hours at 192 kHz): the reader takes them from here.
    if (total > uint64(admission.maxFrames))
    {
        reason = "damaged: its header promises " + std::to_string(total) + " frames, more than its " +
                 std::to_string(fileSize) + " bytes can hold";
        return false;
    }
    admission.sampleRate = rate;
    admission.channels = channels;
    return true;
}
} // namespace

std::unique_ptr<juce::InputStream> admit(std::unique_ptr<juce::InputStream> source, Admission& admission,
                                         std::string& reason)
{
    const int64 fileSize = source->getTotalLength();
    uint8 head[12] = {};
    if (fileSize < 12 || !readAt(*source, 0, head, 12))
    {
        reason = "not a readable audio file (WAV, AIFF, FLAC or Ogg Vorbis): too short";
        return nullptr;
    }

    const bool riff = std::memcmp(head, "RIFF", 4) == 0, rf64 = std::memcmp(head, "RF64", 4) == 0;
    if ((riff || rf64) && std::memcmp(head + 8, "WAVE", 4) == 0)
    {
        admission.container = Admission::Container::wav;
        PcmLayout pcm;
        if (!walkWav(*source, fileSize, rf64, pcm, reason))
            return nullptr;
        return canonical(std::move(source), pcm, true, admission);
    }

    const bool aiff = std::memcmp(head + 8, "AIFF", 4) == 0, aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
    if (std::memcmp(head, "FORM", 4) == 0 && (aiff || aifc))
    {
        admission.container = Admission::Container::aiff;
        PcmLayout pcm;
        if (!walkAiff(*source, fileSize, aifc, pcm, reason))
            return nullptr;
        return canonical(std::move(source), pcm, false, admission);
    }

    // FLAC may follow an ID3v2 tag, which the decoder skips.
    int64 flacStart = 0;
    if (std::memcmp(head, "ID3", 3) == 0)
        flacStart = 10 + ((int64(head[6] & 0x7f) << 21) | (int64(head[7] & 0x7f) << 14) |
                          (int64(head[8] & 0x7f) << 7) | int64(head[9] & 0x7f));
    uint8 magic[4] = {};
    if (readAt(*source, flacStart, magic, 4) && std::memcmp(magic, "fLaC", 4) == 0)
    {
        admission.container = Admission::Container::flac;
        if (!admitFlac(*source, fileSize, flacStart, admission, reason))
            return nullptr;
        source->setPosition(0);
        return source;
    }

    if (std::memcmp(head, "OggS", 4) == 0)
    {
        admission.container = Admission::Container::ogg;
        if (!walkOgg(*source, fileSize, admission, reason))
            return nullptr;
        source->setPosition(0);
        return source;
    }

    reason = "not a readable audio file (WAV, AIFF, FLAC or Ogg Vorbis)";
    return nullptr;
}
} // namespace sondrel
