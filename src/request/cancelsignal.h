#pragma once

#include <mutex>
#include <string>

// Lets another thread stop a running exchange. Once cancelled, its descriptor stays readable,
// so every wait of the exchange that polls it together with the socket returns at once.
//
// A signal may instead end the answer: while the answer's body is arriving, the exchange then
// ends with the answer as far as it came rather than with an error (see CutShortAnswer);
// before the answer's head has arrived it stops the exchange all the same.
class CancelSignal {
public:
    // What Cancel does.
    enum class Effect { StopExchange, EndAnswer };

    explicit CancelSignal(Effect effect = Effect::StopExchange);
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // Safe to call from any thread, any number of times; the first message stays, and so does
    // what the first call asked for.
    void Cancel(const std::string& message = "Request cancelled");
    // As Cancel, but it ends the answer whatever effect the signal was made with.
    void EndAnswer(const std::string& message = "Request cancelled");
    // A descriptor for poll(): readable once Cancel() has been called.
    int Descriptor() const { return EventFd; }
    // Why the exchange was stopped, what the user reads after "Error: ".
    std::string Message() const;
    // Whether the signal was given, to end the answer and keep it.
    bool EndsAnswer() const;

private:
    void Signal(const std::string& message, Effect effect);

    const Effect Default;
    int EventFd;
    mutable std::mutex Lock;
    std::string Reason;
    bool Given = false;
    Effect GivenEffect = Effect::StopExchange;
};
