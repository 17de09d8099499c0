#pragma once

#include "request/headerlist.h"

#include <optional>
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
// empty line and the body, every line ended by CR LF. To a proxy (`proxyAuthorization` given,
// empty for a proxy without credentials) the request line names the whole URL, and the
// proxy's credentials follow the Host line unless the headers carry a Proxy-Authorization of
// their own.
std::string BuildRequestBytes(const RequestStep& step,
                              std::optional<std::string_view> proxyAuthorization = std::nullopt);

// Whether the URL carries credentials that become the Authorization line.
bool HasCredentials(const Url& url);
