#pragma once

#include <cstddef>
#include <string_view>

// The UTF-8 byte order mark some editors put at the start of a text file.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Writes the UTF-8 form of a code point into `bytes` and returns how many bytes it took. Only
// the low 21 bits count, so a value beyond U+10FFFF still takes at most four bytes.
std::size_t EncodeUtf8(char32_t code, char (&bytes)[4]);
