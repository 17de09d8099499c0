#pragma once

#include "request/connection.h"
#include "request/exchangehop.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class CancelSignal;

// How a connection's failed read is reported.
inline constexpr char ReadErrorMessage[] = "Error reading data from socket";
// How a read that waited past `timeout` is reported: "Read timed out after 0.25 s", the
// seconds without trailing zeros.
std::string ReadTimedOutMessage(std::chrono::milliseconds timeout);

// Where a connection goes: the host as written in the URL and the port in effect.
struct Endpoint {
    std::string Host;
    std::uint16_t Port = 0;
    // "host:port", as the failure messages name it.
    std::string Label() const;
    // The host for the resolver and for the TLS checks: without the brackets of an IPv6 literal.
    std::string BareHost() const;
};

// A plain TCP connection over IPv6 or IPv4. Non-blocking underneath: every wait also watches
// the cancel signal.
class TcpSocket : public Connection {
public:
    // Resolves the host and connects within `timeout` to whichever of its addresses answers
    // first, racing them IPv6 first (see RaceConnections); `timings` (may be null) gets how
    // long the lookup and the connect took.
    static std::unique_ptr<TcpSocket> Connect(const Endpoint& endpoint, const CancelSignal* cancel,
                                              std::chrono::milliseconds timeout,
                                              HopTimings* timings = nullptr);
    ~TcpSocket() override;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    std::size_t ReadSome(char* buffer, std::size_t size) override;
    bool WriteAll(std::string_view bytes) override;

    // As ReadSome, but none once `deadline` has passed, for what still belongs to connecting;
    // a reset ends the data like a close.
    std::optional<std::size_t> ReadSome(char* buffer, std::size_t size,
                                        std::chrono::steady_clock::time_point deadline);

    int Descriptor() const override { return Socket; }
    void WatchCancel(const CancelSignal* cancel) override { Cancel = cancel; }
    void LimitReads(std::optional<std::chrono::milliseconds> timeout) override {
        ReadTimeout = timeout;
    }
    // Blocks until the socket is ready for `events`; throws when the exchange is cancelled.
    void WaitFor(short events) const;
    // The same, but false once `deadline` has passed.
    bool WaitFor(short events, std::chrono::steady_clock::time_point deadline) const;
    // As WaitFor, for a wait on the way to bytes of an answer: throws Failure
    // (ReadTimedOutMessage) too when it lasts past the read limit.
    void WaitToRead(short events) const;
    // When the connect timeout runs out, for what still belongs to connecting (TLS).
    std::chrono::steady_clock::time_point ConnectDeadline() const { return Deadline; }
    // The address connected to: "127.0.0.1:8080", "[::1]:8080".
    const std::string& RemoteAddress() const { return Remote; }

private:
    TcpSocket(int socket, const CancelSignal* cancel,
              std::chrono::steady_clock::time_point deadline, std::string remote)
        : Socket(socket), Cancel(cancel), Deadline(deadline), Remote(std::move(remote)) {}

    int Socket;
    const CancelSignal* Cancel;
    std::chrono::steady_clock::time_point Deadline;
    std::string Remote;
    std::optional<std::chrono::milliseconds> ReadTimeout;
};
