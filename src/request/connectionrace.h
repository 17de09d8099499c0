#pragma once

#include "request/socketaddress.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

// The addresses in the order a race tries them: IPv6 first, then the families taking turns, each
// family keeping the resolver's order. A host whose IPv6 path is broken then costs one attempt's
// delay, not a connect timeout per address.
std::vector<SocketAddress> OrderForRace(const std::vector<SocketAddress>& addresses);

// Connection attempts to a list of addresses, as a race drives them; the real ones are sockets,
// a test's may be scripted.
class ConnectAttempts {
public:
    using Clock = std::chrono::steady_clock;
    enum class Start { Pending, Connected, Failed };
    struct End {
        std::size_t Index = 0;
        bool Connected = false;
    };

    virtual ~ConnectAttempts() = default;
    // Starts connecting to address `index`, which may succeed or fail at once.
    virtual Start Begin(std::size_t index) = 0;
    // Waits until one of the pending attempts has connected or failed, or `until` has come;
    // nothing in that case. Even a time already past sees what has ended by now.
    virtual std::optional<End> WaitForAny(Clock::time_point until) = 0;
    virtual Clock::time_point Now() const = 0;
};

// How long an attempt has to connect before the next one starts beside it.
inline constexpr std::chrono::milliseconds ConnectionAttemptDelay{250};

struct RaceResult {
    // The address that connected first; the other attempts are left to the caller to close.
    std::optional<std::size_t> Winner;
    // Without a winner: whether `deadline` came first, rather than every attempt failing.
    bool TimedOut = false;
};

// Races connection attempts to addresses 0 to count - 1 in that order: each one starts when the
// one before has not connected within `attemptDelay`, or at once when an attempt fails; the first
// to connect wins. Nothing starts or is waited for after `deadline`.
RaceResult RaceConnections(std::size_t count, ConnectAttempts& attempts,
                           ConnectAttempts::Clock::time_point deadline,
                           std::chrono::milliseconds attemptDelay = ConnectionAttemptDelay);
