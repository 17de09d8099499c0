#pragma once

#include <mutex>
#include <string>

// Lets another thread stop a running exchange. Once cancelled, its descriptor stays readable,
// so every wait of the exchange that polls it together with the socket returns at once.
class CancelSignal {
public:
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Safe to call from any thread, any number of times; the first message stays.
    void Cancel(const std::string& message = "Request cancelled");
    // A descriptor for poll(): readable once Cancel() has been called.
    int Descriptor() const { return EventFd; }
    // Why the exchange was stopped, what the user reads after "Error: ".
    std::string Message() const;

private:
    int EventFd;
    mutable std::mutex Lock;
    std::string Reason;
};
