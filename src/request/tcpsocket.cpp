#include "request/tcpsocket.h"

#include "request/connectionrace.h"
#include "request/hostlookup.h"
#include "request/readywait.h"
#include "request/socketattempts.h"
#include "request/systemerror.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

std::string ReadTimedOutMessage(std::chrono::milliseconds timeout) {
    const auto ms = std::max<std::chrono::milliseconds::rep>(timeout.count(), 0);
    std::string seconds = std::to_string(ms / 1000);
    if (const auto fraction = ms % 1000; fraction != 0) {
        std::string digits = std::to_string(fraction + 1000).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        seconds.append(".").append(digits);
    }
    return "Read timed out after " + seconds + " s";
}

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
    const std::vector<SocketAddress> addresses =
        OrderForRace(LookUpHost(endpoint.BareHost(), endpoint.Port, cancel));
    const auto connectStart = std::chrono::steady_clock::now();
    if (timings != nullptr) {
        timings->Lookup =
            std::chrono::duration_cast<std::chrono::microseconds>(connectStart - lookupStart);
    }
    if (addresses.empty()) {
        throw Failure("Host name resolution for \"" + endpoint.Host + "\" failed.");
    }
    const auto deadline = connectStart + timeout;
    SocketAttempts attempts(addresses, cancel);
    const RaceResult race = RaceConnections(addresses.size(), attempts, deadline);
    if (race.TimedOut) {
        throw Failure("Connection to " + endpoint.Label() + " timed out.");
    }
    if (!race.Winner) {
        throw Failure("Connect to " + endpoint.Label() + " failed.");
    }
    std::unique_ptr<TcpSocket> socket(new TcpSocket(attempts.Take(*race.Winner), cancel, deadline,
                                                    addresses[*race.Winner].Text()));
    // The request goes out in one write; no reason to hold back its last segment.
    const int on = 1;
    setsockopt(socket->Socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (timings != nullptr) {
        timings->Connect = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - connectStart);
    }
    return socket;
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
            WaitToRead(POLLIN);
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

void TcpSocket::WaitToRead(short events) const {
    if (!ReadTimeout) {
        WaitFor(events);
        return;
    }
    // poll() takes an int of milliseconds: a longer limit is waited in steps.
    auto left = std::max(*ReadTimeout, std::chrono::milliseconds::zero());
    while (true) {
        const auto step = std::min(left, std::chrono::milliseconds(INT_MAX));
        if (WaitUntilReady(Socket, events, Cancel, static_cast<int>(step.count()))) {
            return;
        }
        left -= step;
        if (left <= std::chrono::milliseconds::zero()) {
            throw Failure(ReadTimedOutMessage(*ReadTimeout));
        }
    }
}
