#pragma once

#include "format/layoutoutput.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text shown for a response body: a JSON body, or several JSON values separated by white
// space, re-indented in the fixed layout with numbers as written; anything else (not JSON,
// text that only starts with JSON, nested too deeply, too large to lay out) exactly as
// received. Never fails.
std::string FormatResponseBody(std::string_view body);

// The re-indented text of a JSON body, or nothing when the body is to be shown as received;
// lets a caller holding a large body keep it without copying it.
std::optional<std::string> FormatJsonBody(std::string_view body);

// FormatJsonBody's text, a large body laid out on two threads at once: in one part, or two to
// be put one after the other; nothing when the body is to be shown as received.
std::optional<std::vector<std::string>> FormatJsonBodyInParts(std::string_view body);

// The longest text FormatJsonBodyInPieces lays a body of this size out to.
std::size_t PiecewiseLayoutLimit(std::size_t bodySize);

// How a body laid out in pieces ended.
enum class PiecewiseLayout {
    Done,       // the whole re-indented text went to the output
    AsReceived, // the body is to be shown as received
    Whole,      // too long for laying out in pieces: FormatJsonBody decides
};

// As FormatJsonBody, but the re-indented text goes to `output` in pieces as it is written,
// so that a reader can take it while the rest is being laid out. Unless Done, output has
// been given part of a text, which it is to drop. Without the memory for laying out, the
// body is shown as received; other exceptions from the output pass through.
PiecewiseLayout FormatJsonBodyInPieces(std::string_view body, LayoutOutput& output);
