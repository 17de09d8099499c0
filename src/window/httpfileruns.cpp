#include "window/httpfileruns.h"

#include "httpfile/httpfile.h"
#include "httpfile/httpfilesession.h"
#include "window/httpfilejob.h"
#include "window/nodepaths.h"
#include "window/projectsession.h"
#include "window/runreport.h"

#include <numeric>

HttpFileRuns::HttpFileRuns(DialogSeam& dialogs, ProjectSession& session, QObject* parent)
    : QObject(parent), Dialogs(dialogs), Session(session) {}

HttpFileJob* HttpFileRuns::MakeJob(const QString& file, std::string text,
                                   std::optional<int> caretLine, const VariableContext& variables,
                                   const ConnectionSettings& connection,
                                   std::size_t historyBodyLimit) {
    auto httpFile = std::make_shared<const HttpFile>(ParseHttpFile(text));
    std::vector<std::size_t> requests;
    if (caretLine) {
        if (const std::optional<std::size_t> request = RequestAtLine(*httpFile, *caretLine + 1)) {
            requests.push_back(*request);
        }
    } else {
        requests.resize(httpFile->Requests.size());
        std::iota(requests.begin(), requests.end(), std::size_t{0});
    }
    if (requests.empty()) {
        emit StatusMessage(caretLine ? QStringLiteral("No request under the caret")
                                     : QStringLiteral("No request in the file"));
        return nullptr;
    }
    std::shared_ptr<HttpFileSession>& session = HttpSessions[file];
    if (!session) {
        session = std::make_shared<HttpFileSession>();
    }
    // A run asks everything before its first request, so that it is not left waiting midway.
    std::optional<VariableSet> given =
        AskPromptValues(PromptsOfRun(*httpFile, requests, *session), Dialogs);
    if (!given) {
        emit StatusMessage(QStringLiteral("Not sent: a value the request asks for was not given"));
        return nullptr;
    }
    auto report = std::make_shared<RunReport>();
    report->File = file;
    report->AllRequests = !caretLine;
    return MakeHttpFileJob({std::move(text), std::move(httpFile), std::move(requests), session,
                            ToPath(file).parent_path(), variables, std::move(*given),
                            Session.ScriptGlobals(), connection, Session.Cookies(),
                            Session.Connections(), historyBodyLimit},
                           std::move(report));
}

void HttpFileRuns::Finish(const HttpFileJob& job) {
    const RunReport& report = job.Report();
    Session.KeepScriptGlobals(job.KeptGlobals(), report.Globals);
    emit RunReported(report);
    if (report.AllRequests) {
        emit StatusMessage(RunAllSummary(report));
    }
}
