/*
 * Checks, shows and encodes file names that are raw bytes, and derives picture file names from a
 * batch of inputs. sequenceLength decodes one UTF-8 sequence and does all the validation: isUtf8
 * walks the whole name with it, and displayName walks it too, escaping whatever it rejects.
 * hexBytes gives the lossless byte form used next to the display form. pictureNames counts every
 * input's stem before naming any of them, so the choice of numbered names is made over the whole
 * batch.
 */
#include "Names.h"

#include <cstdio>
#include <map>
#include <set>

namespace sondrel
{
namespace
{
// Length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there does not start one.
size_t sequenceLength(const std::string& s, size_t at, unsigned& codePoint)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned b0 = byte(at);
    size_t length = 0;
    unsigned lowest = 0;
    if (b0 < 0x80)
    {
        codePoint = b0;
        return 1;
    }
    // Lead bytes 0xC0 and 0xC1 fall outside this range because they could only start overlong
    // two-byte forms; lead bytes from 0xF5 up fall through to the rejecting branch because they
    // would decode past U+10FFFF.
    if (b0 >= 0xc2 && b0 <= 0xdf)
    {
        length = 2;
        codePoint = b0 & 0x1f;
        lowest = 0x80;
    }
    else if (b0 >= 0xe0 && b0 <= 0xef)
    {
        length = 3;
        codePoint = b0 & 0x0f;
        lowest = 0x800;
    }
    else if (b0 >= 0xf0 && b0 <= 0xf4)
    {
        length = 4;
        codePoint = b0 & 0x07;
        lowest = 0x10000;
    }
    else
    {
        return 0;
    }
    // A sequence cut off by the end of the string counts as broken, so a trailing lead byte is
    // escaped rather than read past the end.
    if (at + length > s.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        const unsigned b = byte(at + i);
        if ((b & 0xc0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (b & 0x3f);
    }
    // `lowest` catches overlong forms: E0 80 80 decodes to 0, which is below 0x800, so it returns
    // 0 even though every continuation byte is well formed.
    if (codePoint < lowest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

// Example: "/music/mix.final.wav" gives "mix.final". A dot at position 0 is kept, so ".hidden"
// stays ".hidden", and "/" trims to an empty name, which becomes "input".
std::string stemOf(const std::string& input)
{
    if (input == "-")
        return "stdin";
    auto name = input;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const auto slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name.empty() || name == "." || name == ".." ? "input" : name;
}
} // namespace

bool isUtf8(const std::string& bytes)
{
    unsigned codePoint = 0;
    for (size_t at = 0; at < bytes.size();)
    {
        const auto length = sequenceLength(bytes, at, codePoint);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string displayName(const std::string& bytes)
{
    std::string out;
    unsigned codePoint = 0;
    for (size_t at = 0; at < bytes.size();)
    {
        const auto length = sequenceLength(bytes, at, codePoint);
        // C0 controls, DEL and the C1 range are escaped even when well formed, so a name cannot
        // move the cursor or break a line in a terminal.
        const bool control = length > 0 && (codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0));
        if (length == 0 || control)
        {
            // One byte at a time: a broken sequence may hide a good character right after it.
            char escaped[8];
            // "\xHH" plus its terminator is 5 bytes, which fits in the 8-byte buffer.
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", static_cast<unsigned char>(bytes[at]));
            out += escaped;
            ++at;
            continue;
        }
        out.append(bytes, at, length);
        at += length;
    }
    return out;
}

std::string hexBytes(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
    {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0x0f];
    }
    return out;
}

std::vector<std::string> pictureNames(const std::vector<std::string>& inputs)
{
    std::map<std::string, int> stems;
    for (const auto& input : inputs)
        ++stems[stemOf(input)];

    std::vector<std::string> names;
    std::set<std::string> taken;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const auto stem = stemOf(inputs[i]);
        // Example: for "a/mix.wav", "b/mix.wav" and "mix-2.wav", the first two get "mix-1" and
        // "mix-2"; the third has a unique stem, "mix-2", but that name is taken, so it becomes
        // "mix-2-3-2".
        auto name = stems[stem] > 1 ? stem + "-" + std::to_string(i + 1) : stem;
        // A shared stem's numbered name may still match another input's own stem ("mix-2.wav").
        for (int extra = 2; taken.count(name) != 0; ++extra)
            name = stem + "-" + std::to_string(i + 1) + "-" + std::to_string(extra);
        taken.insert(name);
        names.push_back(name + ".png");
    }
    return names;
}
} // namespace sondrel
