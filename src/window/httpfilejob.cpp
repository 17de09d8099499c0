#include "window/httpfilejob.h"

#include "httpfile/httpfile.h"
#include "httpfile/httpfilesession.h"

RequestJob* MakeHttpFileJob(std::string text, int line, std::shared_ptr<HttpFileSession> session,
                            const std::filesystem::path& fileFolder,
                            const VariableContext& variables, const ConnectionSettings& connection,
                            std::shared_ptr<CookieJar> cookies,
                            std::shared_ptr<ConnectionPool> connections) {
    auto file = std::make_shared<HttpFile>(ParseHttpFile(text));
    const std::optional<std::size_t> request = RequestAtLine(*file, line);
    if (!request) {
        return nullptr;
    }
    auto named =
        variables.Named != nullptr ? std::make_shared<VariableSet>(*variables.Named) : nullptr;
    const HttpFileSendContext context{fileFolder,
                                      nullptr,
                                      variables.EnvironmentName,
                                      variables.ProjectFolder,
                                      {.Connection = connection}};
    return new RequestJob(std::move(text), [file, index = *request, session, named, context,
                                            cookies, connections](const CancelSignal& cancel) {
        HttpFileSendContext sending = context;
        sending.Environment = named.get();
        sending.Options.Cancel = &cancel;
        sending.Options.Cookies = cookies.get();
        sending.Options.Pool = connections.get();
        HttpFileOutcome outcome = SendHttpFileRequest(*file, index, *session, sending);
        // The status bar names the request of the file that answered.
        if (outcome.Parts.ErrorText.empty()) {
            outcome.Parts.StatusText = outcome.Label + "  |  " + outcome.Parts.StatusText;
        }
        return std::move(outcome.Parts);
    });
}
