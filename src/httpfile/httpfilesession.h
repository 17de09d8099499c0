#pragma once

#include "environment/environments.h"
#include "httpfile/httpfile.h"
#include "request/requestoptions.h"
#include "request/requestworker.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The last answer of a named request, what chained placeholders read.
struct HttpFileAnswer {
    int StatusCode = 0;
    // The response's header lines, "Name: value".
    std::vector<std::string> HeaderLines;
    std::string Body;
};

// The answers of the named requests of one .http file, kept while the caller keeps the
// session (the window: while the file is open; korvane-send: one run). Not synchronised:
// one send at a time per session.
class HttpFileSession {
public:
    const HttpFileAnswer* Find(std::string_view name) const;
    void Keep(const std::string& name, HttpFileAnswer answer);
    void Clear() { Answers.clear(); }

private:
    std::map<std::string, HttpFileAnswer, std::less<>> Answers;
};

// What sending needs besides the file.
struct HttpFileSendContext {
    // The .http file's folder: "< path" bodies are read relative to it.
    std::filesystem::path FileFolder;
    // The selected environment; null for none. The file's variables win over its values.
    const VariableSet* Environment = nullptr;
    std::string EnvironmentName;
    // Where {{$dotenv NAME}} looks for its .env file.
    std::filesystem::path ProjectFolder;
    // How every request is sent: its cancel signal, connect timeout, and the environment's TLS
    // settings and proxy. Variables and ExactBody are each request's own, set when it is sent:
    // the file's variables over the environment's, and the body a "< path" line reads.
    RequestOptions Options;
};

struct HttpFileOutcome {
    // The request's title, name or number, for the status bar and the runner's output.
    std::string Label;
    // The HTTP status of the answer; 0 when the request failed (Parts.ErrorText is set).
    int StatusCode = 0;
    RequestOutcomeParts Parts;
};

// Sends request `index` of `file`. A request whose chained placeholders name a request
// without an answer in `session` sends that one first; a named request's answer is kept in
// `session`. Problems (a placeholder left open, an unknown request name, a JSONPath that
// finds nothing, a missing body file, requests that depend on each other) fail the request
// with "Error: Line N: ..." in Parts.ErrorText. The answer's body is left to be laid out
// (LayOutOutcomeBody). Runs on any thread.
HttpFileOutcome SendHttpFileRequest(const HttpFile& file, std::size_t index,
                                    HttpFileSession& session, const HttpFileSendContext& context);

// The status code of a successful outcome ("HTTP 200" at the start of its result head).
int OutcomeStatusCode(const RequestOutcomeParts& outcome);
