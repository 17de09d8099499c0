#pragma once

#include "environment/connectionsettings.h"
#include "request/bytebuffer.h"
#include "request/exchangehop.h"
#include "request/headerlist.h"
#include "request/parsedrequest.h"

#include <chrono>

class CancelSignal;

// How long connecting to a server, the TLS handshake included, may take.
inline constexpr std::chrono::milliseconds DefaultConnectTimeout{3000};

struct ExchangeResponse {
    // 0 when the server closed the connection without answering.
    int StatusCode = 0;
    // The final response's header lines, exactly as received and in order.
    HeaderList HeaderLines;
    ByteBuffer Body;
    // Every request of the chain, redirects included, as it went over the wire.
    std::vector<ExchangeHop> Hops;
};

// Sends the request over HTTP/1.1 or HTTPS, one connection per request, and follows up to 16
// redirects, each of them connecting as `settings` say. Throws Failure with the message the
// user reads; `cancel` (may be null) makes any wait end at once with the signal's message.
ExchangeResponse PerformExchange(const ParsedRequest& request, const CancelSignal* cancel,
                                 std::chrono::milliseconds connectTimeout = DefaultConnectTimeout,
                                 const ConnectionSettings& settings = {});
