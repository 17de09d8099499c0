#pragma once

#include "request/cancelsignal.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Cancels a signal with a message once a time has passed, unless it is destroyed before: a
// limit on the whole exchange, every wait and every redirect included.
class CancelTimer {
public:
    CancelTimer(CancelSignal& signal, std::chrono::milliseconds after, std::string message);
    ~CancelTimer();
    CancelTimer(const CancelTimer&) = delete;
    CancelTimer& operator=(const CancelTimer&) = delete;

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Stopping = false;
    std::thread Worker;
};
