#pragma once

#include "environment/connectionsettings.h"
#include "environment/environments.h"
#include "environment/variables.h"
#include "httpfile/httpfile.h"
#include "oauth/signinrun.h"
#include "oauth/tokenstore.h"
#include "request/requestjob.h"
#include "window/runreport.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConnectionPool;
class CookieJar;
class DialogSeam;
class HttpFileSession;

// The values "# @prompt" lines ask for, asked one after the other, the typing hidden for a
// name that looks secret; none once one is cancelled.
std::optional<VariableSet> AskPromptValues(const std::vector<PromptVariable>& prompts,
                                           DialogSeam& dialogs);

// The prompts that sending `requests` of `file` one after the other asks for, each name once.
std::vector<PromptVariable> PromptsOfRun(const HttpFile& file,
                                         const std::vector<std::size_t>& requests,
                                         const HttpFileSession& session);

// What a job of a .http file sends, and with what. The job owns copies of what it reads, so
// that the window may change them meanwhile.
struct HttpFileJobSetup {
    // The file's text, and the file read from it.
    std::string Text;
    std::shared_ptr<const HttpFile> File;
    // The requests to send, in order.
    std::vector<std::size_t> Requests;
    // The named answers of the file: requests chained to them read them, and a named request's
    // answer is kept there.
    std::shared_ptr<HttpFileSession> Session;
    std::filesystem::path FileFolder;
    VariableContext Variables;
    // The answers to the prompts of the requests.
    VariableSet Given;
    // The project's script globals: the run's scripts start with a copy, and what they leave
    // goes back into them once the job has finished (HttpFileJob::KeptGlobals).
    std::shared_ptr<VariableSet> Globals;
    ConnectionSettings Connection;
    // The requests send and keep these cookies and leave their connections here for the next.
    std::shared_ptr<CookieJar> Cookies;
    std::shared_ptr<ConnectionPool> Connections;
    // Each request's answer is taken for the history, its body up to this many bytes; none is
    // taken when it is 0.
    std::size_t HistoryBodyLimit = 0;
    // The environment's sign-ins, the session's tokens, and how a sign-in asks the user.
    AuthEntries SignIns = {};
    std::shared_ptr<TokenStore> Tokens = nullptr;
    SignInHooks SignInPrompts = {};
};

// A job of a .http file: its answer is the last request's, and its report tells how every
// request of the run went.
class HttpFileJob : public RequestJob {
    Q_OBJECT
public:
    HttpFileJob(std::string text, Job job, std::shared_ptr<const RunReport> report,
                std::shared_ptr<VariableSet> keptGlobals);

    // Complete once the job has finished.
    const RunReport& Report() const { return *Filled; }
    // Where the globals the run left are kept: those the run started with, which stay out of a
    // project opened since.
    const std::shared_ptr<VariableSet>& KeptGlobals() const { return Globals; }

private:
    std::shared_ptr<const RunReport> Filled;
    std::shared_ptr<VariableSet> Globals;
};

// The job that sends the requests one after the other, each after the requests it takes values
// from, their scripts run by one script runner made on the job's thread; a cancelled run stops
// after the request the cancel reached. `report` names the file; the job fills in the rest.
HttpFileJob* MakeHttpFileJob(HttpFileJobSetup setup, std::shared_ptr<RunReport> report);
