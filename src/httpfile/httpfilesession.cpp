/*
 * Sends one request of a parsed .http file, first sending any named requests whose answers its
 * chained placeholders read, and keeps each named answer in the session for later placeholders.
 * Sender::Send leads to SendInChain, which calls TakeAnswers, which calls Answer, which can call
 * Send again for the request a placeholder names; Chain holds the requests still waiting, so a
 * cycle is reported instead of recursing forever. Filling collects what the request needs to be
 * filled in: answers, environment and run values, the file variable resolver and the sign-in token
 * source. The filled text is parsed, resolved, given its body files, sent, and then tested by
 * response handlers and checks. PromptsFor walks the same dependencies ahead of sending, so every
 * @prompt value can be asked for first.
 */
#include "httpfile/httpfilesession.h"

#include "environment/variables.h"
#include "httpfile/answerchecks.h"
#include "httpfile/bodyfiles.h"
#include "httpfile/dialectrequest.h"
#include "httpfile/filevariables.h"
#include "httpfile/jsonpath.h"
#include "oauth/signintokensource.h"
#include "request/headerlist.h"
#include "request/requesttext.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <variant>

namespace {

// What a request of no environment, or of one without sign-ins, signs in with.
const AuthEntries NoSignIns;

// The request text parser names a line of the text it was given ("Error: Header name on
// line 2 must not ..."); the user mends the line of the file.
std::string WithFileLine(std::string error, const std::vector<int>& textLines) {
    constexpr std::string_view OnLine = " on line ";
    const std::size_t at = error.find(OnLine);
    if (at == std::string::npos) {
        return error;
    }
    const std::size_t digits = at + OnLine.size();
    std::size_t number = 0;
    const auto [end, problem] =
        std::from_chars(error.data() + digits, error.data() + error.size(), number);
    // The number counts from 1 into textLines. A 0, a number past the last text line, or digits
    // that do not parse leave the message unchanged.
    if (problem == std::errc() && number >= 1 && number <= textLines.size()) {
        // end - data - digits is the count of digits read, so exactly the old number is replaced.
        error.replace(digits, static_cast<std::size_t>(end - error.data()) - digits,
                      std::to_string(textLines[number - 1]));
    }
    return error;
}

// The names of the file variables that `text` uses, directly or through the values of other
// file variables; only these are filled in, so that an unused one cannot fail the request.
std::set<std::string, std::less<>> UsedVariables(const std::vector<FileVariable>& variables,
                                                 std::string_view text) {
    // A depth-first work list over the text and the values of the variables it reaches. The set's
    // insert result stops a variable from being scanned twice, so values that name each other
    // still end. Example: text uses {{a}}, a = "{{b}}/x", b = "y" gives {a, b}.
    std::set<std::string, std::less<>> used;
    std::vector<std::string_view> pending{text};
    while (!pending.empty()) {
        const std::string_view scanned = pending.back();
        pending.pop_back();
        for (const PlaceholderSpan& span : FindPlaceholders(scanned)) {
            const std::string_view name =
                TrimControls(scanned.substr(span.Start + 2, span.Length - 4));
            // With a name defined twice, the first definition in the list is the one whose value
            // is scanned.
            const auto variable =
                std::find_if(variables.begin(), variables.end(),
                             [&](const FileVariable& defined) { return defined.Name == name; });
            if (variable != variables.end() && used.insert(variable->Name).second) {
                pending.push_back(variable->Value);
            }
        }
    }
    return used;
}

// The header lines of an answer, taken from the result head the engine lays out: "HTTP 200",
// a blank line, the header lines, a blank line.
std::vector<std::string> AnswerHeaderLines(const RequestOutcomeParts& outcome) {
    std::vector<std::string> headerLines;
    const std::vector<std::string_view> lines = SplitLines(outcome.ResultHead);
    // Index 2 skips the "HTTP 200" line and the blank line after it. The loop stops at the next
    // blank line. A head with fewer than three lines gives no headers.
    for (std::size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) {
        headerLines.emplace_back(lines[i]);
    }
    return headerLines;
}

// The answer a chained placeholder reads.
HttpFileAnswer AnswerOf(const RequestOutcomeParts& outcome, int statusCode) {
    // The body is copied into the answer, so it stays readable in the session after the outcome is
    // gone.
    return {statusCode, AnswerHeaderLines(outcome), std::string(outcome.ResultBody.View())};
}

// What the user reads about the scripts of a request sent without a script runner.
std::vector<std::string> NotRunNotes(const HttpFileRequest& request) {
    std::vector<std::string> notes;
    for (const RequestScript& script : request.Scripts) {
        notes.push_back(LinePrefix(script.Line) +
                        (script.Runs == RequestScript::Moment::BeforeSending
                             ? "the pre-request script was not run"
                             : "the response handler was not run") +
                        ": scripts are not run here");
    }
    return notes;
}

// The request as written, for a pre-request script: placeholders not filled in yet.
ScriptRequest ScriptRequestOf(std::string_view requestText) {
    std::variant<ParsedRequest, RequestTextError> parsed = ParseRequestText(requestText);
    const ParsedRequest* request = std::get_if<ParsedRequest>(&parsed);
    // Text that does not parse gives scripts an empty request instead of a failure; the parse
    // error is reported later, after filling, with its file line.
    if (request == nullptr) {
        return {};
    }
    return {request->Method, request->Url, request->Headers.Entries(), request->Body};
}

// The URL the status line shows: as written, unless only the sending made it a whole URL.
std::string ShownUrl(const ParsedRequest& written, const ParsedRequest& sent) {
    const bool whole =
        written.Url.find("://") != std::string::npos || written.Url.starts_with("{{");
    return whole ? written.Url : sent.Url;
}

// Sends one request of a file after the requests its placeholders need.
class Sender {
public:
    // Holds references only, so a Sender must not outlive the file, session or context it was
    // given.
    Sender(const HttpFile& file, HttpFileSession& session, const HttpFileSendContext& context)
        : File(file), Session(session), Context(context) {}

    HttpFileOutcome Send(std::size_t index) {
        // The push and pop around the send keep this index in Chain while its dependencies are
        // sent, which is how Answer spots a cycle.
        Chain.push_back(index);
        HttpFileOutcome outcome{RequestLabel(File, index), 0, {}, {}, {}, {}};
        try {
            // A problem clears any parts the exchange produced and sets the status to 0. What was
            // added to the outcome's log and tests before that is kept.
            if (std::optional<std::string> problem = SendInChain(index, outcome)) {
                outcome.StatusCode = 0;
                outcome.Parts = RequestOutcomeParts{};
                outcome.Parts.ErrorText = "Error: " + *problem;
            }
        } catch (const std::bad_alloc&) {
            outcome.StatusCode = 0;
            outcome.Parts = RequestOutcomeParts{};
            outcome.Parts.ErrorText = OutOfMemoryError;
        }
        Chain.pop_back();
        return outcome;
    }

private:
    // The request as it is sent: the values of its placeholders, the files its body reads.
    struct Filling {
        // Keyed by the placeholder's inside exactly as written, which is the key Fill looks up.
        std::map<std::string, std::string, std::less<>> Answers;
        // Environment values overlaid by the values the run fixes.
        VariableSet Named;
        // Holds the address of Named, and later of Tokens, so a Filling is built in place and not
        // moved.
        VariableContext Variables;
        std::optional<FileVariableResolver> FileVariables;
        // Gives {{$auth.token("id")}} its token; the requests it sent are shown before the
        // request's own.
        std::optional<SignInTokenSource> Tokens;
    };

    // Sends the request into `outcome`; the problem, naming its line, when it cannot be sent.
    std::optional<std::string> SendInChain(std::size_t index, HttpFileOutcome& outcome) {
        const HttpFileRequest& request = File.Requests[index];
        // A request the parser marked as unsendable fails before prompts, scripts or any
        // dependency run.
        if (!request.Problem.empty()) {
            return request.Problem;
        }
        const VariableSet noneGiven;
        const VariableSet& given = Context.Given != nullptr ? *Context.Given : noneGiven;
        // Every @prompt needs a given value. This is checked before any script runs or any
        // dependency is sent.
        for (const PromptVariable& prompt : request.Settings.Prompts) {
            if (!given.contains(prompt.Name)) {
                return LinePrefix(prompt.Line) + "no value was given for {{" + prompt.Name +
                       "}}, which the request asks for (@prompt)";
            }
        }
        // What the run fixes wins over the file's variables: the values given, then those the
        // request's pre-request scripts set, then the run's globals.
        VariableSet fixed = Context.Scripts != nullptr ? Context.Scripts->Globals() : VariableSet{};
        // Scripts write into fixed on top of the globals, and the given values are copied in after
        // them, so a given value beats both.
        if (std::optional<std::string> problem = RunPreRequestScripts(request, fixed, outcome)) {
            return problem;
        }
        for (const auto& [name, value] : given) {
            fixed[name] = value;
        }
        Filling filling;
        // A global or given value with the same name as an environment value replaces it.
        filling.Named = Context.Environment ? *Context.Environment : VariableSet{};
        for (const auto& [name, value] : fixed) {
            filling.Named[name] = value;
        }
        filling.Variables = {&filling.Named, Context.EnvironmentName, Context.ProjectFolder};
        filling.Variables.HttpFileForms = true;
        const RequestOptions options = OptionsFor(request);
        // Sign-in tokens exist only when the run has a token store. Without sign-in entries the
        // source gets an empty set.
        if (Context.Tokens != nullptr) {
            filling.Tokens.emplace(
                Context.EnvironmentName, Context.SignIns != nullptr ? *Context.SignIns : NoSignIns,
                filling.Variables, options, Context.SignInPrompts, *Context.Tokens);
            filling.Variables.Tokens = &*filling.Tokens;
        }
        // The file variable resolver fills chained placeholders in variable values from the same
        // map. The capture is by reference, so answers added later are seen.
        const auto fillAnswers = [&filling](std::string_view text) {
            return Fill(text, filling.Answers);
        };
        filling.FileVariables.emplace(*request.Variables, fixed, filling.Variables, filling.Named,
                                      fillAnswers);
        // Pointers are collected because TakeAnswers takes its own copy of the list and adds the
        // references of the file variables the text uses.
        std::vector<const ChainReference*> references;
        for (const ChainReference& reference : request.References) {
            references.push_back(&reference);
        }
        // Dependencies are sent here. This must come before Need and Fill, which both read
        // filling.Answers.
        if (std::optional<std::string> problem =
                TakeAnswers(request, request.RequestText, references, filling)) {
            return problem;
        }
        try {
            filling.FileVariables->Need(request.RequestText);
        } catch (const Failure& error) {
            // A Failure while resolving the file variables the text uses becomes the problem.
            return error.what();
        }
        // Only chained placeholders are replaced here. Environment and file variable placeholders
        // stay for ResolveRequestVariables.
        const std::string text = Fill(request.RequestText, filling.Answers);
        std::variant<ParsedRequest, RequestTextError> parsed = ParseRequestText(text);
        // A parse error goes into the error text directly, its line mapped to the file's, and
        // nullopt is returned so that Send does not add a second "Error: ".
        if (const auto* error = std::get_if<RequestTextError>(&parsed)) {
            outcome.Parts.ErrorText = WithFileLine(error->Text, request.TextLines);
            return std::nullopt;
        }
        ParsedRequest& written = std::get<ParsedRequest>(parsed);
        ParsedRequest sent;
        RequestOptions sending = options;
        try {
            // With body files the body is rebuilt from its text parts and files, so the form lines
            // are joined only when there are none.
            if (request.BodyFiles.empty()) {
                JoinFormBodyLines(written);
            }
            CheckFilledSize(text, filling.Named);
            sent = ResolveRequestVariables(written, filling.Variables);
            // The body is replaced by the text parts and file contents. A written Content-Length
            // counted the file lines, not the files, so it is dropped.
            if (!request.BodyFiles.empty()) {
                std::optional<std::string> problem = BodyWithFiles(request, filling, sent.Body);
                if (problem) {
                    return problem;
                }
                sent.HasBody = true;
                sent.Headers.Remove("Content-Length");
            }
            // The URL is completed, basic credentials encoded and the sign-in applied to the
            // sending options; GraphQL wrapping comes last and works on the resolved body.
            CompleteUrl(sent);
            EncodeBasicCredentials(sent);
            TakeSignIn(sent, sending);
            if (request.GraphQl) {
                WrapGraphQlQuery(sent);
            }
        } catch (const Failure& error) {
            return error.what();
        }
        if (Context.Scripts == nullptr) {
            outcome.Notes = NotRunNotes(request);
        }
        outcome.Parts = ExchangeParsedRequest(sent, ShownUrl(written, sent), sending);
        // Sign-in exchanges go first so the hops read in the order they happened.
        if (filling.Tokens) {
            const std::vector<ExchangeHop>& signIn = filling.Tokens->Hops();
            outcome.Parts.Hops.insert(outcome.Parts.Hops.begin(), signIn.begin(), signIn.end());
        }
        // Only an exchange without an error is tested and kept. A named request's new answer
        // replaces its older one, so later placeholders read the newest.
        if (outcome.Parts.ErrorText.empty()) {
            outcome.StatusCode = OutcomeStatusCode(outcome.Parts);
            TestTheAnswer(request, sent, outcome);
            if (!request.Name.empty()) {
                Session.Keep(request.Name, AnswerOf(outcome.Parts, outcome.StatusCode));
            }
        }
        return std::nullopt;
    }

    // Runs the request's pre-request scripts on the request as written; the values they set
    // go into `variables`. The problem, naming its line, when one fails.
    std::optional<std::string> RunPreRequestScripts(const HttpFileRequest& request,
                                                    VariableSet& variables,
                                                    HttpFileOutcome& outcome) {
        // Without a runner nothing runs here; Send reports each script as not run through
        // NotRunNotes.
        if (Context.Scripts == nullptr) {
            return std::nullopt;
        }
        std::optional<ScriptRequest> written;
        for (const RequestScript& script : request.Scripts) {
            if (script.Runs != RequestScript::Moment::BeforeSending) {
                continue;
            }
            // The written request is parsed once, and only when there is a pre-request script.
            if (!written) {
                written = ScriptRequestOf(request.RequestText);
            }
            // Scripts run in the order written, each seeing the variables the previous ones set.
            ScriptOutcome ran =
                Context.Scripts->BeforeSending(script, Context.FileFolder, *written, variables);
            outcome.Log.insert(outcome.Log.end(), ran.Log.begin(), ran.Log.end());
            outcome.Tests.insert(outcome.Tests.end(), ran.Tests.begin(), ran.Tests.end());
            // The first failing script stops sending, after its log and tests have been added to
            // the outcome.
            if (!ran.Error.empty()) {
                return ran.Error;
            }
        }
        return std::nullopt;
    }

    // Runs the response handlers and checks of the request on its answer, their tests in the
    // order of their lines.
    void TestTheAnswer(const HttpFileRequest& request, const ParsedRequest& sent,
                       HttpFileOutcome& outcome) {
        if (request.Scripts.empty() && request.Checks.empty()) {
            return;
        }
        const std::vector<std::string> headerLines = AnswerHeaderLines(outcome.Parts);
        const std::string_view body = outcome.Parts.ResultBody.View();
        // Handlers run only with a script runner. A handler error becomes a failed test on its
        // line, so later handlers and checks still run.
        if (Context.Scripts != nullptr) {
            const ScriptRequest asSent{sent.Method, sent.Url, sent.Headers.Entries(), sent.Body};
            const ScriptAnswer asAnswered{outcome.StatusCode, headerLines, body};
            for (const RequestScript& script : request.Scripts) {
                if (script.Runs != RequestScript::Moment::OnAnswer) {
                    continue;
                }
                ScriptOutcome ran =
                    Context.Scripts->OnAnswer(script, Context.FileFolder, asSent, asAnswered);
                outcome.Log.insert(outcome.Log.end(), ran.Log.begin(), ran.Log.end());
                outcome.Tests.insert(outcome.Tests.end(), ran.Tests.begin(), ran.Tests.end());
                if (!ran.Error.empty()) {
                    outcome.Tests.push_back(
                        {"response handler", false, ran.Error, script.Line, {}});
                }
            }
        }
        // Checks are evaluated even without a script runner, and get the exchange's total time in
        // milliseconds.
        const CheckedAnswer checked{
            outcome.StatusCode, headerLines, body,
            std::chrono::duration_cast<std::chrono::milliseconds>(outcome.Parts.Total)};
        for (const AnswerCheck& check : request.Checks) {
            outcome.Tests.push_back(EvaluateCheck(check, checked));
        }
        std::ranges::stable_sort(outcome.Tests, {}, &TestResult::Line);
    }

    RequestOptions OptionsFor(const HttpFileRequest& request) const {
        RequestOptions options = Context.Options;
        const RequestSettings& settings = request.Settings;
        // Nulling the jar is what keeps the run's cookies out of this request and its answer's
        // cookies out of the jar.
        if (settings.NoCookieJar) {
            options.Cookies = nullptr;
        }
        // Redirect following is always set from the request. Version and timeouts replace the
        // run's values only when the request writes them.
        options.FollowRedirects = !settings.NoRedirect;
        if (settings.Version) {
            options.Version = *settings.Version;
        }
        if (settings.ReadTimeout) {
            options.ReadTimeout = settings.ReadTimeout;
        }
        if (settings.ConnectTimeout) {
            options.ConnectTimeout = *settings.ConnectTimeout;
        }
        return options;
    }

    // Fills in the answers that `text` reads, directly (`references`) or through the file
    // variables it uses.
    std::optional<std::string> TakeAnswers(const HttpFileRequest& request, std::string_view text,
                                           std::vector<const ChainReference*> references,
                                           Filling& filling) {
        // Only the references of variables the text actually uses are added, so an unused
        // variable's dependency is never sent.
        const std::set<std::string, std::less<>> used = UsedVariables(*request.Variables, text);
        for (const FileVariable& variable : *request.Variables) {
            if (used.contains(variable.Name)) {
                for (const ChainReference& reference : variable.References) {
                    references.push_back(&reference);
                }
            }
        }
        for (const ChainReference* reference : references) {
            std::string value;
            std::optional<std::string> problem = Answer(*reference);
            if (!problem) {
                problem = Value(*reference, value);
            }
            if (problem) {
                return LinePrefix(reference->Line) + *problem;
            }
            // The same placeholder written twice gets the same key and value.
            filling.Answers[reference->Placeholder] = std::move(value);
        }
        return std::nullopt;
    }

    // The body of a request with "< path" lines: its text parts filled in, each file line
    // replaced by the file.
    std::optional<std::string> BodyWithFiles(const HttpFileRequest& request, Filling& filling,
                                             std::string& body) {
        body.clear();
        // The texts are one more than the file lines, so text i goes before file i and the last
        // text after the loop.
        const std::vector<std::string_view> texts = BodyTextsAround(request);
        for (std::size_t i = 0; i < request.BodyFiles.size(); ++i) {
            AppendText(texts[i], filling, body);
            const BodyFileLine& line = request.BodyFiles[i];
            // The path gets chained placeholders and then variables filled in, and is taken
            // relative to the request file's folder.
            const std::string path = ResolveVariables(Fill(line.Path, filling.Answers),
                                                      filling.Variables, VariablePlace::Header);
            std::optional<std::string> bytes = ReadBodyFile(Context.FileFolder / path);
            if (!bytes) {
                return LinePrefix(line.Line) + "cannot read the body file \"" + path + "\"";
            }
            // "<" files go in as raw bytes: nothing in them is filled in.
            if (!line.WithVariables) {
                body.append(*bytes);
                continue;
            }
            // "<@" files are turned into UTF-8 from the written character set before their
            // placeholders are filled.
            std::optional<std::string> text = TextInUtf8(*bytes, line.Encoding);
            if (!text) {
                return LinePrefix(line.Line) + "the body file \"" + path +
                       "\" is not text in the character set \"" +
                       (line.Encoding.empty() ? std::string("UTF-8") : line.Encoding) + "\"";
            }
            std::vector<ChainReference> references;
            // Placeholders in the file count as body placeholders, so their values may hold line
            // breaks. Problems name the file line.
            AddChainReferences(*text, line.Line, ChainPlace::Body, references);
            std::vector<const ChainReference*> pointers;
            for (const ChainReference& reference : references) {
                pointers.push_back(&reference);
            }
            if (std::optional<std::string> problem =
                    TakeAnswers(request, *text, pointers, filling)) {
                return problem;
            }
            try {
                // A Failure here is reported with the file's path, so the user knows the
                // placeholder is in the file and not the request.
                filling.FileVariables->Need(*text);
                AppendText(*text, filling, body);
            } catch (const Failure& error) {
                return LinePrefix(line.Line) + "in \"" + path + "\": " + error.what();
            }
        }
        AppendText(texts.back(), filling, body);
        return std::nullopt;
    }

    // Appends `text` to the body, its placeholders filled in.
    static void AppendText(std::string_view text, const Filling& filling, std::string& body) {
        // Chained values go in first; the resolver then fills the rest as body text.
        const std::string filled = Fill(text, filling.Answers);
        CheckFilledSize(filled, filling.Named);
        body.append(ResolveVariables(filled, filling.Variables, VariablePlace::Body));
    }

    // Makes sure the request a placeholder names has an answer, sending it when it has none.
    std::optional<std::string> Answer(const ChainReference& reference) {
        // A name that no request in the file has fails before anything is sent.
        const std::optional<std::size_t> index = FindRequest(File, reference.Request);
        if (!index) {
            return "no request is named \"" + reference.Request + "\" in this file";
        }
        // A request already answered in this session is not sent again.
        if (Session.Find(reference.Request) != nullptr) {
            return std::nullopt;
        }
        // Example: Chain holds a then b, and b needs a, which gives "requests depend on each
        // other: \"a\" -> \"b\" -> \"a\"".
        if (const auto at = std::find(Chain.begin(), Chain.end(), *index); at != Chain.end()) {
            std::string cycle;
            for (auto step = at; step != Chain.end(); ++step) {
                cycle.append("\"").append(RequestLabel(File, *step)).append("\" -> ");
            }
            return "requests depend on each other: " + cycle + "\"" + RequestLabel(File, *index) +
                   "\"";
        }
        // The recursive send keeps this Sender's Chain, so deeper cycles are caught too.
        const HttpFileOutcome sent = Send(*index);
        if (!sent.Parts.ErrorText.empty()) {
            std::string_view error = sent.Parts.ErrorText;
            // The dependency's "Error: " is dropped, because the outer Send adds its own.
            error.remove_prefix(error.starts_with("Error: ") ? 7 : 0);
            return "request \"" + reference.Request + "\" failed: " + std::string(error);
        }
        return std::nullopt;
    }

    // The value of a chained placeholder from the named request's answer.
    std::optional<std::string> Value(const ChainReference& reference, std::string& value) const {
        // Called only after Answer succeeded for the same reference, which leaves an answer in the
        // session under that name.
        const HttpFileAnswer& answer = *Session.Find(reference.Request);
        const std::string_view path = reference.Path;
        const std::string quoted = "\"" + reference.Request + "\"";
        if (path == "body") {
            value = answer.Body;
        } else if (path.starts_with("body.")) {
            // "body.$.token" gives the JSONPath "$.token".
            const std::string_view jsonPath = path.substr(5);
            JsonPathResult selected = SelectJsonPath(answer.Body, jsonPath);
            switch (selected.Result) {
            case JsonPathResult::Outcome::Found:
                value = std::move(selected.Value);
                break;
            case JsonPathResult::Outcome::NotJson:
                return "the answer of " + quoted + " is not JSON";
            case JsonPathResult::Outcome::BadPath:
                return "JSONPath \"" + std::string(jsonPath) +
                       "\" is not understood (use $, .name, ['name'] and [index])";
            case JsonPathResult::Outcome::NothingFound:
                return "JSONPath \"" + std::string(jsonPath) +
                       "\" finds nothing in the answer of " + quoted;
            }
        } else if (path.starts_with("headers.")) {
            // The first header line with that name is used, its value the trimmed text after the
            // first colon: "Location: /next" gives "/next".
            const std::string_view name = path.substr(8);
            const auto line = std::find_if(
                answer.HeaderLines.begin(), answer.HeaderLines.end(),
                [&](const std::string& header) { return IsHeaderNamed(header, name); });
            if (line == answer.HeaderLines.end()) {
                return "the answer of " + quoted + " has no header \"" + std::string(name) + "\"";
            }
            value = TrimControls(std::string_view(*line).substr(line->find(':') + 1));
        } else {
            return "{{" + reference.Placeholder +
                   "}} must go on with response.body, response.body.$... or "
                   "response.headers.NAME";
        }
        // Line breaks are allowed only in the body, since in a URL or header they would split the
        // request.
        if (reference.Place != ChainPlace::Body &&
            value.find_first_of("\r\n") != std::string::npos) {
            return "the value of {{" + reference.Placeholder +
                   "}} holds a line break and cannot go into " +
                   (reference.Place == ChainPlace::Url ? "the URL" : "a header");
        }
        // The filled-in text goes through the variable resolver: a server must not make it
        // send {{$processEnv ...}} or any other value of ours.
        if (!FindPlaceholders(value).empty()) {
            return "the value of {{" + reference.Placeholder +
                   "}} holds a placeholder of its own and is not sent";
        }
        return std::nullopt;
    }

    // The text with every chained placeholder replaced by its value, in one pass so that a
    // value is never read as a placeholder itself.
    static std::string Fill(std::string_view text,
                            const std::map<std::string, std::string, std::less<>>& values) {
        // With no answers nothing can be replaced, so the text is returned as a copy.
        if (values.empty()) {
            return std::string(text);
        }
        std::string filled;
        std::size_t done = 0;
        for (const PlaceholderSpan& span : FindPlaceholders(text)) {
            // The lookup uses the inside untrimmed, matching the Placeholder keys TakeAnswers
            // stored. Placeholders without a value are left untouched.
            const auto value = values.find(text.substr(span.Start + 2, span.Length - 4));
            if (value == values.end()) {
                continue;
            }
            // Example: "a{{x}}b{{env}}" with x = "1" gives "a1b{{env}}". Values are appended and
            // never scanned again.
            filled.append(text.substr(done, span.Start - done)).append(value->second);
            done = span.Start + span.Length;
        }
        filled.append(text.substr(done));
        return filled;
    }

    const HttpFile& File;
    HttpFileSession& Session;
    const HttpFileSendContext& Context;
    // The requests being sent, each waiting for the next.
    std::vector<std::size_t> Chain;
};

} // namespace

// The lookup takes a string_view without building a string. It returns nullptr when no answer has
// that name.
const HttpFileAnswer* HttpFileSession::Find(std::string_view name) const {
    const auto found = Answers.find(name);
    return found == Answers.end() ? nullptr : &found->second;
}

void HttpFileSession::Keep(const std::string& name, HttpFileAnswer answer) {
    // A second answer under the same name replaces the first.
    Answers.insert_or_assign(name, std::move(answer));
}

HttpFileOutcome SendHttpFileRequest(const HttpFile& file, std::size_t index,
                                    HttpFileSession& session, const HttpFileSendContext& context) {
    // Each call starts with an empty chain; answers carry over between calls only through the
    // session.
    return Sender(file, session, context).Send(index);
}

// Walks the same dependencies Send would follow, skipping requests already answered in the
// session, and keeps the first prompt of each name. The visited set ends cycles. Unlike
// TakeAnswers, it takes the references of every file variable in force, used or not, and skips
// unknown request names instead of reporting them.
std::vector<PromptVariable> PromptsFor(const HttpFile& file, std::size_t index,
                                       const HttpFileSession& session) {
    std::vector<PromptVariable> prompts;
    std::set<std::size_t> visited;
    std::vector<std::size_t> pending{index};
    while (!pending.empty()) {
        const std::size_t at = pending.back();
        pending.pop_back();
        if (!visited.insert(at).second) {
            continue;
        }
        const HttpFileRequest& request = file.Requests[at];
        for (const PromptVariable& prompt : request.Settings.Prompts) {
            if (std::ranges::none_of(prompts, [&](const PromptVariable& asked) {
                    return asked.Name == prompt.Name;
                })) {
                prompts.push_back(prompt);
            }
        }
        std::vector<const ChainReference*> references;
        for (const ChainReference& reference : request.References) {
            references.push_back(&reference);
        }
        for (const FileVariable& variable : *request.Variables) {
            for (const ChainReference& reference : variable.References) {
                references.push_back(&reference);
            }
        }
        for (const ChainReference* reference : references) {
            const std::optional<std::size_t> named = FindRequest(file, reference->Request);
            if (named && session.Find(reference->Request) == nullptr) {
                pending.push_back(*named);
            }
        }
    }
    return prompts;
}

// Lower-cases ASCII letters and matches substrings, so "apiKey" matches through "key" and
// "DB_PASSWORD" through "pass".
bool LooksSecret(std::string_view name) {
    constexpr std::string_view Secrets[] = {"pass", "pwd", "secret", "token", "key", "credential"};
    std::string lower(name);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return std::ranges::any_of(
        Secrets, [&](std::string_view secret) { return lower.find(secret) != std::string::npos; });
}

// Reads the digits right after "HTTP " at the start of the head: "HTTP 200\r\n..." gives 200. A
// head without that start or without digits gives 0.
int OutcomeStatusCode(const RequestOutcomeParts& outcome) {
    constexpr std::string_view StartMarker = "HTTP ";
    const std::string_view head = outcome.ResultHead;
    int code = 0;
    for (std::size_t at = StartMarker.size();
         head.starts_with(StartMarker) && at < head.size() && head[at] >= '0' && head[at] <= '9';
         ++at) {
        code = code * 10 + (head[at] - '0');
    }
    return code;
}
