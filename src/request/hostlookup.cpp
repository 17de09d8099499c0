/*
 * Resolves a host name to socket addresses with getaddrinfo. Without a cancel signal it resolves
 * on the calling thread. With one, it resolves on a detached thread, and the result comes back
 * through a shared PendingLookup. The thread stores the addresses under the mutex, then writes to
 * the eventfd. The caller waits for that descriptor to become readable before it takes the mutex,
 * so the eventfd orders the handoff.
 */
#include "request/hostlookup.h"

#include "request/readywait.h"
#include "request/systemerror.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

std::vector<SocketAddress> ResolveNow(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is given as the port in decimal text, so getaddrinfo does no service-name
    // lookup.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return {};
    }
    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        // Only IPv4 and IPv6 entries that fit a sockaddr_storage are kept. Any getaddrinfo failure
        // yields an empty list rather than an error.
        if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
            entry->ai_addrlen <= sizeof(sockaddr_storage)) {
            SocketAddress& address = addresses.emplace_back();
            std::memcpy(&address.Storage, entry->ai_addr, entry->ai_addrlen);
            address.Length = entry->ai_addrlen;
        }
    }
    freeaddrinfo(found);
    return addresses;
}

// Shared by the caller and the lookup thread; whichever lets go last frees it.
struct PendingLookup {
    PendingLookup() : Done(eventfd(0, EFD_CLOEXEC)) {
        if (Done < 0) {
            throw SystemError("Cannot look up a host name");
        }
    }
    ~PendingLookup() { close(Done); }
    PendingLookup(const PendingLookup&) = delete;
    PendingLookup& operator=(const PendingLookup&) = delete;

    int Done;
    std::mutex Lock;
    std::vector<SocketAddress> Addresses;
};

} // namespace

std::vector<SocketAddress> LookUpHost(const std::string& host, std::uint16_t port,
                                      const CancelSignal* cancel) {
    if (cancel == nullptr) {
        return ResolveNow(host, port);
    }
    // A shared_ptr holds the state, so a caller that stops waiting early does not free the eventfd
    // and vector while the thread still writes to them.
    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, host, port] {
            std::vector<SocketAddress> addresses = ResolveNow(host, port);
            {
                const std::lock_guard<std::mutex> guard(pending->Lock);
                pending->Addresses = std::move(addresses);
            }
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(pending->Done, &one, sizeof one);
        }).detach();
    } catch (const std::system_error& error) {
        throw Failure(std::string("Cannot look up a host name: ") + error.what());
    }
    WaitUntilReady(pending->Done, POLLIN, cancel);
    const std::lock_guard<std::mutex> guard(pending->Lock);
    return std::move(pending->Addresses);
}
