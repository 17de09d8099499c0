#pragma once

#include "echo/echoservice.h"
#include "request/requestworker.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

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
        while (Received.size() < count && Fill()) {
        }
        std::string bytes = Received.substr(0, count);
        Received.erase(0, bytes.size());
        return bytes;
    }

    // The next answer: its head and as many bytes as its Content-Length gives, none without
    // one (so not for an answer to HEAD, nor a chunked one); what follows stays for the next
    // read. What came until the connection ended when it ends first.
    std::string ReadAnswer() {
        std::size_t headEnd = 0;
        while ((headEnd = Received.find("\r\n\r\n")) == std::string::npos && Fill()) {
        }
        if (headEnd == std::string::npos) {
            return std::exchange(Received, {});
        }
        const std::size_t length = Received.find("\r\nContent-Length: ");
        const std::size_t size =
            headEnd + 4 + (length < headEnd ? std::stoul(Received.substr(length + 18)) : 0);
        return Read(size);
    }

    // Everything the service sends until it closes the connection.
    std::string ReadToEnd() {
        while (Fill()) {
        }
        return std::exchange(Received, {});
    }

    // Whether bytes are waiting to be read, or come within `wait`.
    bool Readable(std::chrono::milliseconds wait) {
        pollfd ready{Socket, POLLIN, 0};
        return !Received.empty() || poll(&ready, 1, static_cast<int>(wait.count())) > 0;
    }

private:
    // Reads what has come into Received; false when the connection has ended.
    bool Fill() {
        char block[4096];
        const ssize_t got = recv(Socket, block, sizeof block, 0);
        if (got <= 0) {
            return false;
        }
        Received.append(block, static_cast<std::size_t>(got));
        return true;
    }

    int Socket;
    bool Connected = false;
    // Read from the socket and not yet taken.
    std::string Received;
};
