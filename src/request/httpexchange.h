#pragma once

#include "request/bytebuffer.h"
#include "request/exchangehop.h"
#include "request/headerlist.h"
#include "request/parsedrequest.h"
#include "request/requestoptions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct ExchangeResponse {
    // 0 when the server closed the connection without answering.
    int StatusCode = 0;
    // The final response's header lines, exactly as received and in order.
    HeaderList HeaderLines;
    // Decoded when it came in content codings that are decoded (the last hop says which).
    ByteBuffer Body;
    // The trailer lines after a chunked body, exactly as received.
    HeaderList Trailers;
    // For a decoded body: the bytes as received, when there were no more than KeptReceivedBody.
    std::optional<std::string> ReceivedBody;
    // Every request of the chain, redirects included, as it went over the wire.
    std::vector<ExchangeHop> Hops;
    // How many bytes of the body's front options.KeepLastBodyBytes dropped.
    std::size_t DroppedBodyBytes = 0;
    // Set when options.Cancel ended the answer while its body was arriving: how many bytes
    // had come by then. The body is what had come.
    std::optional<std::size_t> EndedAfterBytes;

    static constexpr std::size_t KeptReceivedBody = std::size_t{64} << 20;
};

// Sends the request over HTTP/1.1 or HTTPS, one connection per request, and follows up to 16
// redirects, each of them connecting as options.Connection says within options.ConnectTimeout;
// with options.FollowRedirects false, the first answer is the result, a redirect too, its body
// read like any other. Each wait for bytes of an answer lasts at most options.ReadTimeout.
// The answer's body is decoded from its content codings up to options.MaxDecodedBody bytes.
// Throws Failure with the message the user reads; options.Cancel makes any wait end at once
// with the signal's message, unless it ends the answer while the body arrives: then the answer
// is what had come (EndedAfterBytes). The request goes as given: options.Variables and
// options.ExactBody are for its text, and ExchangeRequestParts applies them before this.
ExchangeResponse PerformExchange(const ParsedRequest& request, const RequestOptions& options);
