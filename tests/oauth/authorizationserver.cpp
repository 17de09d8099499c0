#include "authorizationserver.h"

#include "support/loopbacksocket.h"

#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The header lines of a head, after its request line.
HeaderList HeadersOf(std::string_view head) {
    HeaderList headers;
    std::size_t start = head.find("\r\n");
    while (start != std::string_view::npos) {
        const std::size_t end = head.find("\r\n", start + 2);
        headers.Append(std::string(head.substr(start + 2, end - start - 2)));
        start = end;
    }
    return headers;
}

// The head up to the empty line and the body its Content-Length announces; empty when the
// client closed before.
std::string ReadRequest(int socket) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const std::size_t headEnd = bytes.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const HeaderList headers = HeadersOf(std::string_view(bytes).substr(0, headEnd));
            const std::string_view length = headers.Value("Content-Length");
            const std::size_t bodySize = length.empty() ? 0 : std::stoul(std::string(length));
            if (bytes.size() >= headEnd + 4 + bodySize) {
                return bytes;
            }
        }
        const ssize_t received = recv(socket, buffer, sizeof buffer, 0);
        if (received <= 0) {
            return {};
        }
        bytes.append(buffer, static_cast<std::size_t>(received));
    }
}

ReceivedRequest Parse(const std::string& bytes) {
    ReceivedRequest request;
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    const std::string head = bytes.substr(0, headEnd);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    request.Method = line.substr(0, first);
    request.Target = line.substr(first + 1, second - first - 1);
    request.Headers = HeadersOf(head);
    request.Body = bytes.substr(headEnd + 4);
    request.Form = ReadFormText(request.Body);
    return request;
}

void WriteAll(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::string Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    default:
        return "Status";
    }
}

} // namespace

AuthorizationServer::AuthorizationServer(Handler handler)
    : Answer(std::move(handler)), Listener(BoundLoopbackSocket(0)),
      StopSignal(eventfd(0, EFD_CLOEXEC)) {
    if (StopSignal < 0 || listen(Listener, 16) != 0) {
        throw std::runtime_error("authorization server: cannot listen");
    }
    Port = PortOf(Listener);
    Worker = std::thread([this] { Serve(); });
}

AuthorizationServer::~AuthorizationServer() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(StopSignal, &one, sizeof one);
    Worker.join();
    close(Listener);
    close(StopSignal);
}

std::string AuthorizationServer::Url(std::string_view path) const {
    return std::string("http://127.0.0.1:").append(std::to_string(Port)).append(path);
}

std::vector<ReceivedRequest> AuthorizationServer::Received() const {
    const std::lock_guard<std::mutex> guard(Lock);
    return Requests;
}

void AuthorizationServer::Serve() {
    for (;;) {
        pollfd waits[2] = {{Listener, POLLIN, 0}, {StopSignal, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 || waits[1].revents != 0) {
            return;
        }
        const int socket = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket >= 0) {
            ServeConnection(socket);
            close(socket);
        }
    }
}

void AuthorizationServer::ServeConnection(int socket) {
    const std::string bytes = ReadRequest(socket);
    if (bytes.empty()) {
        return;
    }
    ReceivedRequest request = Parse(bytes);
    const ServerAnswer answer = Answer(request);
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Requests.push_back(std::move(request));
    }
    WriteAll(socket, std::string("HTTP/1.1 ")
                         .append(std::to_string(answer.Status))
                         .append(" ")
                         .append(Reason(answer.Status))
                         .append("\r\nContent-Type: application/json\r\nContent-Length: ")
                         .append(std::to_string(answer.Json.size()))
                         .append("\r\nConnection: close\r\n\r\n")
                         .append(answer.Json));
    shutdown(socket, SHUT_WR);
}
