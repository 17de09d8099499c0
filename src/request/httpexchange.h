#pragma once

#include "request/bytebuffer.h"
#include "request/exchangehop.h"
#include "request/headerlist.h"
#include "request/parsedrequest.h"
#include "request/requestoptions.h"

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
// redirects, each of them connecting as options.Connection says within options.ConnectTimeout.
// Throws Failure with the message the user reads; options.Cancel makes any wait end at once
// with the signal's message. The request goes as given: options.Variables and
// options.ExactBody are for its text, and ExchangeRequestParts applies them before this.
ExchangeResponse PerformExchange(const ParsedRequest& request, const RequestOptions& options);
