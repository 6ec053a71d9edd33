#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

// Helpers for the widgets' fixed-size text buffers (internal to the kit).
namespace velmora::detail
{

// snprintf cuts at a byte, which can split a multi-byte character of a unit text; drop such a
// partial character so the buffer always holds valid UTF-8.
inline void dropIncompleteUtf8Tail(char* text) noexcept
{
    auto start = std::strlen(text);
    size_t continuation = 0;

    while (start > 0 && continuation < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
    {
        --start;
        ++continuation;
    }

    if (start == 0)
        return;

    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;

    if (needed > continuation + 1)
        text[start - 1] = '\0';
}

// Replaces target only when the buffer's text differs, so an unchanged value costs no allocation.
// Returns true if the text changed.
inline bool assignIfChanged(juce::String& target, char* buffer)
{
    dropIncompleteUtf8Tail(buffer);
    const juce::CharPointer_UTF8 text(buffer);

    if (target.getCharPointer().compare(text) == 0)
        return false;

    target = juce::String(text);
    return true;
}

} // namespace velmora::detail
