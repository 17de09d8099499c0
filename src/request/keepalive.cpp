/*
 * Decides whether a connection may carry another request after an exchange, and whether a request
 * may be sent again. KeepsConnection checks the Connection tokens of both sides before it looks at
 * the answer's version. IsIdempotent is an exact, case-sensitive match against six method names.
 */
#include "request/keepalive.h"

#include "text/asciitext.h"

#include <algorithm>
#include <array>

namespace {

// Whether a comma-separated list on any line named `name` holds `token`.
bool HasToken(const HeaderList& headers, std::string_view name, std::string_view token) {
    for (std::string_view list : headers.Values(name)) {
        while (!list.empty()) {
            // An item with no comma after it runs to the end of the list, and remove_prefix is
            // kept within the size, so the last item is read once and the loop ends.
            const std::size_t comma = std::min(list.find(','), list.size());
            if (EqualsIgnoringAsciiCase(TrimControls(list.substr(0, comma)), token)) {
                return true;
            }
            list.remove_prefix(std::min(comma + 1, list.size()));
        }
    }
    return false;
}

} // namespace

bool KeepsConnection(const HeaderList& requestHeaders, std::string_view statusLine,
                     const HeaderList& answerHeaders) {
    if (HasToken(requestHeaders, "Connection", "close") ||
        HasToken(answerHeaders, "Connection", "close")) {
        return false;
    }
    // The version is the text before the first space: HTTP/1.1 keeps the connection, HTTP/1.0
    // keeps it only with keep-alive, and any other or empty status line closes it.
    const std::string_view version = statusLine.substr(0, statusLine.find(' '));
    if (EqualsIgnoringAsciiCase(version, "HTTP/1.1")) {
        return true;
    }
    return EqualsIgnoringAsciiCase(version, "HTTP/1.0") &&
           HasToken(answerHeaders, "Connection", "keep-alive");
}

bool IsIdempotent(std::string_view method) {
    constexpr std::array<std::string_view, 6> Idempotent = {"GET",   "HEAD", "OPTIONS",
                                                            "TRACE", "PUT",  "DELETE"};
    return std::ranges::find(Idempotent, method) != Idempotent.end();
}
