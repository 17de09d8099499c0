#pragma once

#include "request/bodydecoding.h"
#include "request/headerlist.h"

#include <chrono>
#include <cstddef>
#include <string>

// How long each stage of one request of a chain took.
struct HopTimings {
    std::chrono::microseconds Lookup{0};
    std::chrono::microseconds Connect{0};
    std::chrono::microseconds Tls{0};
    // From the request written to the answer's head read.
    std::chrono::microseconds FirstByte{0};
    std::chrono::microseconds Download{0};
};

// One request of a chain and its answer, exactly as they went over the wire.
struct ExchangeHop {
    // Through a proxy's tunnel: the CONNECT request's lines as sent, each ended by CR LF, and
    // the proxy's status line; empty otherwise.
    std::string TunnelHead;
    std::string TunnelStatusLine;
    // The request line and the header lines as sent, each ended by CR LF; over HTTP/2 the
    // pseudo-headers and header fields of the HEADERS frame, ":method: GET" lines.
    std::string RequestHead;
    std::size_t RequestBodyBytes = 0;
    // The answer's status line and header lines as received.
    std::string StatusLine;
    HeaderList ResponseHeaders;
    // What became of the answer's content codings, and the trailer lines after a chunked body.
    BodyDecoding Decoding;
    HeaderList ResponseTrailers;
    HopTimings Timings;
    // The address connected to, "[::1]:8080" or "127.0.0.1:8080": the proxy's through a proxy.
    std::string RemoteAddress;
    // The hop went over a connection an earlier exchange of the run had opened.
    bool ReusedConnection = false;
    // HTTPS with verification turned off: nobody checked whom the request went to.
    bool TlsNotVerified = false;
    // When HTTP/2 was asked for: "HTTP/2", or "HTTP/1.1" when the server did not agree to it;
    // empty otherwise.
    std::string Protocol;
    // Over HTTP/2, the frames each way while the hop's stream was open, in order, repeats
    // counted: "SETTINGS, HEADERS, DATA x3 (48.0 KB), GOAWAY (NO_ERROR)".
    std::string FramesSent;
    std::string FramesReceived;
};
