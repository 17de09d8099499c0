#pragma once

#include "request/requestworker.h"
#include "support/loopbackserver.h"

#include <string>
#include <string_view>

// A 200 answer carrying `body` with its Content-Length.
inline std::string OkAnswer(std::string_view body, std::string_view extraHeaders = "") {
    return "HTTP/1.1 200 OK\r\n" + std::string(extraHeaders) +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

// A redirect with the given status to `location`.
inline std::string RedirectAnswer(int status, std::string_view location,
                                  std::string_view extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + std::string(location) +
           "\r\n" + std::string(extraHeaders) + "Content-Length: 0\r\n\r\n";
}

// `text` with every "{host}" replaced by 127.0.0.1:PORT of `server`.
inline std::string WithHost(std::string text, const LoopbackServer& server) {
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    for (std::size_t at; (at = text.find("{host}")) != std::string::npos;) {
        text.replace(at, 6, host);
    }
    return text;
}

// The result text of a request with the given result head and body.
inline std::string ResultText(std::string_view statusAndHeaders, std::string_view body) {
    return std::string(statusAndHeaders) + "\r\n--- Body ---\r\n\r\n" + std::string(body) + "\r\n";
}
