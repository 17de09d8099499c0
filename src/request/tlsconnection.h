#pragma once

#include "environment/connectionsettings.h"
#include "request/connection.h"
#include "request/tcpsocket.h"

#include <chrono>
#include <memory>
#include <openssl/ssl.h>
#include <optional>

// A client context set up as `settings` ask (see ApplyConnectionSettings): reading the trust
// store is the costly part, so a run of requests makes one and shares it.
std::shared_ptr<SSL_CTX> MakeTlsContext(const ConnectionSettings& settings);

// TLS over a connected socket: SNI with the host name, the server's chain verified against the
// system's trusted authorities (OpenSSL's default paths, so SSL_CERT_FILE applies) and those
// the settings add, and its certificate matched to the host; unless the settings turn
// verification off. A client certificate from the settings goes to a server that asks.
class TlsConnection : public Connection {
public:
    // Performs the handshake with `endpoint`, which is part of connecting and ends within the
    // socket's connect timeout; a failed one, certificate check included, fails like a refused
    // connection, its reason in plain words kept in the Failure. The socket may lead through
    // a proxy's tunnel. Without `context` the connection makes its own for the settings;
    // `resume` (may be null) is a session of an earlier connection to the same origin. With
    // `offerHttp2` the handshake offers ALPN "h2" and "http/1.1"; without it, no ALPN at all.
    TlsConnection(std::unique_ptr<TcpSocket> socket, const Endpoint& endpoint,
                  const ConnectionSettings& settings, std::shared_ptr<SSL_CTX> context = nullptr,
                  SSL_SESSION* resume = nullptr, bool offerHttp2 = false);

    // The server's end of the connection is the end of the data, with a close_notify or
    // without one: many servers end a body that way.
    std::size_t ReadSome(char* buffer, std::size_t size) override;
    bool WriteAll(std::string_view bytes) override;
    int Descriptor() const override { return State.Descriptor; }
    void WatchCancel(const CancelSignal* cancel) override { Socket->WatchCancel(cancel); }
    void LimitReads(std::optional<std::chrono::milliseconds> timeout) override {
        Socket->LimitReads(timeout);
    }

    // The session to resume a later connection with; null when the server gave none.
    std::shared_ptr<SSL_SESSION> ResumableSession() const;
    // Whether the handshake resumed the session it was given.
    bool Resumed() const;
    // Whether the server chose HTTP/2 ("h2") from what the handshake offered.
    bool AgreedOnHttp2() const;

    // What our socket BIO knows about the connection beyond what OpenSSL asks of it.
    struct SocketState {
        int Descriptor = -1;
        // recv() saw the server's end: OpenSSL asks for this (BIO_CTRL_EOF) before it takes an
        // end without close_notify as the end of the data.
        bool Ended = false;
        // send() found the server gone.
        bool PeerGone = false;
    };

private:
    enum class Wait { Done, NotAsked, TimedOut };
    // Waits as OpenSSL asks after a call that returned `result`; NotAsked for any other outcome.
    Wait WaitIfAsked(int result, std::chrono::steady_clock::time_point deadline =
                                     std::chrono::steady_clock::time_point::max());

    struct FreeSession {
        void operator()(SSL* session) const;
    };

    // "host:port", for the failure messages.
    std::string Label;
    std::unique_ptr<TcpSocket> Socket;
    SocketState State;
    std::shared_ptr<SSL_CTX> Context;
    std::unique_ptr<SSL, FreeSession> Session;
};
