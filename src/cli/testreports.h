#pragma once

#include "cli/testresults.h"

#include <string>

// The reports korvane-send writes after a run, each a whole document in UTF-8 whatever the
// bytes of the names, messages and logs were.

// JUnit XML: <testsuites> holding a <testsuite> per file run, named by the file's path; in it a
// <testcase> per test (classname "PATH > LABEL", name the test's name, time in seconds) with a
// <failure> whose message says why it failed, a <testcase> named as the request with an
// <error> for a request that failed, and the scripts' log in <system-out>.
std::string JunitReport(const RunResult& run);

// JSON: {"summary": {"passed", "failed", "requests", "requestsFailed", "runs"},
// "files": [{"path", "run", "requests": [{"label", "line", "status" ("passed", "failed" when a
// test failed, "error" when the request failed), "httpStatus", "timeMs", "error" (when the
// request failed), "log": [text], "tests": [{"name", "line", "status" ("passed" or "failed"),
// "timeMs", "message" (when it failed)}]}]}]}.
std::string JsonReport(const RunResult& run);

// One HTML page that needs nothing else: the summary, the failures, then every file run with
// its requests and their tests, timings and logs.
std::string HtmlReport(const RunResult& run);
