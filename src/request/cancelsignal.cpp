#include "request/cancelsignal.h"

#include "request/systemerror.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

CancelSignal::CancelSignal() : EventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (EventFd < 0) {
        throw SystemError("Cannot create a cancel signal");
    }
}

CancelSignal::~CancelSignal() {
    close(EventFd);
}

void CancelSignal::Cancel(const std::string& message) {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        if (Reason.empty()) {
            Reason = message;
        }
    }
    // The counter is never read back, so it stays above zero and the descriptor readable.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(EventFd, &one, sizeof one);
}

std::string CancelSignal::Message() const {
    const std::lock_guard<std::mutex> guard(Lock);
    return Reason;
}
