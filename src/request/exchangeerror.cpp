/*
 * Builds a failed system call's error from errno's current text.
 */
#include "request/exchangeerror.h"

#include <cerrno>
#include <cstring>

ExchangeError SystemError(std::string_view action) {
    return ExchangeError(std::string(action) + ": " + std::strerror(errno));
}
