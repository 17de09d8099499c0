#pragma once

#include "environment/environments.h"
#include "httpfile/requestscripts.h"

#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct CapturedAnswer;

// How one request of a run went: its answer or why it got none, its tests and what its
// scripts logged.
struct RequestRun {
    std::string Label;
    // Its request line in the file.
    int Line = 0;
    // The HTTP status of the answer; 0 when it got none.
    int StatusCode = 0;
    // Why it got no answer ("Error: ..."); empty when it got one.
    std::string Error;
    std::chrono::microseconds Time{0};
    std::vector<TestResult> Tests;
    std::vector<std::string> Log;
    // For the history: the request's lines as written, whether "# @no-log" keeps it out, and
    // its answer, when the history keeps answers.
    std::string WrittenText = {};
    bool NoLog = false;
    std::shared_ptr<const CapturedAnswer> Captured = nullptr;
};

// Whether the request got an answer and every test of it passed.
bool Passed(const RequestRun& request);

// What a send or a Run All of a .http file leaves besides the last answer: the job fills it on
// its thread, the window reads it once the job has finished.
struct RunReport {
    QString File;
    // Run All: every request of the file, in order.
    bool AllRequests = false;
    // The number of requests the run was to send; fewer ran when it was cancelled.
    std::size_t Planned = 0;
    std::vector<RequestRun> Requests;
    // What client.global.set left, for the project to keep.
    VariableSet Globals;
};

// "3 passed, 1 failed": the tests of the requests; empty when they have none.
QString TestTally(const std::vector<RequestRun>& requests);

// The status bar's line after a Run All: "Run All: tests 12 passed, 1 failed; requests 5
// answered, 0 failed", saying so when it was cancelled.
QString RunAllSummary(const RunReport& report);
