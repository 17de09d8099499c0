#pragma once

#include "environment/connectionsettings.h"
#include "environment/environments.h"
#include "environment/variables.h"
#include "window/runreport.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>

class DialogSeam;
class HttpFileJob;
class HttpFileSession;
struct SignInHooks;
class ProjectSession;

// The sends of the requests of .http files: the request under the caret, or every request of
// the file (Run All), their prompts asked first, with the named answers of each file and the
// project's script globals. Once a job has finished, the project keeps the globals its scripts
// left and its report goes out.
class HttpFileRuns : public QObject {
    Q_OBJECT
public:
    HttpFileRuns(DialogSeam& dialogs, ProjectSession& session, QObject* parent = nullptr);

    // The job for the request at `caretLine` (counted from 0) of `file` read from `text`, or
    // for all its requests when there is no caret line; null, the reason in the status bar,
    // when nothing is sent.
    // Each request's answer is taken for the history up to historyBodyLimit bytes of body, or
    // not at all when it is 0.
    HttpFileJob* MakeJob(const QString& file, std::string text, std::optional<int> caretLine,
                         const VariableContext& variables, const AuthEntries& signIns,
                         const ConnectionSettings& connection, std::size_t historyBodyLimit);
    void Finish(const HttpFileJob& job);

signals:
    void StatusMessage(const QString& text);
    // How the requests of a finished job went.
    void RunReported(const RunReport& report);

private:
    // How the sign-ins of a job, on its thread, open the browser and show a device code: on
    // the window's thread.
    SignInHooks SignInPrompts();

    DialogSeam& Dialogs;
    ProjectSession& Session;
    // The named answers of each file, for requests chained to them.
    std::map<QString, std::shared_ptr<HttpFileSession>> HttpSessions;
};
