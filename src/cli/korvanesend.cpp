// korvane-send: sends the request text of one file with the engine the window uses.

#include "cli/sendoptions.h"
#include "environment/environments.h"
#include "request/cancelsignal.h"
#include "request/canceltimer.h"
#include "request/requestworker.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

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
    "  --help                     show this help and exit\n"
    "  --version                  show the version and exit\n"
    "SECONDS may have a fraction, such as 0.5.\n";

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

RequestOutcomeParts Execute(const std::string& requestText, const SendOptions& options,
                            const VariableContext& variables) {
    if (!options.MaxTime) {
        return ExecuteRequestParts(requestText, nullptr, options.ConnectTimeout, &variables);
    }
    CancelSignal cancel;
    const CancelTimer limit(cancel, *options.MaxTime,
                            "Request timed out after " + options.MaxTimeText + " s");
    return ExecuteRequestParts(requestText, &cancel, options.ConnectTimeout, &variables);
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

int Send(const SendOptions& options) {
    const std::string& input = options.Input;
    std::string requestText;
    if (!ReadAll(input, requestText)) {
        const std::string name = input == "-" ? "standard input" : "'" + input + "'";
        return Fail(ExitUsageError, "cannot read " + name + ": " + std::strerror(errno));
    }
    fs::path projectFolder;
    const Environments environments = FindEnvironments(options, projectFolder);
    VariableContext variables{nullptr, options.Environment.value_or(""), projectFolder};
    if (options.Environment) {
        variables.Named = environments.Find(*options.Environment);
        if (variables.Named == nullptr) {
            std::string offered;
            for (const std::string& name : environments.Names) {
                offered += (offered.empty() ? "" : ", ") + name;
            }
            return Fail(ExitUsageError, "unknown environment '" + *options.Environment + "'" +
                                            (offered.empty() ? " (no environment files found)"
                                                             : " (offered: " + offered + ")"));
        }
    }
    const RequestOutcomeParts outcome = Execute(requestText, options, variables);
    if (!outcome.ErrorText.empty()) {
        if (!WriteAll(STDOUT_FILENO, outcome.ErrorText + "\r\n")) {
            return Fail(ExitRequestFailed, "cannot write to standard output");
        }
        return ExitRequestFailed;
    }
    if (!WriteAll(STDOUT_FILENO, outcome.ResultHead) ||
        !WriteAll(STDOUT_FILENO, outcome.BodyText()) || !WriteAll(STDOUT_FILENO, "\r\n")) {
        return Fail(ExitRequestFailed, "cannot write to standard output");
    }
    WriteAll(STDERR_FILENO, outcome.StatusText + "\r\n");
    return ExitSuccess;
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
