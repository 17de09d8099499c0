#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Objects and arrays nested deeper than this are not laid out; the depth is tracked on
// the heap, so the limit only bounds work, never the stack.
inline constexpr std::size_t kMaxJsonNesting = 10000;

// Reads one JSON value from the start of text and writes it in the fixed layout: two
// blanks of indentation per depth, CR LF between lines, " : " after member names, "{}"
// for an empty object and "[" and "]" on two lines for an empty array. The reading is
// lenient: single-quoted strings, bare-word member names, literals in any letter case,
// leading zeros, .5 and 1.e5. Whatever follows the value is ignored.
// Empty when text does not start with such a value, when objects and arrays nest more
// than kMaxJsonNesting deep, or when the laid-out text would exceed maxLength bytes.
std::optional<std::string> LayOutJson(std::string_view text, std::size_t maxLength);
