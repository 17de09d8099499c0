#pragma once

#include "environment/environments.h"
#include "httpfile/httpfile.h"
#include "httpfile/requestscripts.h"
#include "oauth/signinrun.h"
#include "oauth/tokenstore.h"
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
    // Values given for the run (on the command line, or answers to "# @prompt"): they win over
    // the file's variables and the environment's. Null for none.
    const VariableSet* Given = nullptr;
    // Runs the requests' scripts, with the globals of the run; null leaves them unrun (a note
    // says so). Its globals fill {{name}} over the file's variables.
    RequestScriptRunner* Scripts = nullptr;
    // How every request is sent: its cancel signal, connect timeout, and the environment's TLS
    // settings and proxy. The request's own settings ("# @timeout", ...) change them for it.
    RequestOptions Options;
    // The selected environment's sign-ins, and where their tokens are kept for the session;
    // without a store {{$auth.token("id")}} fails, naming the sign-in it needs.
    const AuthEntries* SignIns = nullptr;
    TokenStore* Tokens = nullptr;
    // How a sign-in opens the browser or shows a device code.
    SignInHooks SignInPrompts = {};
};

struct HttpFileOutcome {
    // The request's title, name or number, for the status bar and the runner's output.
    std::string Label;
    // The HTTP status of the answer; 0 when the request failed (Parts.ErrorText is set).
    int StatusCode = 0;
    RequestOutcomeParts Parts;
    // What the user should know besides the result, each naming its line: the request's
    // scripts that were not run.
    std::vector<std::string> Notes;
    // The tests of the request's response handlers and its "??" checks, in the order written;
    // empty when it has none or failed before an answer came.
    std::vector<TestResult> Tests;
    // What its scripts wrote with client.log.
    std::vector<std::string> Log;
};

// Sends request `index` of `file`. A request whose chained placeholders name a request
// without an answer in `session` sends that one first; a named request's answer is kept in
// `session`. Problems (a placeholder left open, an unknown request name, a JSONPath that
// finds nothing, a missing body file, requests that depend on each other, a "# @prompt"
// without a value in context.Given) fail the request with "Error: Line N: ..." in
// Parts.ErrorText. The answer's body is left to be laid out (LayOutOutcomeBody). Runs on any
// thread.
HttpFileOutcome SendHttpFileRequest(const HttpFile& file, std::size_t index,
                                    HttpFileSession& session, const HttpFileSendContext& context);

// The "# @prompt" variables that sending request `index` asks for: its own and those of the
// requests it reads answers from that have none in `session` yet, each name once.
std::vector<PromptVariable> PromptsFor(const HttpFile& file, std::size_t index,
                                       const HttpFileSession& session);

// Whether a value asked for by that name should be typed unseen: a password, a token, a key.
bool LooksSecret(std::string_view name);

// The status code of a successful outcome ("HTTP 200" at the start of its result head).
int OutcomeStatusCode(const RequestOutcomeParts& outcome);
