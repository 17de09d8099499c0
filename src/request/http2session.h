#pragma once

#include "request/connection.h"
#include "request/headerlist.h"
#include "request/http2request.h"
#include "request/http2stream.h"
#include "request/responsereader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct nghttp2_session;

// An HTTP/2 client connection driven by nghttp2 over our own socket or TLS connection. It
// carries one stream at a time: a run's requests go one after another, each on a new stream
// of the same connection. Every wait is the connection's, so its read limit and its cancel
// signal hold for HTTP/2 as they do for HTTP/1.1.
class Http2Session {
public:
    // Speaks HTTP/2 over `link`: after ALPN agreed on it, or with prior knowledge on a plain
    // connection (h2c), where a server that answers in HTTP/1.x is told apart. `label` is
    // "host:port", for the messages.
    Http2Session(std::unique_ptr<Connection> link, std::string label, bool priorKnowledge);
    ~Http2Session();
    Http2Session(const Http2Session&) = delete;
    Http2Session& operator=(const Http2Session&) = delete;

    // Opens a new stream for the request and writes its HEADERS and DATA frames, as far as
    // the server's flow control lets them go before its answer is read.
    void Send(const Http2Request& request);
    // The final answer's head on the stream, its status line "HTTP/2 200", the header lines
    // "name: value" in the order received; none when the server turned the stream away
    // without processing it (a GOAWAY that leaves it out, or REFUSED_STREAM), so that it may
    // go once more on a new connection. Throws Failure for a reset stream, a GOAWAY that ends
    // it, a connection that ends or does not speak HTTP/2.
    std::optional<ResponseHead> ReadHead();
    // The next body bytes of the stream, at most `size`; 0 at the end of the stream.
    std::size_t ReadBody(char* buffer, std::size_t size);
    // Reads the stream to its end, past the bytes of a Content-Length; its trailer lines.
    HeaderList Finish();
    // Tells the server that the rest of the stream's answer is not wanted (a redirect's body).
    void Abandon();
    // Why ReadHead gave none, for when the stream was refused on a new connection too.
    std::string RefusalMessage() const;

    // Whether a new stream may go over the connection: it is open, and no GOAWAY came.
    bool CanCarryAnother() const;
    // For a connection that waited in a run's pool: takes in what the server sent meanwhile
    // (SETTINGS, PING, GOAWAY) and tells whether it can still carry a request.
    bool StillUsable();

    // The stream's answer body as a connection, for ResponseReader to take it in as it takes
    // an HTTP/1.1 body.
    Connection& Body() { return Stream; }
    Connection& Link() { return *Transport; }

    // The frames each way since the stream was opened: "SETTINGS, HEADERS, DATA x3 (48.0 KB)".
    std::string FramesSent() const;
    std::string FramesReceived() const;

    // For nghttp2's callbacks.
    void OnHeader(std::int32_t stream, std::string_view name, std::string_view value);
    void OnFrame(std::int32_t stream, std::uint8_t type, std::uint8_t flags, std::size_t length,
                 std::uint32_t code, std::int32_t lastStream, bool sent);
    void OnData(std::int32_t stream, std::string_view bytes);
    void OnStreamClose(std::int32_t stream, std::uint32_t code);
    // The next request body bytes for a DATA frame; sets `last` at the end of the body.
    std::size_t ReadRequestBody(std::uint8_t* buffer, std::size_t size, bool& last);

private:
    struct Frame {
        std::string Name;
        std::size_t DataBytes = 0;
    };
    // Writes every frame nghttp2 has ready.
    void Flush();
    // Reads once from the connection and hands the bytes to nghttp2.
    void Receive();
    // Throws the failure for a stream that was closed or a connection that ended before the
    // stream's end.
    void ThrowIfStopped(bool answered) const;
    bool Refused() const;
    static std::string Summary(const std::vector<Frame>& frames);

    std::unique_ptr<Connection> Transport;
    std::string Label;
    bool PriorKnowledge;
    nghttp2_session* Session = nullptr;
    Http2Stream Stream{*this};
    std::vector<char> ReadBuffer;

    // The current stream and what came for it.
    std::int32_t Current = -1;
    const std::string* RequestBody = nullptr;
    std::size_t RequestBodySent = 0;
    int Status = 0;
    HeaderList Headers;
    HeaderList Trailers;
    bool HeadDone = false;
    bool StreamEnded = false;
    bool StreamClosed = false;
    std::uint32_t CloseCode = 0;
    std::string Pending;
    std::size_t PendingStart = 0;
    std::vector<Frame> Sent;
    std::vector<Frame> Received;

    // The connection's state.
    bool AnyReceived = false;
    bool Ended = false;
    bool PeerGone = false;
    bool GoawayReceived = false;
    std::int32_t GoawayLastStream = 0;
    std::uint32_t GoawayCode = 0;
};
