#pragma once

#include "httpfile/requestscripts.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// One request of a file run, as the test lines and the reports tell it.
struct RequestResult {
    // Its title, name or number; for a file of a single request, its request line.
    std::string Label;
    // The line of the file its request stands on.
    int Line = 0;
    // Why the request failed: the error text when no answer came, or the status --fail counts;
    // empty when it succeeded.
    std::string Failure;
    // The answer's status; 0 when none came.
    int StatusCode = 0;
    std::chrono::microseconds Time{0};
    // Its tests and checks in the order written, and what its scripts logged.
    std::vector<TestResult> Tests;
    std::vector<std::string> Log;
};

// One run of one file: its requests in the order sent.
struct FileResult {
    // The file as named on the command line or found in a folder; "-" for standard input.
    std::string Path;
    // Which run of the set it belongs to, counted from 1.
    unsigned Run = 1;
    std::vector<RequestResult> Requests;
};

// Every file run, in the order of the files and of the runs of the set.
struct RunResult {
    std::vector<FileResult> Files;
    // How many times the set ran (--repeat); above 1, names carry their run.
    unsigned Runs = 1;
};

struct RunCounts {
    std::size_t Passed = 0;
    std::size_t Failed = 0;
    std::size_t Requests = 0;
    std::size_t RequestsFailed = 0;
};

RunCounts CountResults(const RunResult& run);

// " (run N)" when the set runs more than once, else nothing: what makes the names of the runs'
// tests and requests differ from one another.
std::string RunSuffix(unsigned run, unsigned runs);

// "12 passed, 1 failed", and ", 2 requests failed" when any did.
std::string SummaryText(const RunCounts& counts);

// "12 ms", rounded to the nearest millisecond.
std::string MillisecondsText(std::chrono::microseconds time);
