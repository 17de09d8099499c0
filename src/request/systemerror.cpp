#include "request/systemerror.h"

#include <cerrno>
#include <cstring>
#include <string>

Failure SystemError(std::string_view action) {
    return Failure(std::string(action) + ": " + std::strerror(errno));
}
