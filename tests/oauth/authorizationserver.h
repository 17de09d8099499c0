#pragma once

#include "oauth/formfields.h"
#include "request/headerlist.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// One request the server received.
struct ReceivedRequest {
    std::string Method;
    // As on the request line: "/token".
    std::string Target;
    HeaderList Headers;
    std::string Body;
    // The body read as a form.
    FormFields Form;
};

// The JSON the server answers with, and its status.
struct ServerAnswer {
    int Status = 200;
    std::string Json;
};

// A small OAuth 2.0 authorization server for the tests, on 127.0.0.1 and a port the system
// picks: it reads each request's head and as many body bytes as its Content-Length says,
// records the request, and answers with what the handler gives for it, one connection at a
// time on a thread of its own.
class AuthorizationServer {
public:
    using Handler = std::function<ServerAnswer(const ReceivedRequest&)>;

    explicit AuthorizationServer(Handler handler);
    ~AuthorizationServer();
    AuthorizationServer(const AuthorizationServer&) = delete;
    AuthorizationServer& operator=(const AuthorizationServer&) = delete;

    // "http://127.0.0.1:PORT" followed by `path`.
    std::string Url(std::string_view path) const;
    // Every request answered so far, in order.
    std::vector<ReceivedRequest> Received() const;

private:
    void Serve();
    void ServeConnection(int socket);

    Handler Answer;
    int Listener = -1;
    int StopSignal = -1;
    std::uint16_t Port = 0;
    mutable std::mutex Lock;
    std::vector<ReceivedRequest> Requests;
    std::thread Worker;
};
