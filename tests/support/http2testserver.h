#pragma once

#include "support/testcertificates.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <openssl/types.h>

struct Http2Header {
    std::string Name;
    std::string Value;
    bool operator==(const Http2Header&) const = default;
};

// What the server does with one request, once the request has come in whole.
struct Http2Answer {
    enum class Kind { Reply, Reset, GoAway, Hold };

    // HEADERS with the status and headers, DATA frames with the body, and trailers after it.
    static Http2Answer Reply(int status, std::vector<Http2Header> headers = {},
                             std::string body = {}, std::vector<Http2Header> trailers = {});
    // RST_STREAM with `code` on the request's stream.
    static Http2Answer Reset(std::uint32_t code);
    // GOAWAY with `code`, then the connection closes. Unless `processed`, its last-stream-id
    // leaves the request's stream out: the client may send it again on a new connection.
    static Http2Answer GoAway(std::uint32_t code, bool processed);
    // Never answers: the stream stays open until the client goes.
    static Http2Answer Hold();

    Kind What = Kind::Reply;
    int Status = 200;
    std::vector<Http2Header> Headers;
    std::string Body;
    std::vector<Http2Header> Trailers;
    std::uint32_t Code = 0;
    bool Processed = false;
};

// A request as the server took it in.
struct Http2ReceivedRequest {
    // Counted from 0 in the order the connections were accepted.
    std::size_t Connection = 0;
    std::int32_t Stream = 0;
    // Pseudo-headers and headers in the order received.
    std::vector<Http2Header> Headers;
    std::string Body;

    // The value of the first field named `name`; empty when there is none.
    std::string Value(std::string_view name) const;
};

// An HTTP/2 server on 127.0.0.1, on a port the system picks, driven by nghttp2's server
// session: plain (h2c, prior knowledge) or over TLS, where ALPN picks "h2". It answers each
// request with the next scripted answer (the last one again once they run out) and records
// the requests and every frame each connection brought. Connections are served one after the
// other on a thread of the server's own.
class Http2TestServer {
public:
    explicit Http2TestServer(std::vector<Http2Answer> answers);
    Http2TestServer(std::vector<Http2Answer> answers, const ServerIdentity& identity);
    ~Http2TestServer();
    Http2TestServer(const Http2TestServer&) = delete;
    Http2TestServer& operator=(const Http2TestServer&) = delete;

    std::uint16_t port() const { return Port; }
    // "http://127.0.0.1:PORT" (https with TLS) followed by `path`.
    std::string Url(std::string_view path = "/") const;

    // Blocks until `count` requests have come in whole; the first `count` of them.
    std::vector<Http2ReceivedRequest> Requests(std::size_t count);
    // Blocks until connection n (counted from 0) has ended; the frames it brought, in order:
    // "SETTINGS", "HEADERS", "DATA", "RST_STREAM", ...
    std::vector<std::string> FramesOf(std::size_t connection);
    // Stops serving and counts the connections made.
    std::size_t StopAndCountConnections();

    // For nghttp2's callbacks, on the server's thread.
    class Connection;

private:
    Http2TestServer(std::vector<Http2Answer> answers, const ServerIdentity* identity);
    void Serve();
    void Stop();
    const Http2Answer& NextAnswer();
    void Keep(Http2ReceivedRequest request);
    void KeepFrame(std::size_t connection, std::string frame);
    void EndConnection(std::size_t connection);

    std::vector<Http2Answer> Answers;
    std::size_t AnswersGiven = 0;
    std::shared_ptr<SSL_CTX> TlsContext;
    int Listener = -1;
    int StopSignal = -1;
    std::uint16_t Port = 0;

    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<Http2ReceivedRequest> Received;
    std::vector<std::vector<std::string>> Frames;
    std::vector<bool> Ended;
    std::size_t Accepted = 0;
    bool Stopped = false;
    std::thread Worker;
};
