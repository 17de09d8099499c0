#include "request/socketattempts.h"

#include "request/cancelsignal.h"
#include "request/readywait.h"
#include "request/systemerror.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

SocketAttempts::SocketAttempts(const std::vector<SocketAddress>& addresses,
                               const CancelSignal* cancel)
    : Addresses(addresses), Cancel(cancel), Sockets(addresses.size(), -1) {}

SocketAttempts::~SocketAttempts() {
    for (std::size_t index = 0; index < Sockets.size(); ++index) {
        Close(index);
    }
}

ConnectAttempts::Start SocketAttempts::Begin(std::size_t index) {
    const SocketAddress& address = Addresses[index];
    const int socket = ::socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        // A system without IPv6 still reaches the host's IPv4 addresses.
        if (errno == EAFNOSUPPORT) {
            return Start::Failed;
        }
        throw SystemError("Cannot open a socket");
    }
    Sockets[index] = socket;
    if (connect(socket, address.Raw(), address.Length) == 0) {
        return Start::Connected;
    }
    if (errno == EINPROGRESS) {
        return Start::Pending;
    }
    Close(index);
    return Start::Failed;
}

std::optional<ConnectAttempts::End> SocketAttempts::WaitForAny(Clock::time_point until) {
    std::vector<pollfd> waits;
    std::vector<std::size_t> indexes;
    for (std::size_t index = 0; index < Sockets.size(); ++index) {
        if (Sockets[index] >= 0) {
            waits.push_back({Sockets[index], POLLOUT, 0});
            indexes.push_back(index);
        }
    }
    waits.push_back({Cancel != nullptr ? Cancel->Descriptor() : -1, POLLIN, 0});
    while (poll(waits.data(), waits.size(), MillisecondsUntil(until)) < 0) {
        if (errno != EINTR) {
            throw SystemError("Cannot wait for the connection");
        }
    }
    if (waits.back().revents != 0) {
        throw Failure(Cancel->Message());
    }
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (waits[i].revents != 0) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(waits[i].fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0) {
                Close(indexes[i]);
            }
            return End{indexes[i], error == 0};
        }
    }
    return std::nullopt;
}

ConnectAttempts::Clock::time_point SocketAttempts::Now() const {
    return Clock::now();
}

int SocketAttempts::Take(std::size_t index) {
    const int socket = Sockets[index];
    Sockets[index] = -1;
    return socket;
}

void SocketAttempts::Close(std::size_t index) {
    if (Sockets[index] >= 0) {
        close(Sockets[index]);
        Sockets[index] = -1;
    }
}
