#pragma once

#include "cli/testresults.h"

#include <string>

// What a request of a .http file adds to standard error after its answer, one line each,
// control bytes written as \x and two hexadecimal digits:
//   LOG   PATH:LINE  LABEL: TEXT                      per line its scripts logged
//   PASS  PATH:LINE  LABEL > NAME  (N ms)             per test or check that passed
//   FAIL  PATH:LINE  LABEL > NAME  (N ms): MESSAGE    per test or check that failed
//   ERROR PATH:LINE  LABEL: WHY                       when the request failed
// A LOG or ERROR line names the request's line, a PASS or FAIL line the test's; `suffix` (the
// run, see RunSuffix) follows the label or the test's name.
std::string TestLines(const std::string& path, const RequestResult& request,
                      const std::string& suffix);
