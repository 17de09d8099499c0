#include "request/httpexchange.h"

#include "text/asciitext.h"
#include "request/exchangeerror.h"
#include "request/requestbytes.h"
#include "request/requesttext.h"
#include "request/responsereader.h"
#include "request/tcpsocket.h"
#include "request/tlsconnection.h"
#include "request/url.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace {

constexpr int kMaxRedirects = 16;

bool IsHttps(const Url& url) {
    return EqualsIgnoringAsciiCase(url.Scheme, "https");
}

bool HasBlankOrControl(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        return static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) == 127;
    });
}

// The URL split and checked before anything goes on the wire.
Url CheckedUrl(const std::string& text) {
    Url url = SplitUrl(text);
    if (!EqualsIgnoringAsciiCase(url.Scheme, "http") && !IsHttps(url)) {
        throw ExchangeError("Invalid protocol : \"" + url.Scheme + "\"");
    }
    if (HasBlankOrControl(text)) {
        throw ExchangeError("URL must not contain blanks or control characters: \"" +
                            MaskUrlPassword(text) + "\"");
    }
    if (url.Host.empty()) {
        throw ExchangeError("URL has no host name: \"" + MaskUrlPassword(text) + "\"");
    }
    return url;
}

Endpoint EndpointOf(const Url& url) {
    if (url.Port.empty()) {
        return {url.Host, static_cast<std::uint16_t>(IsHttps(url) ? 443 : 80)};
    }
    unsigned port = 0;
    const char* end = url.Port.data() + url.Port.size();
    const auto [stop, error] = std::from_chars(url.Port.data(), end, port);
    if (error != std::errc() || stop != end || port == 0 || port > 65535) {
        throw ExchangeError("Connect to " + url.Host + ":" + url.Port + " failed.");
    }
    return {url.Host, static_cast<std::uint16_t>(port)};
}

std::unique_ptr<Connection> Open(const Url& url, const CancelSignal* cancel) {
    const Endpoint endpoint = EndpointOf(url);
    std::unique_ptr<TcpSocket> socket = TcpSocket::Connect(endpoint, cancel);
    if (IsHttps(url)) {
        return std::make_unique<TlsConnection>(std::move(socket), endpoint);
    }
    return socket;
}

bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool SameHost(const Url& a, const Url& b) {
    return EqualsIgnoringAsciiCase(a.Host, b.Host);
}

bool SameOrigin(const Url& a, const Url& b) {
    return SameHost(a, b) && EqualsIgnoringAsciiCase(a.Scheme, b.Scheme) &&
           EndpointOf(a).Port == EndpointOf(b).Port;
}

// The cookies a redirecting response sets, for the next request to the same host: the
// name=value part of each Set-Cookie header. Its attributes (Path, Expires, HttpOnly, ...)
// are instructions to the client, not cookies.
std::string CookiesSetBy(const std::vector<std::string>& headerLines) {
    std::string cookies;
    for (const std::string& line : headerLines) {
        const std::string_view text = line;
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos ||
            !EqualsIgnoringAsciiCase(TrimControls(text.substr(0, colon)), "Set-Cookie")) {
            continue;
        }
        const std::string_view value = text.substr(colon + 1);
        const std::string_view cookie = TrimControls(value.substr(0, value.find(';')));
        if (!cookie.empty()) {
            cookies.append(cookies.empty() ? "" : "; ").append(cookie);
        }
    }
    return cookies;
}

void RemoveHeaders(std::vector<std::string>& headers, std::string_view name) {
    for (std::size_t found; (found = FindHeader(headers, name)) < headers.size();) {
        headers.erase(headers.begin() + static_cast<std::ptrdiff_t>(found));
    }
}

// The header entries of one request of the chain. Credentials written in the request text
// belong to the first request's server and are not handed to another one.
std::vector<std::string> StepHeaders(std::vector<std::string> headers, const Url& origin,
                                     const Url& target, const std::string* body) {
    if (!SameOrigin(origin, target)) {
        RemoveHeaders(headers, "Authorization");
        RemoveHeaders(headers, "Proxy-Authorization");
        RemoveHeaders(headers, "Cookie");
    }
    if (body != nullptr && FindHeader(headers, "Content-Length") == headers.size()) {
        SetHeader(headers, "Content-Length", std::to_string(body->size()));
    }
    SetHeader(headers, "Connection", "close");
    return headers;
}

} // namespace

ExchangeResponse PerformExchange(const ExchangeRequest& request, const CancelSignal* cancel) {
    const Url origin = CheckedUrl(request.Url);
    std::string method = request.Method;
    std::string urlText = request.Url;
    Url target = origin;
    std::vector<std::string> chainHeaders = request.Headers;
    const std::string* body = request.Body ? &*request.Body : nullptr;
    std::string cookies;

    for (int redirects = 0;;) {
        const std::vector<std::string> headers = StepHeaders(chainHeaders, origin, target, body);
        const std::unique_ptr<Connection> connection = Open(target, cancel);
        connection->WriteAll(BuildRequestBytes({method, target, headers, cookies, body}));

        ResponseReader reader(*connection);
        ResponseHead head = reader.ReadHead();
        const std::string_view location = HeaderValue(head.HeaderLines, "Location");
        if (!IsRedirect(head.StatusCode) || location.empty()) {
            ByteBuffer responseBody = reader.ReadBody(head, method);
            return {head.StatusCode, std::move(head.HeaderLines), std::move(responseBody)};
        }

        if (++redirects > kMaxRedirects) {
            throw ExchangeError("Maximum allowed redirects reached : " + std::to_string(redirects));
        }
        urlText = ResolveReference(urlText, location);
        const Url next = CheckedUrl(urlText);
        cookies = SameHost(target, next) ? CookiesSetBy(head.HeaderLines) : std::string();
        if (head.StatusCode == 303) {
            // The body belonged to the method that was redirected away from.
            method = "GET";
            body = nullptr;
            RemoveHeaders(chainHeaders, "Content-Length");
        }
        // Connection keeps the place the first request gave it.
        SetHeader(chainHeaders, "Connection", "close");
        target = next;
    }
}
