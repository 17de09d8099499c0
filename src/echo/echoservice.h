#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// What one client may ask of the echo service.
struct EchoLimits {
    // The request line and headers, and apart from them a chunked body's extensions and
    // trailers together; past it the answer is 413.
    std::size_t MaxHeadBytes = 16 * 1024;
    // The body, as Content-Length gives it or as its chunks add up; past it the answer is 413.
    std::size_t MaxBodyBytes = 1024 * 1024;
    // Connections served at once; one more is answered 503 and closed.
    int MaxConnections = 64;
    // How long a connection may stay silent: within a request, or before its first one, it is
    // then answered 408 and closed; between requests it is closed.
    int IdleMilliseconds = 15000;
    // How long the request line and headers may take, however their bytes trickle in: from
    // the connection's opening for its first request, from the first byte of each later one.
    // Past it the answer is 408 and the connection closes.
    int HeadMilliseconds = 10000;
};

class EchoServer;

// A small HTTP/1.1 echo service on 127.0.0.1, for trying requests without a network. A
// connection serves requests in turn, in the order they arrive, until the client closes it or
// asks for "Connection: close". It serves on threads of its own; Start, Stop, Running and Port
// are called from one thread.
class EchoService {
public:
    explicit EchoService(EchoLimits limits = {});
    ~EchoService();
    EchoService(const EchoService&) = delete;
    EchoService& operator=(const EchoService&) = delete;

    // Listens on preferredPort, or on the next free one of the following ports when it is
    // taken (0 lets the system pick); returns the port. Throws Failure with a message for the
    // user when no port can be bound. A running service keeps its port.
    std::uint16_t Start(std::uint16_t preferredPort);
    // Closes every connection, delayed answers included, and waits for its threads.
    void Stop();
    bool Running() const;
    // The port it listens on; 0 when stopped.
    std::uint16_t Port() const;

private:
    EchoLimits Limits;
    std::unique_ptr<EchoServer> Server;
};
