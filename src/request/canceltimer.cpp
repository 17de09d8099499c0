#include "request/canceltimer.h"

CancelTimer::CancelTimer(CancelSignal& signal, std::chrono::milliseconds after, std::string message)
    : Worker([this, &signal, deadline = std::chrono::steady_clock::now() + after,
              message = std::move(message)] {
          std::unique_lock<std::mutex> guard(Lock);
          if (!Changed.wait_until(guard, deadline, [this] { return Stopping; })) {
              signal.Cancel(message);
          }
      }) {}

CancelTimer::~CancelTimer() {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    Worker.join();
}
