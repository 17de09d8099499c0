#include "request/cancelsignal.h"

#include "request/systemerror.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

CancelSignal::CancelSignal(Effect effect)
    : Default(effect), EventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (EventFd < 0) {
        throw SystemError("Cannot create a cancel signal");
    }
}

CancelSignal::~CancelSignal() {
    close(EventFd);
}

void CancelSignal::Cancel(const std::string& message) {
    Signal(message, Default);
}

void CancelSignal::EndAnswer(const std::string& message) {
    Signal(message, Effect::EndAnswer);
}

std::string CancelSignal::Message() const {
    const std::lock_guard<std::mutex> guard(Lock);
    return Reason;
}

bool CancelSignal::EndsAnswer() const {
    const std::lock_guard<std::mutex> guard(Lock);
    return Given && GivenEffect == Effect::EndAnswer;
}

void CancelSignal::Signal(const std::string& message, Effect effect) {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        if (!Given) {
            Given = true;
            Reason = message;
            GivenEffect = effect;
        }
    }
    // The counter is never read back, so it stays above zero and the descriptor readable.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(EventFd, &one, sizeof one);
}
