#pragma once

#include "support/testcertificates.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <openssl/types.h>

// What the keep-alive server does with one request.
struct KeepAliveAnswer {
    KeepAliveAnswer(std::string bytes) : Bytes(std::move(bytes)) {}
    KeepAliveAnswer(const char* bytes) : Bytes(bytes) {}
    // Writes `bytes` (none: not a word) and closes the connection, whatever they say.
    static KeepAliveAnswer ThenClose(std::string bytes);

    std::string Bytes;
    bool Close = false;
};

// One request as the server read it.
struct ServedRequest {
    std::string Bytes;
    // The connection it came on, counted from 0 in the order they were accepted.
    std::size_t Connection = 0;
};

// An HTTP or HTTPS server on 127.0.0.1 that serves request after request on each connection
// for as long as the client keeps it open, each connection on a thread of its own. Request n,
// counted over all connections, gets answers[n]; once they run out, the last one again. A
// request is recorded before its answer goes out, and a connection before its first request
// is read, so that what a client has been answered is there to check.
class KeepAliveServer {
public:
    explicit KeepAliveServer(std::vector<KeepAliveAnswer> answers);
    // The same over TLS, presenting `identity`, with session tickets for resumption.
    KeepAliveServer(std::vector<KeepAliveAnswer> answers, const ServerIdentity& identity);
    ~KeepAliveServer();
    KeepAliveServer(const KeepAliveServer&) = delete;
    KeepAliveServer& operator=(const KeepAliveServer&) = delete;

    std::uint16_t port() const { return Port; }
    // "http://127.0.0.1:PORT" (https for TLS) followed by `path`.
    std::string Url(std::string_view path = "/") const;

    std::size_t Connections();
    std::vector<ServedRequest> Requests();
    // Whether connection n's TLS handshake resumed an earlier session.
    bool SessionResumed(std::size_t connection);

private:
    KeepAliveServer(std::vector<KeepAliveAnswer> answers, const ServerIdentity* identity);
    void Serve();
    void ServeConnection(int socket, std::size_t index);
    // The next request's answer, with the request recorded.
    KeepAliveAnswer Answer(std::string request, std::size_t connection);

    std::vector<KeepAliveAnswer> Answers;
    std::shared_ptr<SSL_CTX> TlsContext;
    int Listener = -1;
    std::uint16_t Port = 0;

    std::mutex Lock;
    bool Stopping = false;
    std::vector<int> Open;
    std::vector<bool> Resumed;
    std::vector<ServedRequest> Served;
    std::vector<std::thread> Threads;
    std::thread Acceptor;
};
