#include "window/httpfilejob.h"

#include "httpfile/httpfilesession.h"
#include "script/jsscriptrunner.h"
#include "window/capturedanswer.h"
#include "window/dialogseam.h"

#include <algorithm>
#include <set>

namespace {

// The status bar names the request of the file that answered, how its tests went and what was
// not run.
std::string StatusOf(const HttpFileOutcome& outcome) {
    std::string status = outcome.Label + "  |  " + outcome.Parts.StatusText;
    if (!outcome.Tests.empty()) {
        const auto passed = std::ranges::count_if(outcome.Tests, &TestResult::Passed);
        status.append("  |  Tests: " + std::to_string(passed) + " passed, " +
                      std::to_string(std::ssize(outcome.Tests) - passed) + " failed");
    }
    if (!outcome.Notes.empty()) {
        status.append("  |  ").append(outcome.Notes.front());
        if (outcome.Notes.size() > 1) {
            status.append(" (and " + std::to_string(outcome.Notes.size() - 1) + " more)");
        }
    }
    return status;
}

// Lines `first` to `last` of the text, counted from 1.
std::string LinesOf(std::string_view text, int first, int last) {
    std::size_t start = 0;
    for (int line = 1; line < first && start != std::string_view::npos; ++line) {
        start = text.find('\n', start);
        start = start == std::string_view::npos ? start : start + 1;
    }
    std::size_t end = start;
    for (int line = first; line <= last && end != std::string_view::npos; ++line) {
        end = text.find('\n', end);
        end = end == std::string_view::npos ? end : end + 1;
    }
    return start == std::string_view::npos ? std::string()
                                           : std::string(text.substr(start, end - start));
}

// The answer for the history, taken before the status text names the request and its tests;
// none when the history keeps no answers or the request is kept out of it.
std::shared_ptr<const CapturedAnswer> CaptureForHistory(const HttpFileRequest& request,
                                                        const HttpFileOutcome& outcome,
                                                        std::size_t historyBodyLimit) {
    if (historyBodyLimit == 0 || request.Settings.NoLog) {
        return nullptr;
    }
    return std::make_shared<const CapturedAnswer>(CaptureAnswer(outcome.Parts, historyBodyLimit));
}

RequestRun RunOf(const HttpFile& file, std::string_view text, std::size_t index,
                 HttpFileOutcome& outcome, std::shared_ptr<const CapturedAnswer> captured) {
    const HttpFileRequest& request = file.Requests[index];
    RequestRun run{outcome.Label,           request.RequestLine, outcome.StatusCode,
                   outcome.Parts.ErrorText, outcome.Parts.Total, std::move(outcome.Tests),
                   std::move(outcome.Log)};
    run.NoLog = request.Settings.NoLog;
    if (captured) {
        run.WrittenText = LinesOf(text, request.FirstLine, request.LastLine);
        run.Captured = std::move(captured);
    }
    return run;
}

} // namespace

std::optional<VariableSet> AskPromptValues(const std::vector<PromptVariable>& prompts,
                                           DialogSeam& dialogs) {
    VariableSet given;
    for (const PromptVariable& prompt : prompts) {
        const QString caption =
            QStringLiteral("Value for {{%1}}").arg(QString::fromStdString(prompt.Name));
        const QString question = QString::fromStdString(
            (prompt.Description.empty() ? prompt.Name : prompt.Description) + ":");
        const bool secret = LooksSecret(prompt.Name);
        const std::optional<QString> answer = secret ? dialogs.AskPassword(caption, question)
                                                     : dialogs.InputQuery(caption, question, {});
        if (!answer) {
            return std::nullopt;
        }
        given[prompt.Name] = {answer->toStdString(), secret};
    }
    return given;
}

std::vector<PromptVariable> PromptsOfRun(const HttpFile& file,
                                         const std::vector<std::size_t>& requests,
                                         const HttpFileSession& session) {
    std::vector<PromptVariable> prompts;
    std::set<std::string> asked;
    for (const std::size_t index : requests) {
        for (PromptVariable& prompt : PromptsFor(file, index, session)) {
            if (asked.insert(prompt.Name).second) {
                prompts.push_back(std::move(prompt));
            }
        }
    }
    return prompts;
}

HttpFileJob::HttpFileJob(std::string text, Job job, std::shared_ptr<const RunReport> report,
                         std::shared_ptr<VariableSet> keptGlobals)
    : RequestJob(std::move(text), std::move(job)), Filled(std::move(report)),
      Globals(std::move(keptGlobals)) {}

HttpFileJob* MakeHttpFileJob(HttpFileJobSetup setup, std::shared_ptr<RunReport> report) {
    const VariableContext& variables = setup.Variables;
    auto named =
        variables.Named != nullptr ? std::make_shared<VariableSet>(*variables.Named) : nullptr;
    auto answers = std::make_shared<const VariableSet>(std::move(setup.Given));
    auto globals = std::make_shared<const VariableSet>(*setup.Globals);
    HttpFileSendContext context{
        setup.FileFolder, nullptr, variables.EnvironmentName,       variables.ProjectFolder,
        nullptr,          nullptr, {.Connection = setup.Connection}};
    context.SignInPrompts = std::move(setup.SignInPrompts);
    auto signIns = std::make_shared<const AuthEntries>(std::move(setup.SignIns));
    report->Planned = setup.Requests.size();
    // The history reads the requests' lines; the job keeps the text for that only then.
    auto text = std::make_shared<const std::string>(setup.HistoryBodyLimit > 0 ? setup.Text
                                                                               : std::string());
    auto run = [file = setup.File, requests = setup.Requests, session = setup.Session, named,
                answers, globals, context, cookies = setup.Cookies, connections = setup.Connections,
                report, text, signIns, tokens = setup.Tokens,
                historyBodyLimit = setup.HistoryBodyLimit](
                   const CancelSignal& cancel, const std::function<void(std::string_view)>& tap) {
        // A script engine is used on the thread that made it: the job's.
        const std::unique_ptr<RequestScriptRunner> scripts = MakeScriptRunner();
        scripts->SetGlobals(*globals);
        HttpFileSendContext sending = context;
        sending.Environment = named.get();
        sending.Given = answers.get();
        sending.Scripts = scripts.get();
        sending.Options.Cancel = &cancel;
        sending.Options.Cookies = cookies.get();
        sending.Options.Pool = connections.get();
        sending.Options.OnBodyBytes = tap;
        sending.Options.KeepLastBodyBytes = RequestJob::LongestKeptBody;
        sending.SignIns = signIns.get();
        sending.Tokens = tokens.get();
        RequestOutcomeParts last;
        for (const std::size_t index : requests) {
            HttpFileOutcome outcome = SendHttpFileRequest(*file, index, *session, sending);
            auto captured = CaptureForHistory(file->Requests[index], outcome, historyBodyLimit);
            if (outcome.Parts.ErrorText.empty()) {
                outcome.Parts.StatusText = StatusOf(outcome);
            }
            report->Requests.push_back(RunOf(*file, *text, index, outcome, std::move(captured)));
            last = std::move(outcome.Parts);
            if (!cancel.Message().empty()) {
                break;
            }
        }
        report->Globals = scripts->Globals();
        return last;
    };
    return new HttpFileJob(std::move(setup.Text), std::move(run), std::move(report),
                           std::move(setup.Globals));
}
