#pragma once

#include <stdexcept>

// A failed exchange. The message is what the user reads after "Error: ".
class ExchangeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
