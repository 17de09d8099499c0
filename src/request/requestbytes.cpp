#include "request/requestbytes.h"

#include "request/base64.h"
#include "request/url.h"

namespace {

// The path and query; to a proxy, the whole URL without credentials and fragment.
std::string RequestTarget(const Url& url, bool toProxy) {
    std::string target =
        toProxy ? "http://" + url.Host + (url.Port.empty() ? "" : ":" + url.Port) : std::string();
    target.append(url.Path.starts_with('/') ? "" : "/");
    target.append(url.Path);
    if (url.HasQuery) {
        target.append("?").append(url.Query);
    }
    return target;
}

} // namespace

bool HasCredentials(const Url& url) {
    return url.HasUserInfo && (!url.User.empty() || url.HasPassword);
}

std::string BuildRequestBytes(const RequestStep& step,
                              std::optional<std::string_view> proxyAuthorization) {
    const Url& url = step.Target;
    std::string bytes;
    bytes.append(step.Method)
        .append(" ")
        .append(RequestTarget(url, proxyAuthorization.has_value()))
        .append(" HTTP/1.1\r\n");
    const bool credentials = HasCredentials(url);
    if (credentials) {
        bytes.append("Authorization: Basic ")
            .append(Base64(url.User + ":" + url.Password))
            .append("\r\n");
    }
    bytes.append("Host: ").append(url.Host);
    if (!url.Port.empty()) {
        bytes.append(":").append(url.Port);
    }
    bytes.append("\r\n");
    if (proxyAuthorization && !proxyAuthorization->empty() &&
        !step.Headers.Contains("Proxy-Authorization")) {
        bytes.append("Proxy-Authorization: ").append(*proxyAuthorization).append("\r\n");
    }
    for (const std::string& entry : step.Headers) {
        if (!(credentials && IsHeaderNamed(entry, "Authorization"))) {
            bytes.append(entry).append("\r\n");
        }
    }
    if (!step.Cookies.empty()) {
        bytes.append("Cookie: ").append(step.Cookies).append("\r\n");
    }
    bytes.append("\r\n");
    if (step.Body != nullptr) {
        bytes.append(*step.Body);
    }
    return bytes;
}
