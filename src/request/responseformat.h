#pragma once

#include <string>
#include <string_view>

// The text shown for a response body: a JSON body re-indented in the fixed layout,
// anything else (not JSON, nested too deeply, too large to lay out) exactly as received.
// Never fails.
std::string FormatResponseBody(std::string_view body);
