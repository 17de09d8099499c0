#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// The JSON of another tool's collection, parsed so that no nesting it holds can run the parser
// or the code that walks the result out of stack.

// Arrays and objects nested deeper than this are refused.
inline constexpr std::size_t MaxImportNesting = 512;

// The byte offset of the first '[' or '{' that opens a level deeper than `limit`; brackets
// inside strings do not count. None when there is no such bracket.
std::optional<std::size_t> OffsetDeeperThan(std::string_view json, std::size_t limit);

// The line, counted from 1, that the byte at `offset` stands on.
std::size_t LineAtOffset(std::string_view text, std::size_t offset);

// The text parsed, object members in the order written. Throws Failure, its message starting
// with `source` ("HAR file") and naming the line, when the text is not JSON, nests deeper
// than MaxImportNesting or does not fit in memory.
nlohmann::ordered_json ParseBoundedJson(std::string_view text, std::string_view source);
