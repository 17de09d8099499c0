#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Calls OnExpiry from a thread of its own when the time given to Arm runs out before Disarm:
// a script that never returns cannot check the clock itself, and korvane-send has no event
// loop that a timer could use.
class ScriptWatchdog {
public:
    explicit ScriptWatchdog(std::function<void()> onExpiry);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    // Starts counting `limit` from now.
    void Arm(std::chrono::milliseconds limit);
    // Whether the time has run out since Arm.
    bool Expired() const;
    // Stops counting; returns whether the time had run out.
    bool Disarm();

private:
    void Watch();

    std::function<void()> OnExpiry;
    mutable std::mutex Mutex;
    std::condition_variable Changed;
    std::optional<std::chrono::steady_clock::time_point> Deadline;
    bool HasExpired = false;
    bool Stopping = false;
    // Last, so that it starts once everything it reads is in place.
    std::thread Thread;
};
