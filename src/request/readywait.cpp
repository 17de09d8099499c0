#include "request/readywait.h"

#include "request/cancelsignal.h"
#include "request/systemerror.h"

#include <cerrno>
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
