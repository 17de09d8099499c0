#include "request/hostlookup.h"

#include "request/readywait.h"
#include "request/systemerror.h"

#include <cstdint>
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

std::vector<in_addr> ResolveNow(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) {
        return {};
    }
    std::vector<in_addr> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr);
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
    std::vector<in_addr> Addresses;
};

} // namespace

std::vector<in_addr> LookUpIPv4(const std::string& host, const CancelSignal* cancel) {
    if (cancel == nullptr) {
        return ResolveNow(host);
    }
    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, host] {
            std::vector<in_addr> addresses = ResolveNow(host);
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
