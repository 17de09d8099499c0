#pragma once

#include "echo/echoservice.h"
#include "request/requestworker.h"

#include <arpa/inet.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// `text` with every "{host}" replaced by 127.0.0.1:port.
inline std::string WithEchoHost(std::string text, std::uint16_t port) {
    const std::string host = "127.0.0.1:" + std::to_string(port);
    for (std::size_t at; (at = text.find("{host}")) != std::string::npos;) {
        text.replace(at, 6, host);
    }
    return text;
}

// What the request engine made of one answer.
struct EngineReply {
    std::string Error;
    // "HTTP 200" and the other lines of the result head.
    std::string Head;
    // The body exactly as received.
    std::string Body;
};

inline EngineReply SendWithEngine(const std::string& requestText, std::uint16_t port) {
    const RequestOutcomeParts outcome = ExecuteRequestParts(WithEchoHost(requestText, port));
    return {outcome.ErrorText, outcome.ResultHead, std::string(outcome.ResultBody.View())};
}

// A plain TCP client for what the engine would never send. Every read gives up after a
// generous upper bound, so a broken service fails the test instead of hanging it.
class RawClient {
public:
    explicit RawClient(std::uint16_t port) : Socket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval bound{30, 0};
        setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        Connected = connect(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        EXPECT_TRUE(Connected);
    }
    ~RawClient() { close(Socket); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = send(Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    // The next `count` bytes, or fewer when the connection ends first.
    std::string Read(std::size_t count) {
        std::string received(count, '\0');
        const ssize_t got = recv(Socket, received.data(), count, MSG_WAITALL);
        received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return received;
    }

    // Everything the service sends until it closes the connection.
    std::string ReadToEnd() {
        std::string received;
        char block[4096];
        ssize_t got = 0;
        while ((got = recv(Socket, block, sizeof block, 0)) > 0) {
            received.append(block, static_cast<std::size_t>(got));
        }
        return received;
    }

private:
    int Socket;
    bool Connected = false;
};
