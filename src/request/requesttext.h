#pragma once

#include "request/parsedrequest.h"

#include <string>
#include <string_view>
#include <variant>

// Why a request text could not be read; the text begins with "Error: ".
struct RequestTextError {
    std::string Text;
};

// Reads a request text: "METHOD URL", header lines up to the first blank line, the body.
std::variant<ParsedRequest, RequestTextError> ParseRequestText(std::string_view text);
