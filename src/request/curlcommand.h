#pragma once

#include "request/parsedrequest.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A curl command for the request that a POSIX shell runs unchanged: every value single-quoted,
// one option per line after the URL, joined by backslash line continuations.
std::string CurlCommandFor(const ParsedRequest& request);

// A curl command turned into request text.
struct CurlImport {
    // "METHOD URL", the header lines, a blank line and the body; every line ended by CR LF.
    std::string RequestText;
    // The options (with their values) and extra words that change what curl does but have no
    // place in a request text, as written in the command, in order.
    std::vector<std::string> Ignored;
};

// Why a command could not be turned into request text; the text begins with "Error: ".
struct CurlImportError {
    std::string Text;
};

// Reads a curl command as a POSIX shell splits it into words: quotes, backslashes, $'...' and
// line continuations; an unquoted |, ;, &, < or > ends it.
std::variant<CurlImport, CurlImportError> RequestTextFromCurl(std::string_view command);
