/*
 * Turns a RequestStep into the field list of an HTTP/2 HEADERS frame. It starts with four
 * pseudo-headers built from the target URL, then adds Basic authorization from the URL's
 * credentials, the step's header entries lower-cased and filtered, and finally the cookies.
 * Http2RequestHead renders that list as text lines.
 */
#include "request/http2request.h"

#include "request/base64.h"
#include "request/url.h"
#include "text/asciitext.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Headers that only say something about one HTTP/1.1 connection.
constexpr std::array<std::string_view, 6> ConnectionSpecific = {
    "connection", "keep-alive", "proxy-connection", "transfer-encoding", "upgrade", "host"};

std::string PathOf(const Url& url) {
    // A path without a leading slash gets one, and an empty path becomes "/". A query follows
    // after "?" whenever the URL has one, even an empty one.
    std::string path = url.Path.starts_with('/') ? std::string() : std::string("/");
    path.append(url.Path);
    if (url.HasQuery) {
        path.append("?").append(url.Query);
    }
    return path;
}

std::string AuthorityOf(const Url& url) {
    return url.Port.empty() ? url.Host : std::string(url.Host).append(":").append(url.Port);
}

bool IsLeftOut(std::string_view name, std::string_view value) {
    // Names arrive already lower-cased, so plain comparison is enough. "te" is kept only when its
    // value is "trailers", in any letter case.
    if (name == "te") {
        return !EqualsIgnoringAsciiCase(value, "trailers");
    }
    return std::ranges::find(ConnectionSpecific, name) != ConnectionSpecific.end();
}

} // namespace

Http2Request BuildHttp2Request(const RequestStep& step) {
    const Url& url = step.Target;
    Http2Request request;
    request.Body = step.Body;
    request.Fields = {{":method", std::string(step.Method)},
                      {":scheme", ToLowerAscii(url.Scheme)},
                      {":authority", AuthorityOf(url)},
                      {":path", PathOf(url)}};
    const bool credentials = HasCredentials(url);
    if (credentials) {
        request.Fields.push_back(
            {"authorization", std::string("Basic ").append(Base64(url.User + ":" + url.Password))});
    }
    for (const std::string& entry : step.Headers) {
        const std::size_t colon = entry.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string name = ToLowerAscii(TrimControls(std::string_view(entry).substr(0, colon)));
        const std::string_view value = TrimControls(std::string_view(entry).substr(colon + 1));
        // Entries with an empty name are dropped. An Authorization entry also gives way to the one
        // built from the URL's credentials, so only one is sent.
        if (name.empty() || IsLeftOut(name, value) || (credentials && name == "authorization")) {
            continue;
        }
        request.Fields.push_back({std::move(name), std::string(value)});
    }
    if (!step.Cookies.empty()) {
        request.Fields.push_back({"cookie", std::string(step.Cookies)});
    }
    return request;
}

std::string Http2RequestHead(const Http2Request& request) {
    std::string head;
    for (const Http2Field& field : request.Fields) {
        head.append(field.Name).append(": ").append(field.Value).append("\r\n");
    }
    return head;
}
