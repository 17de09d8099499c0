#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A request that failed for a reason outside the program: the network, the server, the system.
// Every operation of the engine that can fail that way throws this one type, and its message
// is what the user reads after "Error: ". What a parser finds wrong in its input is not thrown
// but returned as a value.
class ExchangeError : public std::runtime_error {
public:
    explicit ExchangeError(const std::string& message)
        : std::runtime_error(message), Text(message) {}

    // The whole message; what() would stop at a NUL byte.
    const std::string& Message() const { return Text; }

private:
    std::string Text;
};

// The error of a failed system call: `action`, a colon and the system's description of errno.
ExchangeError SystemError(std::string_view action);
