#include "request/readywait.h"

#include "request/cancelsignal.h"
#include "request/systemerror.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>

bool WaitUntilReady(int descriptor, short events, const CancelSignal* cancel, int timeoutMs) {
    pollfd waits[2] = {{descriptor, events, 0}, {-1, POLLIN, 0}};
    if (cancel != nullptr) {
        waits[1].fd = cancel->Descriptor();
    }
    int ready = 0;
    do {
        ready = poll(waits, 2, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        throw SystemError("Cannot wait for the connection");
    }
    if (waits[1].revents != 0) {
        throw Failure(cancel->Message());
    }
    return ready > 0;
}

int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}
