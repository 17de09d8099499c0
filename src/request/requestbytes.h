#pragma once

#include "request/headerlist.h"

#include <string>
#include <string_view>

struct Url;

// What one request of a chain puts on the connection.
struct RequestStep {
    std::string_view Method;
    const Url& Target;
    // Entries "name: value", Content-Length and Connection already in place.
    const HeaderList& Headers;
    // The Cookie value for this step, empty for none.
    std::string_view Cookies;
    // Null when no body is attached.
    const std::string* Body = nullptr;
};

// The request line, Authorization from user:password@, Host, the header entries, Cookie, the
// empty line and the body, every line ended by CR LF.
std::string BuildRequestBytes(const RequestStep& step);

// Whether the URL carries credentials that become the Authorization line.
bool HasCredentials(const Url& url);
