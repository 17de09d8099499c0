#include "httpfile/httpfilesession.h"

#include "environment/variables.h"
#include "httpfile/jsonpath.h"
#include "request/headerlist.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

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
    if (problem == std::errc() && number >= 1 && number <= textLines.size()) {
        error.replace(digits, static_cast<std::size_t>(end - error.data()) - digits,
                      std::to_string(textLines[number - 1]));
    }
    return error;
}

// The names of the file variables that `text` uses, directly or through the values of other
// file variables; only these are filled in, so that an unused one cannot fail the request.
std::set<std::string, std::less<>> UsedVariables(const std::vector<FileVariable>& variables,
                                                 const std::string& text) {
    std::set<std::string, std::less<>> used;
    std::vector<std::string_view> pending{text};
    while (!pending.empty()) {
        const std::string_view scanned = pending.back();
        pending.pop_back();
        for (const PlaceholderSpan& span : FindPlaceholders(scanned)) {
            const std::string_view name =
                TrimControls(scanned.substr(span.Start + 2, span.Length - 4));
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

// The answer a chained placeholder reads, taken from the result head the engine lays out:
// "HTTP 200", a blank line, the header lines, a blank line.
HttpFileAnswer AnswerOf(const RequestOutcomeParts& outcome, int statusCode) {
    HttpFileAnswer answer{statusCode, {}, std::string(outcome.ResultBody.View())};
    const std::vector<std::string_view> lines = SplitLines(outcome.ResultHead);
    for (std::size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) {
        answer.HeaderLines.emplace_back(lines[i]);
    }
    return answer;
}

// Sends one request of a file after the requests its placeholders need.
class Sender {
public:
    Sender(const HttpFile& file, HttpFileSession& session, const HttpFileSendContext& context)
        : File(file), Session(session), Context(context) {}

    HttpFileOutcome Send(std::size_t index) {
        Chain.push_back(index);
        HttpFileOutcome outcome{RequestLabel(File, index), 0, {}};
        if (std::optional<std::string> problem = SendInChain(index, outcome)) {
            outcome.StatusCode = 0;
            outcome.Parts = RequestOutcomeParts{};
            outcome.Parts.ErrorText = "Error: " + *problem;
        }
        Chain.pop_back();
        return outcome;
    }

private:
    // Sends the request into `outcome`; the problem, naming its line, when it cannot be sent.
    std::optional<std::string> SendInChain(std::size_t index, HttpFileOutcome& outcome) {
        const HttpFileRequest& request = File.Requests[index];
        if (!request.Problem.empty()) {
            return request.Problem;
        }
        std::string body;
        if (request.BodyFile && !ReadBody(*request.BodyFile, body)) {
            return LinePrefix(request.BodyFileLine) + "cannot read the body file \"" +
                   *request.BodyFile + "\"";
        }
        const std::set<std::string, std::less<>> used =
            UsedVariables(*request.Variables, request.RequestText);
        std::vector<const ChainReference*> references;
        for (const ChainReference& reference : request.References) {
            references.push_back(&reference);
        }
        for (const FileVariable& variable : *request.Variables) {
            for (const ChainReference& reference : variable.References) {
                if (used.contains(variable.Name)) {
                    references.push_back(&reference);
                }
            }
        }
        std::map<std::string, std::string, std::less<>> values;
        for (const ChainReference* reference : references) {
            std::string value;
            std::optional<std::string> problem = Answer(*reference);
            if (!problem) {
                problem = Value(*reference, value);
            }
            if (problem) {
                return LinePrefix(reference->Line) + *problem;
            }
            values[reference->Placeholder] = std::move(value);
        }
        const std::string text = Fill(request.RequestText, values);
        VariableSet merged = Context.Environment ? *Context.Environment : VariableSet{};
        const VariableContext variables{&merged, Context.EnvironmentName, Context.ProjectFolder};
        for (const FileVariable& variable : *request.Variables) {
            if (!used.contains(variable.Name)) {
                continue;
            }
            try {
                std::string value =
                    ResolveVariables(Fill(variable.Value, values), variables, VariablePlace::Body);
                merged[variable.Name] = {std::move(value), false};
            } catch (const Failure& error) {
                return LinePrefix(variable.Line) + error.what();
            }
        }
        // Laid out by whoever shows the answer: a request sent for another's placeholders
        // is never shown.
        RequestOptions options = Context.Options;
        if (request.NoCookieJar) {
            options.Cookies = nullptr;
        }
        options.Variables = &variables;
        options.ExactBody = request.BodyFile ? &body : nullptr;
        outcome.Parts = ExchangeRequestParts(text, options);
        if (!outcome.Parts.ErrorText.empty()) {
            outcome.Parts.ErrorText =
                WithFileLine(std::move(outcome.Parts.ErrorText), request.TextLines);
        } else {
            outcome.StatusCode = OutcomeStatusCode(outcome.Parts);
            if (!request.Name.empty()) {
                Session.Keep(request.Name, AnswerOf(outcome.Parts, outcome.StatusCode));
            }
        }
        return std::nullopt;
    }

    // Makes sure the request a placeholder names has an answer, sending it when it has none.
    std::optional<std::string> Answer(const ChainReference& reference) {
        const std::optional<std::size_t> index = FindRequest(File, reference.Request);
        if (!index) {
            return "no request is named \"" + reference.Request + "\" in this file";
        }
        if (Session.Find(reference.Request) != nullptr) {
            return std::nullopt;
        }
        if (const auto at = std::find(Chain.begin(), Chain.end(), *index); at != Chain.end()) {
            std::string cycle;
            for (auto step = at; step != Chain.end(); ++step) {
                cycle.append("\"").append(RequestLabel(File, *step)).append("\" -> ");
            }
            return "requests depend on each other: " + cycle + "\"" + RequestLabel(File, *index) +
                   "\"";
        }
        const HttpFileOutcome sent = Send(*index);
        if (!sent.Parts.ErrorText.empty()) {
            std::string_view error = sent.Parts.ErrorText;
            error.remove_prefix(error.starts_with("Error: ") ? 7 : 0);
            return "request \"" + reference.Request + "\" failed: " + std::string(error);
        }
        return std::nullopt;
    }

    // The value of a chained placeholder from the named request's answer.
    std::optional<std::string> Value(const ChainReference& reference, std::string& value) const {
        const HttpFileAnswer& answer = *Session.Find(reference.Request);
        const std::string_view path = reference.Path;
        const std::string quoted = "\"" + reference.Request + "\"";
        if (path == "body") {
            value = answer.Body;
        } else if (path.starts_with("body.")) {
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
        if (values.empty()) {
            return std::string(text);
        }
        std::string filled;
        std::size_t done = 0;
        for (const PlaceholderSpan& span : FindPlaceholders(text)) {
            const auto value = values.find(text.substr(span.Start + 2, span.Length - 4));
            if (value == values.end()) {
                continue;
            }
            filled.append(text.substr(done, span.Start - done)).append(value->second);
            done = span.Start + span.Length;
        }
        filled.append(text.substr(done));
        return filled;
    }

    bool ReadBody(const std::string& written, std::string& body) const {
        const fs::path path = Context.FileFolder / written;
        std::error_code error;
        std::ifstream in(path, std::ios::binary);
        if (!in || !fs::is_regular_file(path, error)) {
            return false;
        }
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    }

    const HttpFile& File;
    HttpFileSession& Session;
    const HttpFileSendContext& Context;
    // The requests being sent, each waiting for the next.
    std::vector<std::size_t> Chain;
};

} // namespace

const HttpFileAnswer* HttpFileSession::Find(std::string_view name) const {
    const auto found = Answers.find(name);
    return found == Answers.end() ? nullptr : &found->second;
}

void HttpFileSession::Keep(const std::string& name, HttpFileAnswer answer) {
    Answers.insert_or_assign(name, std::move(answer));
}

HttpFileOutcome SendHttpFileRequest(const HttpFile& file, std::size_t index,
                                    HttpFileSession& session, const HttpFileSendContext& context) {
    return Sender(file, session, context).Send(index);
}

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
