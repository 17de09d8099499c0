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
// from -X, -H, -d and its kinds, --json, -F, --form-string, -u, --oauth2-bearer, -b, -A, -e, -G,
// -I and --url; options that change nothing a request text holds (-L, -s, -k, --compressed, ...)
// are dropped. With -G the data goes into the query, percent-encoded where a query needs it.
// -F and --form-string make a multipart/form-data body (POST unless -X names another method)
// under a Content-Type that names its boundary; a file part ("@path", or "<path" for a text
// field) is a "< path" line, and then a first comment line makes the text read as a .http file,
// whose rules read such lines. A body to be read from a file by -d and its kinds, -F mixed with
// data, a missing URL or a text that is not a curl command is an error.
std::variant<CurlImport, CurlImportError> RequestTextFromCurl(std::string_view command);
