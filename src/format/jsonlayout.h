#pragma once

#include "format/layoutoutput.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Objects and arrays nested deeper than this are not laid out; the depth is tracked on
// the heap, so the limit only bounds work, never the stack.
inline constexpr std::size_t MaxJsonNesting = 10000;

// Reads the JSON values of text and writes each in the fixed layout: two blanks of
// indentation per depth, CR LF between lines, " : " after member names, "{}" for an empty
// object and "[" and "]" on two lines for an empty array, numbers exactly as written.
// Values follow one another separated by white space only, each laid out from depth 0 and
// CR LF between them. The reading is lenient: single-quoted strings, bare-word member
// names, literals in any letter case, leading zeros, .5 and 1.e5.
// Empty when text is not such a sequence of at least one value, when objects and arrays
// nest more than MaxJsonNesting deep, or when the laid-out text would exceed maxLength
// bytes; exceededMaxLength (may be null) then tells the last case from the others.
// expectedLength is reserved up front (touched only as it is written), so that a large text
// is not copied while it grows.
std::optional<std::string> LayOutJson(std::string_view text, std::size_t maxLength,
                                      std::size_t expectedLength = 0,
                                      bool* exceededMaxLength = nullptr);

// As LayOutJson, but the text goes to `output` in pieces of about a megabyte as it is
// written, each ending before a line break, so that it is never held whole. When false, as
// LayOutJson's nothing, output has been given part of a text, which it is to drop.
bool LayOutJsonInPieces(std::string_view text, std::size_t maxLength, LayoutOutput& output,
                        bool* exceededMaxLength = nullptr);

// As LayOutJson, but laid out on two threads at once: the second from a split past the
// middle, found while the first lays out from the start. The text comes in one part, or two
// when the split held, to be put one after the other; each part reserves expectedLength.
std::optional<std::vector<std::string>> LayOutJsonInTwoParts(std::string_view text,
                                                             std::size_t maxLength,
                                                             std::size_t expectedLength = 0,
                                                             bool* exceededMaxLength = nullptr);
