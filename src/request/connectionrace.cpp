#include "request/connectionrace.h"

#include <algorithm>
#include <sys/socket.h>

std::vector<SocketAddress> OrderForRace(const std::vector<SocketAddress>& addresses) {
    std::vector<SocketAddress> ipv6;
    std::vector<SocketAddress> ipv4;
    for (const SocketAddress& address : addresses) {
        (address.Family() == AF_INET6 ? ipv6 : ipv4).push_back(address);
    }
    std::vector<SocketAddress> ordered;
    ordered.reserve(addresses.size());
    for (std::size_t i = 0; i < std::max(ipv6.size(), ipv4.size()); ++i) {
        if (i < ipv6.size()) {
            ordered.push_back(ipv6[i]);
        }
        if (i < ipv4.size()) {
            ordered.push_back(ipv4[i]);
        }
    }
    return ordered;
}

RaceResult RaceConnections(std::size_t count, ConnectAttempts& attempts,
                           ConnectAttempts::Clock::time_point deadline,
                           std::chrono::milliseconds attemptDelay) {
    std::size_t next = 0;
    std::size_t pending = 0;
    ConnectAttempts::Clock::time_point nextStart = attempts.Now();
    while (true) {
        if (next == count && pending == 0) {
            return {std::nullopt, false};
        }
        const ConnectAttempts::Clock::time_point now = attempts.Now();
        if (now >= deadline) {
            return {std::nullopt, true};
        }
        if (next < count && now >= nextStart) {
            const std::size_t index = next++;
            switch (attempts.Begin(index)) {
            case ConnectAttempts::Start::Connected:
                return {index, false};
            case ConnectAttempts::Start::Failed:
                nextStart = now;
                break;
            case ConnectAttempts::Start::Pending:
                ++pending;
                nextStart = now + attemptDelay;
                break;
            }
            continue;
        }
        const std::optional<ConnectAttempts::End> end =
            attempts.WaitForAny(next < count ? std::min(nextStart, deadline) : deadline);
        if (!end) {
            continue;
        }
        --pending;
        if (end->Connected) {
            return {end->Index, false};
        }
        // A failure leaves no reason to wait for the delay before trying the next address.
        nextStart = attempts.Now();
    }
}
