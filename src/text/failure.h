#pragma once

#include <stdexcept>

// A failure that comes from outside the program: a file that cannot be written, a server
// that does not answer. The message is the text the user reads.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
