#pragma once

#include "environment/connectionsettings.h"
#include "request/signinoptions.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CancelSignal;
class ConnectionPool;
class CookieJar;
struct VariableContext;

// How long connecting to a server, the TLS handshake included, may take.
inline constexpr std::chrono::milliseconds DefaultConnectTimeout{3000};
// How large a body decoded from a content coding may grow: a few kilobytes of gzip can hold
// gigabytes.
inline constexpr std::size_t DefaultMaxDecodedBody = std::size_t{512} << 20;

// Which HTTP a request goes out in.
enum class HttpVersion {
    Http1,
    // HTTP/2: over TLS as ALPN agrees it, HTTP/1.1 when the server does not offer h2; over
    // plain http with prior knowledge (h2c).
    Http2
};

// How a request is sent, besides its text. The defaults send it as written, uncancellable,
// connecting directly with strict verification. What the pointers name is the caller's and
// must outlive the call. Every member has an initializer, so that a caller names only the
// options it sets ({.Cancel = &cancel}).
struct RequestOptions {
    // Ends a running exchange at once with "Error: " and the signal's message; null for none.
    const CancelSignal* Cancel = nullptr;
    std::chrono::milliseconds ConnectTimeout = DefaultConnectTimeout;
    // How long each wait for bytes of an answer may last once the request has been written
    // (status line, headers, body, chunk framing, trailers, on every hop); past it the request
    // fails with "Read timed out after N s". A server that takes the request and then stalls
    // would otherwise hold it for good. None waits as long as it takes; connecting keeps to
    // ConnectTimeout either way.
    std::optional<std::chrono::milliseconds> ReadTimeout = std::nullopt;
    // Whether a redirect (301, 302, 303, 307, 308 with a Location) is followed; when false
    // the first answer is the result, a redirect included, to see where it points.
    bool FollowRedirects = true;
    // Fills in the text's {{variables}}; null leaves every placeholder as written.
    const VariableContext* Variables = nullptr;
    // Sent as the body byte for byte, in place of the text's body; null sends the text's body.
    const std::string* ExactBody = nullptr;
    // The TLS settings and proxy every hop of the request connects with.
    ConnectionSettings Connection = {};
    // Past this many bytes, an answer's body decoded from its content coding fails the request.
    std::size_t MaxDecodedBody = DefaultMaxDecodedBody;
    // The run's cookies: each hop sends those that go where it goes, unless the request
    // writes its own Cookie header, and keeps those its answer sets. Null sends none of a jar.
    CookieJar* Cookies = nullptr;
    // The run's connections: each hop takes an idle one to its origin, and one that may carry
    // another request goes back. Null opens a connection for each hop and closes it after the
    // answer ("Connection: close").
    ConnectionPool* Pool = nullptr;
    // Sign-in the exchange does for the request's own origin, never for another one a
    // redirect leads to: the answer to a Digest challenge, or AWS signatures.
    std::optional<DigestCredentials> Digest = std::nullopt;
    std::optional<AwsSigning> Aws = std::nullopt;
    // The HTTP the request asks for.
    HttpVersion Version = HttpVersion::Http1;
    // Given the final answer's body bytes as they arrive, decoded from its content codings,
    // on the thread that sends; null for none. What it is given is also the body of the
    // outcome, as far as it is kept.
    std::function<void(std::string_view bytes)> OnBodyBytes = nullptr;
    // Keeps only about the last this many bytes of the final answer's body, for an answer that
    // may never end: its front is dropped, where an event of text/event-stream or a line of
    // application/x-ndjson ends when one is near, and the outcome says how much. None keeps
    // the whole body.
    std::optional<std::size_t> KeepLastBodyBytes = std::nullopt;
};
