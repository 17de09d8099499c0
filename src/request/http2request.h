#pragma once

#include "request/requestbytes.h"

#include <string>
#include <vector>

// One header field of an HTTP/2 request: a pseudo-header (":method") or a header whose name
// is in lower case.
struct Http2Field {
    std::string Name;
    std::string Value;
};

// What one request of a chain sends as an HTTP/2 stream: the fields of its HEADERS frame, the
// pseudo-headers first, and its body for the DATA frames (null for none).
struct Http2Request {
    std::vector<Http2Field> Fields;
    const std::string* Body = nullptr;
};

// The request as HTTP/2 carries it: :method, :scheme, :authority (the URL's host and port, in
// place of Host), :path, then Authorization from user:password@, the header entries with
// their names in lower case and Cookie. Host and the headers that belong to one HTTP/1.1
// connection (Connection, Keep-Alive, Proxy-Connection, Transfer-Encoding, Upgrade) are left
// out, as HTTP/2 forbids them; so is TE unless it says "trailers".
Http2Request BuildHttp2Request(const RequestStep& step);

// The fields as the exchange view shows a request head: a "name: value" line for each, ended
// by CR LF.
std::string Http2RequestHead(const Http2Request& request);
