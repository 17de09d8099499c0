#pragma once

#include "text/failure.h"

#include <string_view>

// The failure of a system call: `action`, a colon and the system's description of errno.
Failure SystemError(std::string_view action);
