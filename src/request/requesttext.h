#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One request as written in a request file: "METHOD URL", header lines, a blank line, the body.
struct ParsedRequest {
    std::string Method;
    std::string Url;
    // One entry per distinct name, each "name: value", in the order first written.
    std::vector<std::string> Headers;
    bool HasBody = false;
    // The body lines joined with CR LF, trimmed.
    std::string Body;
};

// Why a request text could not be read; the text begins with "Error: ".
struct RequestTextError {
    std::string Text;
};

std::variant<ParsedRequest, RequestTextError> ParseRequestText(std::string_view text);

// Sets "name: value": an entry with the same name (ASCII case ignored) is replaced where it
// stands, otherwise the entry is appended.
void SetHeader(std::vector<std::string>& headers, std::string_view name, std::string_view value);

// The index of the first entry named `name` (ASCII case ignored), or headers.size().
std::size_t FindHeader(const std::vector<std::string>& headers, std::string_view name);
