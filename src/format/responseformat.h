#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text shown for a response body: a JSON body, or several JSON values separated by white
// space, re-indented in the fixed layout with numbers as written; anything else (not JSON,
// text that only starts with JSON, nested too deeply, too large to lay out) exactly as
// received. Never fails.
std::string FormatResponseBody(std::string_view body);

// The re-indented text of a JSON body, or nothing when the body is to be shown as received;
// lets a caller holding a large body keep it without copying it.
std::optional<std::string> FormatJsonBody(std::string_view body);
