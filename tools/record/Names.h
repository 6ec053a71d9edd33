#pragma once

#include <string>
#include <vector>

namespace sondrel
{
// File names are bytes: on Linux nothing makes them UTF-8, and old catalogues hold Latin-1
// names. They are opened by those bytes and shown as follows.

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isUtf8(const std::string& bytes);

// The name for a person to read: the bytes as they are, except control characters and bytes that
// are not part of well-formed UTF-8, which read \xHH (two hexadecimal digits). Always UTF-8.
std::string displayName(const std::string& bytes);

// The bytes in lowercase hexadecimal, two digits a byte: the lossless JSON form of a name that is
// not UTF-8 ("fileBytes").
std::string hexBytes(const std::string& bytes);

// The picture file names for a batch of inputs in a --plot or --snapshot folder: STEM.png, where
// STEM is the input's file name without its last extension ("stdin" for "-"); inputs that share a
// stem get STEM-N.png instead, N being the input's place in the batch (1 for the first), so no
// picture overwrites another. Names stay as bytes.
std::vector<std::string> pictureNames(const std::vector<std::string>& inputs);
} // namespace sondrel
