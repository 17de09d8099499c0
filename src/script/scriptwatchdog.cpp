#include "script/scriptwatchdog.h"

#include <utility>

ScriptWatchdog::ScriptWatchdog(std::function<void()> onExpiry)
    : OnExpiry(std::move(onExpiry)), Thread([this] { Watch(); }) {}

ScriptWatchdog::~ScriptWatchdog() {
    {
        std::lock_guard lock(Mutex);
        Stopping = true;
    }
    Changed.notify_one();
    Thread.join();
}

void ScriptWatchdog::Arm(std::chrono::milliseconds limit) {
    {
        std::lock_guard lock(Mutex);
        Deadline = std::chrono::steady_clock::now() + limit;
        HasExpired = false;
    }
    Changed.notify_one();
}

bool ScriptWatchdog::Expired() const {
    std::lock_guard lock(Mutex);
    return HasExpired;
}

bool ScriptWatchdog::Disarm() {
    std::lock_guard lock(Mutex);
    Deadline.reset();
    Changed.notify_one();
    return HasExpired;
}

void ScriptWatchdog::Watch() {
    std::unique_lock lock(Mutex);
    while (!Stopping) {
        if (!Deadline) {
            Changed.wait(lock);
            continue;
        }
        const auto deadline = *Deadline;
        const bool rearmed =
            Changed.wait_until(lock, deadline, [&] { return Stopping || Deadline != deadline; });
        if (!rearmed) {
            Deadline.reset();
            HasExpired = true;
            OnExpiry();
        }
    }
}
