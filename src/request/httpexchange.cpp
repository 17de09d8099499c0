#include "request/httpexchange.h"

#include "request/awssigning.h"
#include "request/cancelsignal.h"
#include "request/connectionpool.h"
#include "request/cookiejar.h"
#include "request/cutshortanswer.h"
#include "request/digestanswer.h"
#include "request/http2request.h"
#include "request/http2session.h"
#include "request/keepalive.h"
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
// settings, and over the run's connections when there is a pool; and how long each wait for
// bytes of an answer may last.
struct Route {
    const ConnectionSettings& Settings;
    std::optional<Proxy> Via;
    const CancelSignal* Cancel;
    std::chrono::milliseconds Timeout;
    ConnectionPool* Pool;
    std::optional<std::chrono::milliseconds> ReadTimeout;
    // HTTP/2 was asked for.
    bool Http2 = false;
};

// The connection a hop goes over.
struct HopLink {
    std::unique_ptr<Connection> Link;
    // The key of its origin in the pool; empty without a pool.
    std::string Origin;
    // Set for a TLS connection this hop opened: its session is kept for the origin.
    TlsConnection* Tls = nullptr;
    bool Reused = false;
    // Set, in place of Link, when the hop goes over HTTP/2.
    std::unique_ptr<Http2Session> Http2 = nullptr;
};

// What a connection may be shared by: scheme, host, port, proxy and, for HTTPS, the TLS
// settings.
std::string OriginKey(const Url& url, const Route& route) {
    const Endpoint endpoint = EndpointOf(url);
    std::string key = ToUpperAscii(url.Scheme);
    key.append("://").append(ToUpperAscii(endpoint.Host)).append(":");
    key.append(std::to_string(endpoint.Port)).append(" via ").append(route.Settings.Proxy);
    if (IsHttps(url)) {
        const ConnectionSettings& tls = route.Settings;
        key.append(tls.VerifyHostCertificate ? " verified" : " unverified");
        key.append(1, '\0').append(tls.CaCertificate);
        key.append(1, '\0').append(tls.ClientCertificate);
        key.append(1, '\0').append(tls.KeyFile());
    }
    // A connection that offered HTTP/2 serves only requests that ask for it: one that fell
    // back to HTTP/1.1 has been refused it already.
    if (route.Http2) {
        key.append(" h2");
    }
    return key;
}

HopLink Open(const Url& url, const Route& route, ExchangeHop& hop, std::string origin) {
    HopLink link{nullptr, std::move(origin)};
    hop.ReusedConnection = false;
    const Endpoint endpoint = EndpointOf(url);
    std::unique_ptr<TcpSocket> socket = TcpSocket::Connect(
        route.Via ? route.Via->Address : endpoint, route.Cancel, route.Timeout, &hop.Timings);
    // Only ReadSome waits within it: the tunnel and the handshake keep to the connect timeout.
    socket->LimitReads(route.ReadTimeout);
    hop.RemoteAddress = socket->RemoteAddress();
    if (!IsHttps(url)) {
        // Plain http through a proxy stays HTTP/1.1: the proxy, not the server, reads it.
        if (route.Http2 && !route.Via) {
            link.Http2 = std::make_unique<Http2Session>(std::move(socket), endpoint.Label(), true);
        } else {
            link.Link = std::move(socket);
        }
        return link;
    }
    if (route.Via) {
        const auto tunnel = std::chrono::steady_clock::now();
        OpenTunnel(*socket, *route.Via, endpoint, hop);
        hop.Timings.Connect += Since(tunnel);
    }
    const auto handshake = std::chrono::steady_clock::now();
    std::unique_ptr<TlsConnection> tls;
    if (route.Pool != nullptr) {
        tls = std::make_unique<TlsConnection>(
            std::move(socket), endpoint, route.Settings, route.Pool->TlsContext(route.Settings),
            route.Pool->TlsSession(link.Origin).get(), route.Http2);
    } else {
        tls = std::make_unique<TlsConnection>(std::move(socket), endpoint, route.Settings, nullptr,
                                              nullptr, route.Http2);
    }
    hop.Timings.Tls = Since(handshake);
    hop.TlsNotVerified = !route.Settings.VerifyHostCertificate;
    link.Tls = tls.get();
    if (tls->AgreedOnHttp2()) {
        link.Http2 = std::make_unique<Http2Session>(std::move(tls), endpoint.Label(), false);
    } else {
        link.Link = std::move(tls);
    }
    return link;
}

// An idle HTTP/2 connection of the run to the hop's origin that can still carry a request.
HopLink TakeHttp2(const Url& url, const Route& route, ExchangeHop& hop, const std::string& origin) {
    std::optional<ConnectionPool::Http2Idle> idle = route.Pool->TakeHttp2(origin);
    if (!idle) {
        return {};
    }
    idle->Session->Link().WatchCancel(route.Cancel);
    idle->Session->Link().LimitReads(route.ReadTimeout);
    if (!idle->Session->StillUsable()) {
        return {};
    }
    hop.RemoteAddress = std::move(idle->RemoteAddress);
    hop.ReusedConnection = true;
    hop.TlsNotVerified = IsHttps(url) && !route.Settings.VerifyHostCertificate;
    return {nullptr, origin, nullptr, true, std::move(idle->Session)};
}

// An idle connection of the run to the hop's origin, or a new one; `fresh` always opens one.
HopLink Connect(const Url& url, const Route& route, ExchangeHop& hop, bool fresh) {
    if (route.Pool == nullptr) {
        return Open(url, route, hop, {});
    }
    std::string origin = OriginKey(url, route);
    if (!fresh && route.Http2) {
        if (HopLink link = TakeHttp2(url, route, hop, origin); link.Http2) {
            return link;
        }
    }
    std::optional<ConnectionPool::Idle> idle;
    if (!fresh) {
        idle = route.Pool->Take(origin);
    }
    if (!idle) {
        return Open(url, route, hop, std::move(origin));
    }
    idle->Link->WatchCancel(route.Cancel);
    idle->Link->LimitReads(route.ReadTimeout);
    hop.RemoteAddress = std::move(idle->RemoteAddress);
    hop.ReusedConnection = true;
    hop.TlsNotVerified = IsHttps(url) && !route.Settings.VerifyHostCertificate;
    return {std::move(idle->Link), std::move(origin), nullptr, true};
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

void NoteFrames(ExchangeHop& hop, const Http2Session& session) {
    hop.FramesSent = session.FramesSent();
    hop.FramesReceived = session.FramesReceived();
}

// Sends the hop's request as a new stream of the HTTP/2 connection and reads the answer's
// head; none when the server turned the stream away without processing it.
std::optional<ResponseHead> SendOverHttp2(const RequestStep& step, ExchangeHop& hop,
                                          Http2Session& session) {
    const Http2Request request = BuildHttp2Request(step);
    hop.RequestHead = Http2RequestHead(request);
    hop.RequestBodyBytes = step.Body != nullptr ? step.Body->size() : 0;
    const auto written = std::chrono::steady_clock::now();
    session.Send(request);
    std::optional<ResponseHead> head = session.ReadHead();
    NoteFrames(hop, session);
    hop.Timings.FirstByte = Since(written);
    return head;
}

// Sends the request over a connection for the hop and reads the answer's head. A reused
// connection may have been closed by the server meanwhile: the request then goes once more
// over a new one, as long as no byte of an answer came, and for a request that is not
// idempotent only when its bytes could not be written, as the server may have acted on it.
// A server that kept silent past the read timeout has not closed anything: that ends it.
ResponseHead SendHop(const RequestStep& step, const Route& route, ExchangeHop& hop, HopLink& link,
                     std::optional<ResponseReader>& reader) {
    const Url& target = step.Target;
    // Through a tunnel the origin server gets the request as if connected directly.
    const bool toProxy = route.Via && !IsHttps(target);
    std::string bytes;
    for (bool fresh = false;; fresh = true) {
        link = Connect(target, route, hop, fresh);
        if (route.Http2) {
            hop.Protocol = link.Http2 ? "HTTP/2" : "HTTP/1.1";
        }
        if (link.Http2) {
            if (std::optional<ResponseHead> head = SendOverHttp2(step, hop, *link.Http2)) {
                reader.emplace(link.Http2->Body());
                return *head;
            }
            // A stream the server did not process may go once more, on a new connection.
            if (fresh) {
                throw Failure(link.Http2->RefusalMessage());
            }
            continue;
        }
        if (bytes.empty()) {
            bytes = BuildRequestBytes(
                step,
                toProxy ? std::optional<std::string_view>(route.Via->Authorization) : std::nullopt);
            hop.RequestHead = RequestHeadOf(bytes);
            hop.RequestBodyBytes = bytes.size() - hop.RequestHead.size() - 2;
        }
        const auto written = std::chrono::steady_clock::now();
        const bool sent = link.Link->WriteAll(bytes);
        reader.emplace(*link.Link);
        ResponseHead head;
        if (!link.Reused) {
            head = toProxy ? ReadProxiedAnswer(*reader, sent, *route.Via)
                   : sent  ? reader->ReadHead()
                           : ReadEarlyAnswer(*reader, "Error writing data to socket");
        } else if (sent) {
            try {
                head = reader->ReadHead();
            } catch (const Failure& error) {
                if (reader->HasReceived() || !IsIdempotent(step.Method) ||
                    (route.ReadTimeout &&
                     error.Message() == ReadTimedOutMessage(*route.ReadTimeout))) {
                    throw;
                }
            }
            if (!head.Received && !reader->HasReceived() && IsIdempotent(step.Method)) {
                continue;
            }
        } else {
            continue;
        }
        hop.Timings.FirstByte = Since(written);
        return head;
    }
}

// Keeps the TLS session of a connection the hop opened for the next one to the origin. With
// TLS 1.3 the server's ticket comes after the handshake: the answer has to be read first.
void KeepTlsSession(const Route& route, const HopLink& link) {
    if (route.Pool != nullptr && link.Tls != nullptr) {
        route.Pool->KeepTlsSession(link.Origin, link.Tls->ResumableSession());
    }
}

// Gives the connection back to the run's pool when it may carry another request.
void Release(const Route& route, HopLink& link, const HeaderList& sentHeaders,
             const ResponseHead& head, const ResponseReader& reader, const ExchangeHop& hop) {
    if (link.Http2) {
        if (route.Pool != nullptr && link.Http2->CanCarryAnother()) {
            route.Pool->GiveHttp2(link.Origin, {std::move(link.Http2), hop.RemoteAddress});
        }
        return;
    }
    if (route.Pool != nullptr && head.Received && head.StatusCode != 101 &&
        reader.CanReadAnother() &&
        KeepsConnection(sentHeaders, head.StatusLine, head.HeaderLines)) {
        route.Pool->Give(link.Origin, {std::move(link.Link), hop.RemoteAddress});
    }
}

// An answer whose body is left unread: over HTTP/2 its stream is cancelled, and the
// connection goes on to carry the next hop; an HTTP/1.1 connection is closed with it.
void LeaveUnread(const Route& route, HopLink& link, ExchangeHop& hop) {
    if (link.Http2) {
        link.Http2->Abandon();
        NoteFrames(hop, *link.Http2);
        if (route.Pool != nullptr && link.Http2->CanCarryAnother()) {
            route.Pool->GiveHttp2(link.Origin, {std::move(link.Http2), hop.RemoteAddress});
        }
    }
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
                       const std::string* body, bool pooled) {
    if (!SameOrigin(origin, target)) {
        headers.Remove("Authorization");
        headers.Remove("Proxy-Authorization");
        headers.Remove("Cookie");
    }
    if (body != nullptr && !headers.Contains("Content-Length")) {
        headers.SetHeader("Content-Length", std::to_string(body->size()));
    }
    // A request sent on its own closes its connection; in a run the connection stays open
    // unless the request says otherwise.
    if (!pooled) {
        headers.SetHeader("Connection", "close");
    }
    return headers;
}

} // namespace

ExchangeResponse PerformExchange(const ParsedRequest& request, const RequestOptions& options) {
    const Url origin = CheckedUrl(request.Url, UrlSource::RequestText);
    Route route{options.Connection,
                std::nullopt,
                options.Cancel,
                options.ConnectTimeout,
                options.Pool,
                options.ReadTimeout,
                options.Version == HttpVersion::Http2};
    // Without a run, the hops of one chain still share an HTTP/2 connection, a stream each.
    std::optional<ConnectionPool> chainPool;
    if (route.Http2 && route.Pool == nullptr) {
        route.Pool = &chainPool.emplace();
    }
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
    std::optional<DigestAnswer> digest;
    if (options.Digest) {
        digest.emplace(*options.Digest);
    }

    for (int redirects = 0;;) {
        HeaderList headers =
            StepHeaders(chainHeaders, origin, target, body, options.Pool != nullptr);
        // Keys, like credentials written in the text, are for the request's own server.
        if (options.Aws && SameOrigin(origin, target)) {
            SignForAws(*options.Aws, method, target, headers, body);
        }
        // A Cookie header the request writes goes as written.
        if (options.Cookies != nullptr && !headers.Contains("Cookie")) {
            cookies = options.Cookies->HeaderFor(CookieTargetOf(target),
                                                 std::chrono::system_clock::now());
        }
        ExchangeHop& hop = hops.emplace_back();
        HopLink link;
        std::optional<ResponseReader> reader;
        ResponseHead head =
            SendHop({method, target, headers, cookies, body}, route, hop, link, reader);
        hop.StatusLine = head.StatusLine;
        hop.ResponseHeaders = head.HeaderLines;
        if (options.Cookies != nullptr) {
            KeepCookies(*options.Cookies, head.HeaderLines, target);
        }
        if (head.StatusCode == 401 && digest && SameOrigin(origin, target)) {
            if (std::optional<std::string> answer =
                    digest->Answer(head.HeaderLines, method, target, body)) {
                // The challenge's body is left unread, as a redirect's is.
                KeepTlsSession(route, link);
                LeaveUnread(route, link, hop);
                chainHeaders.SetHeader("Authorization", *answer);
                continue;
            }
        }
        const std::string_view location = head.HeaderLines.Value("Location");
        if (!options.FollowRedirects || !IsRedirect(head.StatusCode) || location.empty()) {
            const auto download = std::chrono::steady_clock::now();
            ResponseBody responseBody;
            try {
                responseBody =
                    reader->ReadBody(head, method,
                                     {options.MaxDecodedBody, ExchangeResponse::KeptReceivedBody,
                                      options.OnBodyBytes, options.KeepLastBodyBytes});
            } catch (const CutShortAnswer& cut) {
                if (options.Cancel == nullptr || !options.Cancel->EndsAnswer()) {
                    throw;
                }
                // The user ended the answer: what came is the answer, its connection spent.
                hop.Timings.Download = Since(download);
                hop.Decoding = cut.Body->Decoding;
                return {head.StatusCode,
                        std::move(head.HeaderLines),
                        std::move(cut.Body->Bytes),
                        {},
                        std::move(cut.Body->Received),
                        std::move(hops),
                        cut.Body->DroppedBytes,
                        cut.Body->ReceivedBytes};
            }
            if (link.Http2) {
                responseBody.Trailers = link.Http2->Finish();
                NoteFrames(hop, *link.Http2);
            }
            hop.Timings.Download = Since(download);
            KeepTlsSession(route, link);
            Release(route, link, headers, head, *reader, hop);
            hop.Decoding = std::move(responseBody.Decoding);
            hop.ResponseTrailers = responseBody.Trailers;
            return {head.StatusCode,
                    std::move(head.HeaderLines),
                    std::move(responseBody.Bytes),
                    std::move(responseBody.Trailers),
                    std::move(responseBody.Received),
                    std::move(hops),
                    responseBody.DroppedBytes,
                    std::nullopt};
        }

        // The redirect's body is left unread, and its connection with it.
        KeepTlsSession(route, link);
        LeaveUnread(route, link, hop);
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
        if (options.Pool == nullptr) {
            chainHeaders.SetHeader("Connection", "close");
        }
        target = next;
    }
}
