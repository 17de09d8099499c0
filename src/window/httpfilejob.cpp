#include "window/httpfilejob.h"

#include "httpfile/httpfilesession.h"
#include "window/dialogseam.h"

namespace {

// The status bar names the request of the file that answered, and what was not run.
std::string StatusWithNotes(const HttpFileOutcome& outcome) {
    std::string status = outcome.Label + "  |  " + outcome.Parts.StatusText;
    if (!outcome.Notes.empty()) {
        status.append("  |  ").append(outcome.Notes.front());
        if (outcome.Notes.size() > 1) {
            status.append(" (and " + std::to_string(outcome.Notes.size() - 1) + " more)");
        }
    }
    return status;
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

RequestJob* MakeHttpFileJob(std::string text, std::shared_ptr<const HttpFile> file,
                            std::size_t index, std::shared_ptr<HttpFileSession> session,
                            const std::filesystem::path& fileFolder,
                            const VariableContext& variables, VariableSet given,
                            const ConnectionSettings& connection,
                            std::shared_ptr<CookieJar> cookies,
                            std::shared_ptr<ConnectionPool> connections) {
    auto named =
        variables.Named != nullptr ? std::make_shared<VariableSet>(*variables.Named) : nullptr;
    auto answers = std::make_shared<const VariableSet>(std::move(given));
    const HttpFileSendContext context{fileFolder,
                                      nullptr,
                                      variables.EnvironmentName,
                                      variables.ProjectFolder,
                                      nullptr,
                                      {.Connection = connection}};
    return new RequestJob(std::move(text), [file, index, session, named, answers, context, cookies,
                                            connections](const CancelSignal& cancel) {
        HttpFileSendContext sending = context;
        sending.Environment = named.get();
        sending.Given = answers.get();
        sending.Options.Cancel = &cancel;
        sending.Options.Cookies = cookies.get();
        sending.Options.Pool = connections.get();
        HttpFileOutcome outcome = SendHttpFileRequest(*file, index, *session, sending);
        if (outcome.Parts.ErrorText.empty()) {
            outcome.Parts.StatusText = StatusWithNotes(outcome);
        }
        return std::move(outcome.Parts);
    });
}
