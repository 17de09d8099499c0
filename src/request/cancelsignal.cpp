#include "request/cancelsignal.h"

#include "request/exchangeerror.h"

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

void CancelSignal::Cancel() {
    // The counter is never read back, so it stays above zero and the descriptor readable.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(EventFd, &one, sizeof one);
}
