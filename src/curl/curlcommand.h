#pragma once

#include "request/parsedrequest.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A curl command for the request that a POSIX shell runs unchanged: every value single-quoted,
// each header and the body on a line of its own, joined by backslash line continuations.
std::string CurlCommandFor(const ParsedRequest& request);

// A curl command turned into request text.
struct CurlImport {
    // "METHOD URL", the header lines, a blank line and the body; every line ended by CR LF.
    std::string RequestText;
    // What changes what curl does but has no place in request text, in the order of the
    // command: each such option with its value after a blank ("-o out.json", "-f"), further
    // URLs, and the rest of the text after an operator that ends the command ("| jq .").
    std::vector<std::string> Ignored;
};

// Why a command could not be turned into request text; the text begins with "Error: ".
struct CurlImportError {
    std::string Text;
};

// Reads a curl command as a POSIX shell splits it into words: quotes, backslashes, $'...',
// comments and line continuations; an unquoted |, ;, &, <, >, ( or ) ends it. The request comes
// from -X, -H, -d and its kinds, --json, -u, --oauth2-bearer, -b, -A, -e, -G, -I and --url;
// options that change nothing a request text holds (-L, -s, -k, --compressed, ...) are dropped.
// A body to be read from a file, a missing URL or a text that is not a curl command is an error.
std::variant<CurlImport, CurlImportError> RequestTextFromCurl(std::string_view command);
