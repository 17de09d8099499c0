#pragma once

#include <stdexcept>
#include <string>

// A failure that comes from outside the program: a file that cannot be written, a network or
// a server that lets a request down. Every plain layer throws this one type for such
// failures, and its message is the text the user reads. What a parser finds wrong in its
// input is not thrown but returned as a value.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message), Text(message) {}
    // `reason` says in plain words why, where the message keeps a fixed wording (a refused TLS
    // handshake still reads "Connect to HOST:PORT failed.").
    Failure(const std::string& message, std::string reason)
        : std::runtime_error(message), Text(message), Why(std::move(reason)) {}

    // The whole message; what() would stop at a NUL byte.
    const std::string& Message() const { return Text; }
    // Empty when the message says it all.
    const std::string& Reason() const { return Why; }

private:
    std::string Text;
    std::string Why;
};
