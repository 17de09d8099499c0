#pragma once

#include "request/connection.h"
#include "request/tcpsocket.h"

#include <memory>
#include <openssl/types.h>

// TLS over a connected socket: SNI with the host name, the server's chain verified against the
// system's trusted authorities (OpenSSL's default paths, so SSL_CERT_FILE applies) and its
// certificate matched to the host.
class TlsConnection : public Connection {
public:
    // Performs the handshake; a failed one, certificate check included, fails like a refused
    // connection.
    TlsConnection(std::unique_ptr<TcpSocket> socket, const Endpoint& endpoint);

    std::size_t ReadSome(char* buffer, std::size_t size) override;
    void WriteAll(std::string_view bytes) override;

private:
    // Waits as OpenSSL asks after a call that returned `result`; false for any other outcome.
    bool WaitIfAsked(int result);

    struct FreeContext {
        void operator()(SSL_CTX* context) const;
    };
    struct FreeSession {
        void operator()(SSL* session) const;
    };

    std::unique_ptr<TcpSocket> Socket;
    std::unique_ptr<SSL_CTX, FreeContext> Context;
    std::unique_ptr<SSL, FreeSession> Session;
};
