#pragma once

#include "request/connectionrace.h"
#include "request/socketaddress.h"

#include <vector>

class CancelSignal;

// Connection attempts over non-blocking sockets, for a race; every wait also watches the cancel
// signal. The sockets of the attempts that were not taken close with this.
class SocketAttempts : public ConnectAttempts {
public:
    // `addresses` must outlive this.
    SocketAttempts(const std::vector<SocketAddress>& addresses, const CancelSignal* cancel);
    ~SocketAttempts() override;
    SocketAttempts(const SocketAttempts&) = delete;
    SocketAttempts& operator=(const SocketAttempts&) = delete;

    Start Begin(std::size_t index) override;
    std::optional<End> WaitForAny(Clock::time_point until) override;
    Clock::time_point Now() const override;

    // The connected socket of attempt `index`, from now on the caller's to close.
    int Take(std::size_t index);

private:
    void Close(std::size_t index);

    const std::vector<SocketAddress>& Addresses;
    const CancelSignal* Cancel;
    // Per address: its socket while the attempt is open, else -1.
    std::vector<int> Sockets;
};
