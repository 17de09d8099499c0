#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A strict JSON reader (RFC 8259) for files of a known shape, such as the environment files:
// it keeps the members of objects down to a given depth, each with the line it stands on, and
// every value's text as written, so that a number fills a {{variable}} digit for digit. What
// lies deeper is checked and skipped. Time and memory grow linearly with the text.

enum class JsonKind { Object, Array, String, Number, Boolean, Null };

struct JsonMember;

struct JsonOutline {
    JsonKind Kind = JsonKind::Null;
    // String: its text with the escapes decoded; Number: as written; Boolean: "true" or
    // "false"; else empty.
    std::string Text;
    // Object within the depth asked for: its members in the order written, a repeated name
    // as often as it is written; else empty.
    std::vector<JsonMember> Members;
    // The line the value starts on, counted from 1.
    std::size_t Line = 0;
};

struct JsonMember {
    std::string Name;
    // The line of the name.
    std::size_t Line = 0;
    JsonOutline Value;
};

// Text that is not one JSON value: the line where reading stopped.
struct JsonOutlineError {
    std::size_t Line = 0;
};

// Reads text as one JSON value, white space and a UTF-8 byte order mark allowed before it.
// `depth` counts the levels of objects whose members are kept: 1 keeps the members of the
// outer object, with values that are objects themselves left without members. Strings must
// be well-formed UTF-8 and escapes and surrogate pairs complete, as RFC 8259 asks.
std::variant<JsonOutline, JsonOutlineError> ReadJsonOutline(std::string_view text, int depth);
