#pragma once

#include "cli/runoutput.h"

#include <string>
#include <unistd.h>

// What korvane-send's exit status tells, the first that applies winning.
enum ExitStatus {
    ExitSuccess = 0,
    // A request failed: no answer came, or --fail counted its status.
    ExitRequestFailed = 1,
    // An unknown option or a wrong value, a file or folder that cannot be read or sent.
    ExitUsageError = 2,
    // A test or a check of a .http file failed.
    ExitTestFailed = 4,
};

// Writes "korvane-send: MESSAGE" on standard error and returns `status`.
inline int Fail(ExitStatus status, const std::string& message) {
    WriteAll(STDERR_FILENO, "korvane-send: " + message + "\n");
    return status;
}
