#include "cli/filerun.h"

#include "cli/terminalprompt.h"
#include "cli/testlines.h"
#include "format/responseformat.h"
#include "httpfile/httpfilesession.h"
#include "request/cancelsignal.h"
#include "request/canceltimer.h"
#include "request/connectionpool.h"
#include "request/exchangetext.h"
#include "request/requestworker.h"
#include "request/streamtype.h"
#include "script/jsscriptrunner.h"
#include "text/asciitext.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

RequestOutcomeParts& PartsOf(RequestOutcomeParts& outcome) {
    return outcome;
}

RequestOutcomeParts& PartsOf(HttpFileOutcome& outcome) {
    return outcome.Parts;
}

// An answer that --max-time ended while it arrived is kept when it is a stream of events or
// lines, which may never end on its own; any other answer cut short has timed out.
void KeepOnlyEndedStreams(RequestOutcomeParts& outcome, const CancelSignal& limit) {
    if (!outcome.EndedAfterBytes || outcome.Hops.empty() ||
        StreamTypeOf(outcome.Hops.back().ResponseHeaders.Value("Content-Type")) !=
            StreamType::None) {
        return;
    }
    outcome = RequestOutcomeParts{};
    outcome.ErrorText = std::string("Error: ").append(limit.Message());
}

// What `send` returns when given the signal that --max-time fires, or none without a limit.
template <typename SendOne>
auto WithTimeLimit(const SendOptions& options, SendOne send) -> decltype(send(nullptr)) {
    if (!options.MaxTime) {
        return send(nullptr);
    }
    CancelSignal cancel(CancelSignal::Effect::EndAnswer);
    const CancelTimer limit(cancel, *options.MaxTime,
                            "Request timed out after " + options.MaxTimeText + " s");
    auto outcome = send(&cancel);
    KeepOnlyEndedStreams(PartsOf(outcome), cancel);
    return outcome;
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
// text on standard output; neither with --quiet. False when standard output cannot be
// written.
bool WriteOutcome(const RequestOutcomeParts& outcome, const SendOptions& options,
                  RunOutput& output) {
    if (options.Verbose && !outcome.Hops.empty()) {
        output.Err(ExchangeText(outcome.Hops, outcome.Total, false));
    }
    if (options.Verbose) {
        output.Err(FailureReasonText(outcome.FailureReason));
    }
    if (options.Quiet) {
        return true;
    }
    if (!outcome.ErrorText.empty()) {
        return output.Out(outcome.ErrorText + "\r\n");
    }
    if (!output.Out(outcome.ResultHead)) {
        return false;
    }
    // A body laid out in parts is written part after part, in place of the body as received.
    const std::vector<std::string> laidOut = LaidOutBody(outcome);
    if (laidOut.empty() && !output.Out(outcome.ResultBody.View())) {
        return false;
    }
    for (const std::string& part : laidOut) {
        if (!output.Out(part)) {
            return false;
        }
    }
    if (!output.Out("\r\n") || !output.Out(outcome.ResultTrailers)) {
        return false;
    }
    output.Err(outcome.StatusText + "\r\n");
    return true;
}

// An outcome that failed before anything was sent.
RequestOutcomeParts FailedOutcome(const std::string& errorText) {
    RequestOutcomeParts outcome;
    outcome.ErrorText = errorText;
    return outcome;
}

// What the test lines and reports tell of a request; --fail counts an error status as its
// failure.
RequestResult ResultOf(std::string label, int line, const RequestOutcomeParts& outcome,
                       int statusCode, const SendOptions& options) {
    RequestResult result{
        std::move(label), line, outcome.ErrorText, statusCode, outcome.Total, {}, {}};
    if (result.Failure.empty() && options.FailOnErrorStatus && statusCode >= 400) {
        result.Failure = "HTTP " + std::to_string(statusCode) + " counts as a failure (--fail)";
    }
    return result;
}

bool Failed(const RequestResult& request) {
    return !request.Failure.empty() ||
           std::ranges::any_of(request.Tests, [](const TestResult& test) { return !test.Passed; });
}

// Writes the request's test lines and keeps its result; stops the run when --bail meets a
// failure, or when its text could not be written.
void Finish(RequestResult request, bool written, bool withTestLines, RunShared& shared,
            FileResult& result, RunOutput& output) {
    if (withTestLines) {
        output.Err(TestLines(result.Path, request, RunSuffix(result.Run, shared.Options.Repeat)));
    }
    if (shared.Options.Bail && Failed(request)) {
        shared.Stop = true;
    }
    if (!written) {
        shared.OutputLost = true;
        shared.Stop = true;
    }
    result.Requests.push_back(std::move(request));
}

VariableSet GivenVariables(const SendOptions& options) {
    VariableSet given;
    for (const auto& [name, value] : options.Variables) {
        given[name] = {value, false};
    }
    return given;
}

RequestOptions SendingOptions(RunShared& shared, const SendSetup& setup) {
    RequestOptions sending{.ConnectTimeout = shared.Options.ConnectTimeout,
                           .Cookies = &shared.Cookies};
    sending.Connection = setup.Connection;
    if (shared.Options.Http2) {
        sending.Version = HttpVersion::Http2;
    }
    return sending;
}

// Asks on the terminal for the "# @prompt" values the request needs that `given` lacks, and
// keeps the answers in `given` for the rest of the file run; the error to fail the request
// with when one cannot be asked for.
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

// A sign-in that needs the user says so on standard error: there is no browser to open from
// here, nor a window to show a code in.
SignInHooks TerminalSignInPrompts(std::mutex& terminal) {
    SignInHooks hooks;
    hooks.OpenBrowser = [&terminal](const std::string& url) {
        const std::lock_guard lock(terminal);
        std::fprintf(stderr, "To sign in, open this address in a browser:\n  %s\n", url.c_str());
        std::fflush(stderr);
    };
    hooks.ShowDevicePrompt = [&terminal](const DevicePrompt& prompt) {
        const std::lock_guard lock(terminal);
        std::fprintf(stderr, "To sign in to \"%s\", open %s and enter the code %s\n",
                     prompt.SignInId.c_str(), prompt.VerificationUri.c_str(),
                     prompt.UserCode.c_str());
        std::fflush(stderr);
    };
    return hooks;
}

// Every chosen request of a .http file in order, each result under its "###" line; a failed
// request leaves the others to run. With the setup's environment error (an environment file
// could not be read) each request fails with it.
FileResult SendHttpFile(const PreparedFile& file, unsigned run, RunShared& shared,
                        RunOutput& output) {
    const SendOptions& options = shared.Options;
    const SendSetup& setup = *file.Setup;
    const HttpFile& requests = *file.Requests;
    VariableSet given = GivenVariables(options);
    HttpFileSendContext context{file.Folder,
                                setup.Environment ? &setup.Environment->Variables : nullptr,
                                options.Environment.value_or(""),
                                setup.ProjectFolder,
                                &given,
                                nullptr,
                                SendingOptions(shared, setup)};
    // The file's requests are one run: they share connections, TLS contexts and sessions, and
    // the globals their scripts set.
    ConnectionPool pool;
    context.Options.Pool = &pool;
    if (setup.Environment) {
        context.SignIns = &setup.Environment->Auth;
    }
    context.Tokens = &shared.Tokens;
    context.SignInPrompts = TerminalSignInPrompts(shared.Terminal);
    const std::unique_ptr<RequestScriptRunner> scripts =
        MakeScriptRunner(ScriptLimits{.Timeout = options.ScriptTimeout});
    context.Scripts = scripts.get();
    HttpFileSession session;
    FileResult result{file.Path, run, {}};
    for (const std::size_t index : file.Chosen) {
        if (shared.Stop) {
            break;
        }
        std::string failure = setup.EnvironmentError;
        if (failure.empty()) {
            const std::lock_guard terminal(shared.Terminal);
            failure = AskPrompts(requests, index, session, given).value_or("");
        }
        HttpFileOutcome outcome;
        if (failure.empty()) {
            outcome = WithTimeLimit(options, [&](const CancelSignal* cancel) {
                context.Options.Cancel = cancel;
                return SendHttpFileRequest(requests, index, session, context);
            });
        } else {
            outcome.Label = RequestLabel(requests, index);
            outcome.Parts = FailedOutcome(failure);
        }
        for (const std::string& note : outcome.Notes) {
            output.Err("korvane-send: " + note + "\n");
        }
        const bool written = (options.Quiet || output.Out("### " + outcome.Label + "\r\n")) &&
                             WriteOutcome(outcome.Parts, options, output);
        RequestResult request = ResultOf(outcome.Label, requests.Requests[index].RequestLine,
                                         outcome.Parts, outcome.StatusCode, options);
        request.Tests = std::move(outcome.Tests);
        request.Log = std::move(outcome.Log);
        Finish(std::move(request), written, true, shared, result, output);
        if (!written) {
            break;
        }
    }
    return result;
}

// What a file of one request is called by: its request line, the first line that is not
// blank, and that line's number; the file's path when it has none.
std::pair<std::string, int> RequestLineOf(const PreparedFile& file) {
    const std::vector<std::string_view> lines = SplitLines(file.Text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const std::string_view line = TrimControls(lines[i]); !line.empty()) {
            return {std::string(line), static_cast<int>(i + 1)};
        }
    }
    return {file.Path, 1};
}

// The one request of a file that does not read as a .http file. It takes what --var gives
// over the environment's values.
FileResult SendRequestFile(const PreparedFile& file, unsigned run, RunShared& shared,
                           RunOutput& output) {
    const SendOptions& options = shared.Options;
    const SendSetup& setup = *file.Setup;
    VariableSet named = setup.Environment ? setup.Environment->Variables : VariableSet{};
    for (auto& [name, value] : GivenVariables(options)) {
        named[name] = std::move(value);
    }
    const VariableContext variables{setup.Environment || !named.empty() ? &named : nullptr,
                                    options.Environment.value_or(""), setup.ProjectFolder};
    RequestOptions sending = SendingOptions(shared, setup);
    sending.Variables = &variables;
    const RequestOutcomeParts outcome =
        !setup.EnvironmentError.empty() ? FailedOutcome(setup.EnvironmentError)
                                        : WithTimeLimit(options, [&](const CancelSignal* cancel) {
                                              sending.Cancel = cancel;
                                              return ExchangeRequestParts(file.Text, sending);
                                          });
    const bool written = WriteOutcome(outcome, options, output);
    auto [label, line] = RequestLineOf(file);
    FileResult result{file.Path, run, {}};
    Finish(ResultOf(std::move(label), line, outcome, OutcomeStatusCode(outcome), options), written,
           shared.SeveralFiles, shared, result, output);
    return result;
}

} // namespace

FileResult SendFile(const PreparedFile& file, unsigned run, RunShared& shared, RunOutput& output) {
    if (shared.SeveralFiles && !shared.Options.Quiet &&
        !output.Out("#### " + file.Path + RunSuffix(run, shared.Options.Repeat) + "\r\n")) {
        shared.OutputLost = true;
        shared.Stop = true;
        return {file.Path, run, {}};
    }
    return file.Requests ? SendHttpFile(file, run, shared, output)
                         : SendRequestFile(file, run, shared, output);
}
