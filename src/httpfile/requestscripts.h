#pragma once

#include "environment/environments.h"
#include "httpfile/httpfile.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One test of a request: a client.test(...) of a response handler, or a "??" check.
struct TestResult {
    // The name client.test gives, or the check as written ("status == 200").
    std::string Name;
    bool Passed = false;
    // Why it failed, naming the actual value; empty when it passed.
    std::string Message;
    // The line of the request file the test or check stands on (a handler file: its "> path"
    // line).
    int Line = 0;
    std::chrono::microseconds Time{0};
};

// The request as a script sees it.
struct ScriptRequest {
    std::string Method;
    std::string Url;
    // "Name: value" lines.
    std::vector<std::string> HeaderLines;
    std::string Body;
};

// The answer as a response handler sees it.
struct ScriptAnswer {
    int Status = 0;
    // "Name: value" lines.
    std::vector<std::string> HeaderLines;
    std::string_view Body;
};

// What running one script left behind.
struct ScriptOutcome {
    std::vector<TestResult> Tests;
    // What client.log wrote, one entry per call.
    std::vector<std::string> Log;
    // Why the script stopped: a syntax error, an exception it threw, running too long, a
    // module it asked for; "Line N: ..." naming the line of the request file (or of the script
    // file). Empty when it ran to its end or called client.exit().
    std::string Error;
};

// Runs the scripts of the requests of one run (a .http file sent by korvane-send, a file's
// requests in the window), with the globals the run's scripts share. Implemented with a
// JavaScript engine in the script library; not synchronised: one script at a time.
class RequestScriptRunner {
public:
    virtual ~RequestScriptRunner() = default;

    // Runs a pre-request script. Values it sets with request.variables.set(name, value) go
    // into `requestVariables` and fill {{name}} in this request; client.global.set goes into
    // Globals(). `folder` is where a script file is read from.
    virtual ScriptOutcome BeforeSending(const RequestScript& script,
                                        const std::filesystem::path& folder,
                                        const ScriptRequest& request,
                                        VariableSet& requestVariables) = 0;

    // Runs a response handler on the answer.
    virtual ScriptOutcome OnAnswer(const RequestScript& script, const std::filesystem::path& folder,
                                   const ScriptRequest& request, const ScriptAnswer& answer) = 0;

    // What client.global.set has set so far in the run: fills {{name}} in later requests.
    virtual const VariableSet& Globals() const = 0;
    // Starts the run with the globals an earlier run left (the window keeps them between
    // sends of a file's requests).
    virtual void SetGlobals(const VariableSet& globals) = 0;
    virtual void ClearGlobals() = 0;
};
