#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// What one client may ask of the echo service.
struct EchoLimits {
    // The request line and headers; past it the answer is 413.
    std::size_t MaxHeadBytes = 16 * 1024;
    // The body; past it the answer is 413.
    std::size_t MaxBodyBytes = 1024 * 1024;
    // Connections served at once; one more is answered 503 and closed.
    int MaxConnections = 64;
    // How long a connection may stay silent before it is answered 408 and closed.
    int IdleMilliseconds = 15000;
};

class EchoServer;

// A small HTTP/1.1 echo service on 127.0.0.1, for trying requests without a network. It
// serves on threads of its own; Start, Stop, Running and Port are called from one thread.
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
