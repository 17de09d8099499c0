#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A value a filter compares: a literal of the path, or what a path inside the filter selects.
struct JsonPathValue {
    enum class Kind { Nothing, Null, Boolean, Number, String, Structured };
    // Nothing: the path inside the filter selects nothing.
    Kind Type = Kind::Nothing;
    bool Boolean = false;
    double Number = 0;
    // String: the text, escapes decoded.
    std::string String;
    // Structured: the answer from where the array or object begins, measured only when two
    // of them are compared.
    std::string_view Text;
};

// One side of a comparison in a filter: a path from the candidate ("@"), or a literal.
struct JsonPathOperand {
    bool IsPath = false;
    // Member names and indices (negative from the end) after "@".
    std::vector<std::variant<std::string, std::int64_t>> Path;
    JsonPathValue Literal;
};

enum class JsonPathComparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// A node of a filter expression; nodes refer to their operands by index in the query.
struct JsonPathFilterNode {
    enum class Kind { Or, And, Not, Exists, Compare };
    Kind Type = Kind::Exists;
    // Or, And: two or more; Not: one.
    std::vector<std::size_t> Children;
    JsonPathComparison Comparison = JsonPathComparison::Equal;
    // Exists: Left, a path; Compare: both.
    JsonPathOperand Left;
    JsonPathOperand Right;
};

// What one selector between brackets (or after a dot) picks among a value's children.
struct JsonPathSelector {
    enum class Kind { Name, Wildcard, Index, Slice, Filter };
    Kind Type = Kind::Wildcard;
    // Name: the member name, escapes decoded.
    std::string Name;
    // Index: negative from the end.
    std::int64_t Index = 0;
    // Slice: start, end and step; an absent start or end is the one the step's direction
    // begins or ends with.
    std::optional<std::int64_t> Start;
    std::optional<std::int64_t> End;
    std::int64_t Step = 1;
    // Filter: the node its expression starts at.
    std::size_t Filter = 0;

    // Whether the selector needs to know the length of the array it picks elements from.
    bool NeedsLength() const;
};

// ".name", "[...]": the selectors applied to each value the path so far has led to; with ".."
// in front, to that value and every value nested in it.
struct JsonPathSegment {
    bool Descendant = false;
    std::vector<JsonPathSelector> Selectors;
};

struct JsonPathQuery {
    std::vector<JsonPathSegment> Segments;
    std::vector<JsonPathFilterNode> FilterNodes;
};

// Where and why a path could not be read.
struct JsonPathError {
    std::size_t Offset = 0;
    std::string Reason;
};

// At most this many segments: the filter keeps which of them apply to a value in one word.
inline constexpr std::size_t MaxJsonPathSegments = 63;
// Parentheses and "!" in a filter nest at most this deep, which bounds the recursion that
// reads and evaluates it.
inline constexpr std::size_t MaxJsonPathFilterNesting = 32;

// Reads a JSONPath: "$", then segments ".name", ".*", "['name']", "[n]", "[-n]", "[*]",
// "[start:end:step]", unions "[0,2]" and "['a','b']", and filters "[?(@.price < 10)]" or
// "[?@.price < 10]", each of them also after ".." for every nested value. A filter combines
// comparisons (== != < <= > >=) and existence tests ("@.isbn") with && || ! and parentheses;
// it compares paths from the candidate ("@", "@.a.b", "@['x'][0]") with one another and with
// numbers, strings in single or double quotes, true, false and null; "$" is not taken inside a
// filter.
std::variant<JsonPathQuery, JsonPathError> ParseJsonPathQuery(std::string_view path);
