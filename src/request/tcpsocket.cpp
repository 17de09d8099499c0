#include "request/tcpsocket.h"

#include "request/hostlookup.h"
#include "request/readywait.h"
#include "request/systemerror.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class ConnectResult { Connected, Failed, TimedOut };

// For poll(): 0 once the deadline has passed, so that a wait still sees what is ready now.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

ConnectResult ConnectOnce(int socket, in_addr address, std::uint16_t port,
                          std::chrono::steady_clock::time_point deadline,
                          const CancelSignal* cancel) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr = address;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        return ConnectResult::Connected;
    }
    if (errno != EINPROGRESS) {
        return ConnectResult::Failed;
    }
    if (!WaitUntilReady(socket, POLLOUT, cancel, MillisecondsUntil(deadline))) {
        return ConnectResult::TimedOut;
    }
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0 ? ConnectResult::Connected : ConnectResult::Failed;
}

int NewSocket() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        throw SystemError("Cannot open a socket");
    }
    return socket;
}

} // namespace

std::string Endpoint::Label() const {
    return Host + ":" + std::to_string(Port);
}

std::string Endpoint::BareHost() const {
    if (Host.size() >= 2 && Host.front() == '[' && Host.back() == ']') {
        return Host.substr(1, Host.size() - 2);
    }
    return Host;
}

std::unique_ptr<TcpSocket> TcpSocket::Connect(const Endpoint& endpoint, const CancelSignal* cancel,
                                              std::chrono::milliseconds timeout,
                                              HopTimings* timings) {
    const auto lookupStart = std::chrono::steady_clock::now();
    const std::vector<in_addr> addresses = LookUpIPv4(endpoint.BareHost(), cancel);
    const auto connectStart = std::chrono::steady_clock::now();
    if (timings != nullptr) {
        timings->Lookup =
            std::chrono::duration_cast<std::chrono::microseconds>(connectStart - lookupStart);
    }
    if (addresses.empty()) {
        throw Failure("Host name resolution for \"" + endpoint.Host + "\" failed.");
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    ConnectResult result = ConnectResult::Failed;
    for (const in_addr address : addresses) {
        std::unique_ptr<TcpSocket> socket(new TcpSocket(NewSocket(), cancel, deadline));
        result = ConnectOnce(socket->Socket, address, endpoint.Port, deadline, cancel);
        if (result == ConnectResult::Connected) {
            // The request goes out in one write; no reason to hold back its last segment.
            const int on = 1;
            setsockopt(socket->Socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (timings != nullptr) {
                timings->Connect = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - connectStart);
            }
            return socket;
        }
        if (result == ConnectResult::TimedOut) {
            break;
        }
    }
    if (result == ConnectResult::TimedOut) {
        throw Failure("Connection to " + endpoint.Label() + " timed out.");
    }
    throw Failure("Connect to " + endpoint.Label() + " failed.");
}

TcpSocket::~TcpSocket() {
    close(Socket);
}

std::size_t TcpSocket::ReadSome(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t received = recv(Socket, buffer, size, 0);
        if (received >= 0) {
            return static_cast<std::size_t>(received);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitFor(POLLIN);
        } else if (errno != EINTR) {
            throw Failure(ReadErrorMessage);
        }
    }
}

std::optional<std::size_t> TcpSocket::ReadSome(char* buffer, std::size_t size,
                                               std::chrono::steady_clock::time_point deadline) {
    while (true) {
        const ssize_t received = recv(Socket, buffer, size, 0);
        if (received >= 0) {
            return static_cast<std::size_t>(received);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(POLLIN, deadline)) {
                return std::nullopt;
            }
        } else if (errno == ECONNRESET) {
            return 0;
        } else if (errno != EINTR) {
            throw Failure(ReadErrorMessage);
        }
    }
}

bool TcpSocket::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a server that has gone away is an error here, not a SIGPIPE.
        const ssize_t sent = send(Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WaitFor(POLLOUT);
        } else if (errno == EPIPE || errno == ECONNRESET) {
            return false;
        } else if (errno != EINTR) {
            throw Failure("Error writing data to socket");
        }
    }
    return true;
}

void TcpSocket::WaitFor(short events) const {
    WaitUntilReady(Socket, events, Cancel);
}

bool TcpSocket::WaitFor(short events, std::chrono::steady_clock::time_point deadline) const {
    return WaitUntilReady(Socket, events, Cancel, MillisecondsUntil(deadline));
}
