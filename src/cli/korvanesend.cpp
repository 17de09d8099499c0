// korvane-send: sends the request text of one file, or every request of a .http file, with the
// engine the window uses.

#include "cli/sendoptions.h"
#include "cli/terminalprompt.h"
#include "environment/environments.h"
#include "format/responseformat.h"
#include "httpfile/httpfilesession.h"
#include "request/cancelsignal.h"
#include "request/canceltimer.h"
#include "request/connectionpool.h"
#include "request/cookiejar.h"
#include "request/exchangetext.h"
#include "request/requestworker.h"
#include "request/tlscontextsettings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <variant>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view HelpText =
    "Usage: korvane-send [OPTIONS] [FILE|-]\n"
    "Sends the HTTP request written in FILE, or read from standard input when FILE is - or\n"
    "missing, and writes what came back.\n"
    "\n"
    "  On success: the result text on standard output, the status line on standard error,\n"
    "              exit status 0.\n"
    "  On failure: the error text on standard output, exit status 1.\n"
    "  Usage errors (unknown option, unreadable file): a message on standard error,\n"
    "              exit status 2.\n"
    "\n"
    "A FILE named *.http, or one whose first line that is not blank is a # or // comment\n"
    "(a file written for another tool), may hold several requests separated by ### lines:\n"
    "each is sent in order and its result or error text written under a line \"### \" and\n"
    "the request's title, name or number; exit status 1 when any of them failed. What such\n"
    "a file adds (scripts, checks, \"< file\" body parts, # @settings) is described in the\n"
    "help page's .http section; a line this program cannot honour fails its request.\n"
    "A body that came compressed (Content-Encoding gzip, deflate or br) is written decoded.\n"
    "\n"
    "Options:\n"
    "  --max-time SECONDS         give up when the whole exchange, redirects included, takes\n"
    "                             longer: \"Error: Request timed out after SECONDS s\", exit 1\n"
    "  --connect-timeout SECONDS  give up connecting to a server (TLS handshake included)\n"
    "                             after SECONDS; default 3\n"
    "  --env NAME                 fill in {{variables}} from environment NAME of the\n"
    "                             environment files (http-client.env.json and\n"
    "                             http-client.private.env.json), looked up from the request\n"
    "                             file's folder upwards (standard input: the current folder)\n"
    "  --env-file PATH            read environments from PATH instead; may be repeated,\n"
    "                             later files win\n"
    "  --var NAME=VALUE           fill in {{NAME}} with VALUE, over the file's variables and\n"
    "                             the environment's; also answers \"# @prompt NAME\", which\n"
    "                             is otherwise asked for on the terminal; may be repeated\n"
    "  --name NAME                send only the request of the .http FILE named NAME\n"
    "                             (\"# @name NAME\"), after the requests it takes values from\n"
    "  --fail                     count an answer with status 400 or above as a failure:\n"
    "                             the result is written, exit status 1\n"
    "  -v, --verbose              also write what went over the wire to standard error:\n"
    "                             request lines after \"> \", answer lines after \"< \",\n"
    "                             sizes and timings after \"* \" (credentials masked), and\n"
    "                             why a TLS handshake failed\n"
    "  --cacert FILE              trust the authorities of PEM FILE besides the system's\n"
    "  -k, --insecure             do not verify the server's certificate; every answer\n"
    "                             then says \"TLS not verified\"\n"
    "  --cert FILE                send the client certificate of PEM FILE when a server asks\n"
    "                             for one; its key is asked for on the terminal when it is\n"
    "                             encrypted\n"
    "  --key FILE                 the client certificate's private key, when FILE of --cert\n"
    "                             does not hold it\n"
    "  --proxy URL                send requests through the HTTP proxy at\n"
    "                             http://[user:password@]host[:port] (port 1080 by default);\n"
    "                             HTTPS goes through a CONNECT tunnel. An empty URL connects\n"
    "                             directly\n"
    "  --cookie-jar FILE          read cookies from FILE (the cookie file format curl uses)\n"
    "                             before the first request and write the run's cookies to\n"
    "                             it after the last; a missing FILE starts empty\n"
    "  --help                     show this help and exit\n"
    "  --version                  show the version and exit\n"
    "SECONDS may have a fraction, such as 0.5.\n"
    "With --env, the environment's SSLConfiguration (verifyHostCertificate, caCertificate,\n"
    "clientCertificate, clientCertificateKey, hasCertificatePassphrase; files relative to the\n"
    "environment files' folder) and proxy apply; the options above win over them.\n"
    "Cookies a server sets are sent back by the later requests of the run to where they\n"
    "belong, unless a request writes its own Cookie header or has \"# @no-cookie-jar\".\n"
    "The requests of a .http file reuse their connections to the same server; a single\n"
    "request asks the server to close its connection (Connection: close).\n";

enum ExitStatus { ExitSuccess = 0, ExitRequestFailed = 1, ExitUsageError = 2 };

bool WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            return false;
        }
        bytes.remove_prefix(written < 0 ? 0 : static_cast<std::size_t>(written));
    }
    return true;
}

// The whole file or standard input as raw bytes; false with errno set when it cannot be read.
bool ReadAll(const std::string& input, std::string& bytes) {
    const int descriptor = input == "-" ? STDIN_FILENO : open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    constexpr std::size_t InputBlock = std::size_t{64} << 10;
    ssize_t received = 0;
    do {
        const std::size_t kept = bytes.size();
        bytes.resize(kept + InputBlock);
        received = read(descriptor, bytes.data() + kept, InputBlock);
        bytes.resize(kept + (received > 0 ? static_cast<std::size_t>(received) : 0));
    } while (received > 0 || (received < 0 && errno == EINTR));
    const int readError = errno;
    if (descriptor != STDIN_FILENO) {
        close(descriptor);
    }
    errno = readError;
    return received == 0;
}

int Fail(ExitStatus status, const std::string& message) {
    WriteAll(STDERR_FILENO, "korvane-send: " + message + "\n");
    return status;
}

// What `send` returns when given the signal that --max-time fires, or none without a limit.
template <typename SendOne>
auto WithTimeLimit(const SendOptions& options, SendOne send) -> decltype(send(nullptr)) {
    if (!options.MaxTime) {
        return send(nullptr);
    }
    CancelSignal cancel;
    const CancelTimer limit(cancel, *options.MaxTime,
                            "Request timed out after " + options.MaxTimeText + " s");
    return send(&cancel);
}

// A JSON body laid out, on two threads when it is large, in parts to be written one after
// the other rather than joined; nothing when the body is written as received.
std::vector<std::string> LaidOutBody(const RequestOutcomeParts& outcome) {
    if (!outcome.LayoutPending) {
        return {};
    }
    return FormatJsonBodyInParts(outcome.ResultBody.View()).value_or(std::vector<std::string>{});
}

// The result text on standard output and the status line on standard error, or the error
// text on standard output; false when standard output cannot be written. A body laid out in
// parts (`laidOut`) is written part after part, in place of the body as received.
bool WriteOutcome(const RequestOutcomeParts& outcome, const std::vector<std::string>& laidOut,
                  const SendOptions& options) {
    if (options.Verbose && !outcome.Hops.empty()) {
        WriteAll(STDERR_FILENO, ExchangeText(outcome.Hops, outcome.Total, false));
    }
    if (options.Verbose) {
        WriteAll(STDERR_FILENO, FailureReasonText(outcome.FailureReason));
    }
    if (!outcome.ErrorText.empty()) {
        return WriteAll(STDOUT_FILENO, outcome.ErrorText + "\r\n");
    }
    if (!WriteAll(STDOUT_FILENO, outcome.ResultHead)) {
        return false;
    }
    if (laidOut.empty() && !WriteAll(STDOUT_FILENO, outcome.ResultBody.View())) {
        return false;
    }
    for (const std::string& part : laidOut) {
        if (!WriteAll(STDOUT_FILENO, part)) {
            return false;
        }
    }
    if (!WriteAll(STDOUT_FILENO, "\r\n") || !WriteAll(STDOUT_FILENO, outcome.ResultTrailers)) {
        return false;
    }
    WriteAll(STDERR_FILENO, outcome.StatusText + "\r\n");
    return true;
}

bool Succeeded(const RequestOutcomeParts& outcome, const SendOptions& options) {
    return outcome.ErrorText.empty() &&
           !(options.FailOnErrorStatus && OutcomeStatusCode(outcome) >= 400);
}

// An outcome that failed before anything was sent.
RequestOutcomeParts FailedOutcome(const std::string& errorText) {
    RequestOutcomeParts outcome;
    outcome.ErrorText = errorText;
    return outcome;
}

// Every request of a .http file in order, or the one --name names, each result under its
// "###" line; a failed request leaves the others to run. With `environmentError` (an
// environment file could not be read) each request fails with it.
// Asks on the terminal for the "# @prompt" values the request needs that `given` lacks, and
// keeps the answers in `given` for the rest of the run; the error to fail the request with
// when one cannot be asked for.
std::optional<std::string> AskPrompts(const HttpFile& file, std::size_t index,
                                      const HttpFileSession& session, VariableSet& given) {
    for (const PromptVariable& prompt : PromptsFor(file, index, session)) {
        if (given.contains(prompt.Name)) {
            continue;
        }
        const std::string question =
            (prompt.Description.empty() ? prompt.Name : prompt.Description) + ": ";
        const std::optional<std::string> answer = AskOnTerminal(question, LooksSecret(prompt.Name));
        if (!answer) {
            return "Error: " + LinePrefix(prompt.Line) + "{{" + prompt.Name +
                   "}} is asked for (@prompt) and there is no terminal to ask on: give it with "
                   "--var " +
                   prompt.Name + "=VALUE";
        }
        given[prompt.Name] = {*answer, LooksSecret(prompt.Name)};
    }
    return std::nullopt;
}

int SendHttpFile(const SendOptions& options, std::string_view text,
                 const VariableContext& variables, const RequestOptions& sending, VariableSet given,
                 const std::string& environmentError) {
    const HttpFile file = ParseHttpFile(text);
    if (file.Requests.empty()) {
        return Fail(ExitUsageError, "'" + options.Input + "' holds no request");
    }
    std::vector<std::size_t> chosen;
    if (options.RequestName) {
        const std::optional<std::size_t> named = FindRequest(file, *options.RequestName);
        if (!named) {
            return Fail(ExitUsageError, "no request is named '" + *options.RequestName + "' in '" +
                                            options.Input + "'");
        }
        chosen.push_back(*named);
    } else {
        for (std::size_t index = 0; index < file.Requests.size(); ++index) {
            chosen.push_back(index);
        }
    }
    std::error_code error;
    HttpFileSendContext context{fs::absolute(options.Input, error).parent_path(),
                                variables.Named,
                                variables.EnvironmentName,
                                variables.ProjectFolder,
                                &given,
                                sending};
    // The file's requests are one run: they share connections, TLS contexts and sessions.
    ConnectionPool pool;
    context.Options.Pool = &pool;
    HttpFileSession session;
    bool allSucceeded = true;
    for (const std::size_t index : chosen) {
        std::string failure = environmentError;
        if (failure.empty()) {
            failure = AskPrompts(file, index, session, given).value_or("");
        }
        const HttpFileOutcome outcome =
            !failure.empty()
                ? HttpFileOutcome{RequestLabel(file, index), 0, FailedOutcome(failure), {}}
                : WithTimeLimit(options, [&](const CancelSignal* cancel) {
                      context.Options.Cancel = cancel;
                      return SendHttpFileRequest(file, index, session, context);
                  });
        for (const std::string& note : outcome.Notes) {
            WriteAll(STDERR_FILENO, "korvane-send: " + note + "\n");
        }
        if (!WriteAll(STDOUT_FILENO, "### " + outcome.Label + "\r\n") ||
            !WriteOutcome(outcome.Parts, LaidOutBody(outcome.Parts), options)) {
            return Fail(ExitRequestFailed, "cannot write to standard output");
        }
        allSucceeded = allSucceeded && Succeeded(outcome.Parts, options);
    }
    return allSucceeded ? ExitSuccess : ExitRequestFailed;
}

// The environments the options name, or those of the nearest folder from the request's
// folder up; problems with the files are reported and the rest goes on.
Environments FindEnvironments(const SendOptions& options, fs::path& projectFolder) {
    std::error_code error;
    const fs::path requestFolder = options.Input == "-"
                                       ? fs::current_path(error)
                                       : fs::absolute(options.Input, error).parent_path();
    projectFolder = requestFolder;
    Environments environments;
    if (!options.EnvironmentFiles.empty()) {
        environments = LoadEnvironmentFiles(std::vector<fs::path>(options.EnvironmentFiles.begin(),
                                                                  options.EnvironmentFiles.end()));
    } else if (const std::optional<fs::path> found = FindEnvironmentFolder(requestFolder)) {
        projectFolder = *found;
        environments = LoadEnvironments(*found);
    }
    for (const std::string& problem : environments.Problems) {
        WriteAll(STDERR_FILENO, "korvane-send: " + problem + "\n");
    }
    return environments;
}

// The environment's connection settings, its files taken relative to the project folder, with
// the options' values over them. An encrypted key's passphrase is asked for on the terminal.
ConnectionSettings ConnectionFor(const SendOptions& options, const ConnectionSettings& environment,
                                 const fs::path& projectFolder) {
    ConnectionSettings settings =
        options.Environment ? WithFilesIn(environment, projectFolder) : ConnectionSettings();
    if (options.CaCertificate) {
        settings.CaCertificate = *options.CaCertificate;
    }
    if (options.Insecure) {
        settings.VerifyHostCertificate = false;
    }
    if (options.ClientCertificate) {
        // The environment's key belongs to the environment's certificate.
        settings.ClientCertificate = *options.ClientCertificate;
        settings.ClientCertificateKey.clear();
        settings.HasCertificatePassphrase = false;
    }
    if (options.ClientCertificateKey) {
        settings.ClientCertificateKey = *options.ClientCertificateKey;
    }
    if (options.Proxy) {
        settings.Proxy = *options.Proxy;
    }
    if (!settings.ClientCertificate.empty() &&
        (settings.HasCertificatePassphrase || KeyNeedsPassphrase(settings.KeyFile()))) {
        settings.Passphrase = AskPassphraseOnTerminal(settings.KeyFile());
    }
    return settings;
}

int SendRequests(const SendOptions& options, CookieJar& cookies) {
    const std::string& input = options.Input;
    std::string requestText;
    if (!ReadAll(input, requestText)) {
        const std::string name = input == "-" ? "standard input" : "'" + input + "'";
        return Fail(ExitUsageError, "cannot read " + name + ": " + std::strerror(errno));
    }
    fs::path projectFolder;
    const Environments environments = FindEnvironments(options, projectFolder);
    VariableContext variables{nullptr, options.Environment.value_or(""), projectFolder};
    ChosenEnvironment environment;
    // Set when an environment file could not be read: every request fails with it, as in the
    // window, rather than go out without the values that file would give.
    std::string environmentError;
    if (options.Environment) {
        std::variant<ChosenEnvironment, EnvironmentFailure> selected =
            SelectEnvironment(environments, *options.Environment);
        if (auto* chosen = std::get_if<ChosenEnvironment>(&selected)) {
            environment = std::move(*chosen);
            variables.Named = &environment.Variables;
        } else if (const EnvironmentFailure& failure = std::get<EnvironmentFailure>(selected);
                   failure.Why == EnvironmentFailure::Cause::FileNotRead) {
            environmentError = "Error: " + failure.Text;
        } else {
            std::string offered;
            for (const std::string& name : environments.Names) {
                offered += (offered.empty() ? "" : ", ") + name;
            }
            return Fail(ExitUsageError, "unknown environment '" + *options.Environment + "'" +
                                            (offered.empty() ? " (no environment files found)"
                                                             : " (offered: " + offered + ")"));
        }
    }
    RequestOptions sending{.ConnectTimeout = options.ConnectTimeout, .Cookies = &cookies};
    if (environmentError.empty()) {
        sending.Connection = ConnectionFor(options, environment.Connection, projectFolder);
    }
    VariableSet given;
    for (const auto& [name, value] : options.Variables) {
        given[name] = {value, false};
    }
    const bool severalRequests = ReadsAsHttpFile(input, requestText);
    if (options.RequestName && !severalRequests) {
        return Fail(ExitUsageError, "--name needs a .http file (try --help)");
    }
    if (severalRequests) {
        return SendHttpFile(options, requestText, variables, sending, std::move(given),
                            environmentError);
    }
    // A single request takes what --var gives over the environment's values.
    VariableSet named = variables.Named != nullptr ? *variables.Named : VariableSet{};
    for (auto& [name, value] : given) {
        named[name] = std::move(value);
    }
    if (!named.empty()) {
        variables.Named = &named;
    }
    sending.Variables = &variables;
    const RequestOutcomeParts outcome =
        !environmentError.empty() ? FailedOutcome(environmentError)
                                  : WithTimeLimit(options, [&](const CancelSignal* cancel) {
                                        sending.Cancel = cancel;
                                        return ExchangeRequestParts(requestText, sending);
                                    });
    if (!WriteOutcome(outcome, LaidOutBody(outcome), options)) {
        return Fail(ExitRequestFailed, "cannot write to standard output");
    }
    return Succeeded(outcome, options) ? ExitSuccess : ExitRequestFailed;
}

// Writes the jar next to its file first, so that a failed write leaves the old file whole.
bool WriteCookieJar(const CookieJar& cookies, const fs::path& file) {
    const fs::path written = file.string() + ".new";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        cookies.Write(out, std::chrono::system_clock::now());
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code error;
    fs::rename(written, file, error);
    if (error) {
        errno = error.value();
        fs::remove(written, error);
        return false;
    }
    return true;
}

int Send(const SendOptions& options) {
    CookieJar cookies;
    if (options.CookieJarFile) {
        std::ifstream in(*options.CookieJarFile, std::ios::binary);
        std::error_code error;
        if (!in && fs::exists(*options.CookieJarFile, error)) {
            return Fail(ExitUsageError, "cannot read cookie jar '" + *options.CookieJarFile +
                                            "': " + std::strerror(errno));
        }
        cookies.Read(in, std::chrono::system_clock::now());
    }
    const int status = SendRequests(options, cookies);
    if (options.CookieJarFile && status != ExitUsageError &&
        !WriteCookieJar(cookies, *options.CookieJarFile)) {
        return Fail(ExitRequestFailed, "cannot write cookie jar '" + *options.CookieJarFile +
                                           "': " + std::strerror(errno));
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const SendOptions options = ParseSendOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.Todo) {
    case SendOptions::Action::Help:
        return WriteAll(STDOUT_FILENO, HelpText) ? ExitSuccess : ExitRequestFailed;
    case SendOptions::Action::Version:
        return WriteAll(STDOUT_FILENO, "korvane-send " KORVANE_FILE_VERSION "\n")
                   ? ExitSuccess
                   : ExitRequestFailed;
    case SendOptions::Action::UsageError:
        return Fail(ExitUsageError, options.Problem);
    case SendOptions::Action::Send:
        break;
    }
    return Send(options);
}
