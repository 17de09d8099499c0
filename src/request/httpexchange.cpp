#include "request/httpexchange.h"

#include "request/cookiejar.h"
#include "request/proxy.h"
#include "request/requestbytes.h"
#include "request/responsereader.h"
#include "request/systemerror.h"
#include "request/tcpsocket.h"
#include "request/tlsconnection.h"
#include "request/url.h"
#include "text/asciitext.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>

namespace {

constexpr int MaxRedirects = 16;

bool IsHttps(const Url& url) {
    return EqualsIgnoringAsciiCase(url.Scheme, "https");
}

enum class UrlSource { RequestText, Server };

// The URL split and checked before anything goes on the wire. One that a server sent is shown
// with its control bytes escaped.
Url CheckedUrl(const std::string& text, UrlSource source) {
    Url url = SplitUrl(text);
    if (!EqualsIgnoringAsciiCase(url.Scheme, "http") && !IsHttps(url)) {
        throw Failure("Invalid protocol : \"" + url.Scheme + "\"");
    }
    if (HasBlankOrControl(text)) {
        const std::string shown = MaskUrlPassword(text);
        throw Failure("URL must not contain blanks or control characters: \"" +
                      (source == UrlSource::Server ? EscapeControlBytes(shown) : shown) + "\"");
    }
    if (url.Host.empty()) {
        throw Failure("URL has no host name: \"" + MaskUrlPassword(text) + "\"");
    }
    if (const std::string_view fault = BracketedHostFault(url.Host); !fault.empty()) {
        std::string message = "URL has ";
        message.append(fault).append(": \"").append(MaskUrlPassword(text)).append("\"");
        throw Failure(message);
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
        throw Failure("Connect to " + url.Host + ":" + url.Port + " failed.");
    }
    return {url.Host, static_cast<std::uint16_t>(port)};
}

// Connecting, the TLS handshake included, ends within `timeout`.
std::chrono::microseconds Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// How every request of a chain connects: directly or through the proxy, with the same TLS
// settings.
struct Route {
    const ConnectionSettings& Settings;
    std::optional<Proxy> Via;
    const CancelSignal* Cancel;
    std::chrono::milliseconds Timeout;
};

std::unique_ptr<Connection> Open(const Url& url, const Route& route, ExchangeHop& hop) {
    const Endpoint endpoint = EndpointOf(url);
    std::unique_ptr<TcpSocket> socket = TcpSocket::Connect(
        route.Via ? route.Via->Address : endpoint, route.Cancel, route.Timeout, &hop.Timings);
    hop.RemoteAddress = socket->RemoteAddress();
    if (!IsHttps(url)) {
        return socket;
    }
    if (route.Via) {
        const auto tunnel = std::chrono::steady_clock::now();
        OpenTunnel(*socket, *route.Via, endpoint, hop);
        hop.Timings.Connect += Since(tunnel);
    }
    const auto handshake = std::chrono::steady_clock::now();
    auto tls = std::make_unique<TlsConnection>(std::move(socket), endpoint, route.Settings);
    hop.Timings.Tls = Since(handshake);
    hop.TlsNotVerified = !route.Settings.VerifyHostCertificate;
    return tls;
}

// The head of the request bytes: everything up to and with the empty line.
std::string RequestHeadOf(const std::string& bytes) {
    const std::size_t end = bytes.find("\r\n\r\n");
    return end == std::string::npos ? bytes : bytes.substr(0, end + 2);
}

// A server may answer before it has taken the whole request (a 413 for a body too large) and
// close the connection, which fails the upload. Its answer is what the user needs to see,
// once its status line has arrived; without one the failed upload is the error.
ResponseHead ReadEarlyAnswer(ResponseReader& reader, const std::string& withoutAnswer) {
    try {
        ResponseHead head = reader.ReadHead();
        if (reader.HasStatusLine()) {
            return head;
        }
    } catch (const Failure&) {
        if (reader.HasStatusLine()) {
            throw;
        }
    }
    throw Failure(withoutAnswer);
}

// A plain request's answer through a proxy: the proxy answers for the server, so a connection
// that ends or is reset without a status line is the proxy's doing.
ResponseHead ReadProxiedAnswer(ResponseReader& reader, bool sent, const Proxy& proxy) {
    ResponseHead head;
    try {
        head = sent ? reader.ReadHead() : ReadEarlyAnswer(reader, ProxyClosedMessage(proxy));
    } catch (const Failure& error) {
        if (reader.HasStatusLine() || error.Message() != ReadErrorMessage) {
            throw;
        }
        throw Failure(ProxyClosedMessage(proxy));
    }
    if (!head.Received) {
        throw Failure(ProxyClosedMessage(proxy));
    }
    return head;
}

// CR, LF or NUL in a cookie would let the server write lines of its own into the next request.
bool CanCarryCookie(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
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
std::string CookiesSetBy(const HeaderList& headerLines) {
    std::string cookies;
    for (const std::string_view value : headerLines.Values("Set-Cookie")) {
        if (!CanCarryCookie(value)) {
            continue;
        }
        const std::string_view cookie = TrimControls(value.substr(0, value.find(';')));
        if (!cookie.empty()) {
            cookies.append(cookies.empty() ? "" : "; ").append(cookie);
        }
    }
    return cookies;
}

// Where a hop goes, as the cookie jar tells which cookies go there.
CookieTarget CookieTargetOf(const Url& url) {
    return {IsHttps(url), url.Host, url.Path.empty() ? std::string("/") : url.Path};
}

void KeepCookies(CookieJar& jar, const HeaderList& headerLines, const Url& url) {
    for (const std::string_view value : headerLines.Values("Set-Cookie")) {
        if (CanCarryCookie(value)) {
            jar.Take(value, CookieTargetOf(url), std::chrono::system_clock::now());
        }
    }
}

// The header entries of one request of the chain. Credentials written in the request text
// belong to the first request's server and are not handed to another one.
HeaderList StepHeaders(HeaderList headers, const Url& origin, const Url& target,
                       const std::string* body) {
    if (!SameOrigin(origin, target)) {
        headers.Remove("Authorization");
        headers.Remove("Proxy-Authorization");
        headers.Remove("Cookie");
    }
    if (body != nullptr && !headers.Contains("Content-Length")) {
        headers.SetHeader("Content-Length", std::to_string(body->size()));
    }
    headers.SetHeader("Connection", "close");
    return headers;
}

} // namespace

ExchangeResponse PerformExchange(const ParsedRequest& request, const RequestOptions& options) {
    const Url origin = CheckedUrl(request.Url, UrlSource::RequestText);
    Route route{options.Connection, std::nullopt, options.Cancel, options.ConnectTimeout};
    if (!options.Connection.Proxy.empty()) {
        route.Via = ParseProxy(options.Connection.Proxy);
    }
    std::string method = request.Method;
    std::string urlText = request.Url;
    Url target = origin;
    HeaderList chainHeaders = request.Headers;
    const std::string* body = request.HasBody ? &request.Body : nullptr;
    std::string cookies;
    std::vector<ExchangeHop> hops;

    for (int redirects = 0;;) {
        const HeaderList headers = StepHeaders(chainHeaders, origin, target, body);
        // A Cookie header the request writes goes as written.
        if (options.Cookies != nullptr && !headers.Contains("Cookie")) {
            cookies = options.Cookies->HeaderFor(CookieTargetOf(target),
                                                 std::chrono::system_clock::now());
        }
        ExchangeHop& hop = hops.emplace_back();
        const std::unique_ptr<Connection> connection = Open(target, route, hop);
        // Through a tunnel the origin server gets the request as if connected directly.
        const bool toProxy = route.Via && !IsHttps(target);
        const std::string bytes = BuildRequestBytes(
            {method, target, headers, cookies, body},
            toProxy ? std::optional<std::string_view>(route.Via->Authorization) : std::nullopt);
        hop.RequestHead = RequestHeadOf(bytes);
        hop.RequestBodyBytes = bytes.size() - hop.RequestHead.size() - 2;
        const auto written = std::chrono::steady_clock::now();
        const bool sent = connection->WriteAll(bytes);

        ResponseReader reader(*connection);
        ResponseHead head = toProxy ? ReadProxiedAnswer(reader, sent, *route.Via)
                            : sent  ? reader.ReadHead()
                                    : ReadEarlyAnswer(reader, "Error writing data to socket");
        hop.Timings.FirstByte = Since(written);
        hop.StatusLine = head.StatusLine;
        hop.ResponseHeaders = head.HeaderLines;
        if (options.Cookies != nullptr) {
            KeepCookies(*options.Cookies, head.HeaderLines, target);
        }
        const std::string_view location = head.HeaderLines.Value("Location");
        if (!IsRedirect(head.StatusCode) || location.empty()) {
            const auto download = std::chrono::steady_clock::now();
            ResponseBody responseBody = reader.ReadBody(
                head, method, {options.MaxDecodedBody, ExchangeResponse::KeptReceivedBody});
            hop.Timings.Download = Since(download);
            hop.Decoding = std::move(responseBody.Decoding);
            hop.ResponseTrailers = responseBody.Trailers;
            return {head.StatusCode,
                    std::move(head.HeaderLines),
                    std::move(responseBody.Bytes),
                    std::move(responseBody.Trailers),
                    std::move(responseBody.Received),
                    std::move(hops)};
        }

        if (++redirects > MaxRedirects) {
            throw Failure("Maximum allowed redirects reached : " + std::to_string(redirects));
        }
        urlText = ResolveReference(urlText, location);
        const Url next = CheckedUrl(urlText, UrlSource::Server);
        cookies = SameHost(target, next) ? CookiesSetBy(head.HeaderLines) : std::string();
        if (head.StatusCode == 303) {
            // The body belonged to the method that was redirected away from.
            method = "GET";
            body = nullptr;
            chainHeaders.Remove("Content-Length");
        }
        // Connection keeps the place the first request gave it.
        chainHeaders.SetHeader("Connection", "close");
        target = next;
    }
}
