#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct EchoField {
    std::string Name;
    std::string Value;
};

// One request as the echo service received it.
struct EchoRequest {
    std::string Method;
    // The request target as sent, split at the first "?"; neither part is decoded.
    std::string Path;
    std::string Query;
    std::vector<EchoField> Headers;
    std::string Body;

    // The value of the first header of that name (letter case ignored), or null.
    const std::string* Header(std::string_view name) const;
};

// What the head of a request says about the rest of the exchange.
struct EchoHead {
    // 0 when the head is usable, else the status to answer with and why.
    int ErrorStatus = 0;
    std::string Problem;
    // The length Content-Length gives; a chunked body tells its own.
    std::size_t BodyLength = 0;
    bool Chunked = false;
    // The client waits for "100 Continue" before it sends the body.
    bool ExpectsContinue = false;
    // The client may send another request on the connection: HTTP/1.1 without
    // "Connection: close".
    bool KeepAlive = false;
};

// Where the head ends: the position after the empty line that closes it, or npos while it
// has not arrived. A bare LF is taken for CR LF, as some hand-typed clients send it.
std::size_t FindHeadEnd(std::string_view received);

// Reads the request line and the header lines into request. Anything malformed is a 400;
// a body larger than maxBody is a 413. A body comes with Content-Length or, in HTTP/1.1, with
// Transfer-Encoding: chunked; both at once, or codings that do not end with "chunked", leave
// its length unknown (400), and codings before "chunked" are not served (501).
EchoHead ParseRequestHead(std::string_view head, std::size_t maxBody, EchoRequest& request);

// The characters of a method or a header name, at least one.
bool IsToken(std::string_view text);

// Whether text holds a control character other than the tab: in a value it would smuggle in
// a line break or a NUL.
bool HasControl(std::string_view text);

// The name=value pairs of a query, decoded, in their order; a pair without "=" has an empty
// value, and empty pairs are skipped.
std::vector<EchoField> ParseQuery(std::string_view query);
