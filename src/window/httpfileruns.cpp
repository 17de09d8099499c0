#include "window/httpfileruns.h"

#include "httpfile/httpfile.h"
#include "httpfile/httpfilesession.h"
#include "oauth/signinrun.h"
#include "window/dialogseam.h"
#include "window/httpfilejob.h"
#include "window/nodepaths.h"
#include "window/projectsession.h"
#include "window/runreport.h"

#include <QPointer>
#include <QUrl>
#include <numeric>

HttpFileRuns::HttpFileRuns(DialogSeam& dialogs, ProjectSession& session, QObject* parent)
    : QObject(parent), Dialogs(dialogs), Session(session) {}

HttpFileJob* HttpFileRuns::MakeJob(const QString& file, std::string text,
                                   std::optional<int> caretLine, const VariableContext& variables,
                                   const AuthEntries& signIns, const ConnectionSettings& connection,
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
                            Session.Connections(), historyBodyLimit, signIns, Session.Tokens(),
                            SignInPrompts()},
                           std::move(report));
}

SignInHooks HttpFileRuns::SignInPrompts() {
    SignInHooks hooks;
    QPointer<HttpFileRuns> runs(this);
    hooks.OpenBrowser = [runs](const std::string& url) {
        QMetaObject::invokeMethod(runs, [runs, url] {
            // The address comes from the environment file: only a web page is opened, never
            // a file or a program's link.
            const QUrl page(QString::fromStdString(url));
            const bool web =
                page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http");
            if (runs && !(web && runs->Dialogs.OpenInDesktop(page))) {
                runs->Dialogs.ShowMessage(
                    QStringLiteral("No browser could be opened. To sign in, open this "
                                   "address:\r\n") +
                    QString::fromStdString(url));
            }
        });
    };
    hooks.ShowDevicePrompt = [runs](const DevicePrompt& prompt) {
        QMetaObject::invokeMethod(runs, [runs, prompt] {
            if (runs) {
                runs->Dialogs.ShowMessage(QString::fromStdString(
                    "To sign in to \"" + prompt.SignInId + "\", open " + prompt.VerificationUri +
                    " and enter the code " + prompt.UserCode +
                    ". The request goes on once you "
                    "have signed in."));
            }
        });
    };
    return hooks;
}

void HttpFileRuns::Finish(const HttpFileJob& job) {
    const RunReport& report = job.Report();
    Session.KeepScriptGlobals(job.KeptGlobals(), report.Globals);
    emit RunReported(report);
    if (report.AllRequests) {
        emit StatusMessage(RunAllSummary(report));
    }
}
