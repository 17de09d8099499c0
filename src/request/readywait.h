#pragma once

#include <chrono>

class CancelSignal;

// Waits until `descriptor` is ready for `events` (POLLIN, POLLOUT) or reports an error or
// hang-up. Returns false when `timeoutMs` (-1: none) ran out first. Throws Failure with
// the signal's message as soon as `cancel` (may be null) is signalled.
bool WaitUntilReady(int descriptor, short events, const CancelSignal* cancel, int timeoutMs = -1);

// For poll(): 0 once the deadline has passed, so that a wait still sees what is ready now.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);
