#pragma once

#include <string>

// Starts the program without arguments in the given working folder, with this process's
// environment, and neither waits for it nor keeps it as a child. Returns 0 when the
// program runs, else the system's error code (errno) of the failed start.
int StartDetachedProcess(const std::string& program, const std::string& workingFolder);
