#include "httpfile/httpfile.h"

#include "environment/variables.h"
#include "httpfile/commentdirectives.h"
#include "httpfile/signinshorthand.h"
#include "text/asciitext.h"
#include "text/utf8.h"

#include <algorithm>
#include <utility>

namespace {

bool IsComment(std::string_view trimmed) {
    return trimmed.starts_with('#') || trimmed.starts_with("//");
}

bool IsBlankCharacter(char c) {
    return c == ' ' || c == '\t';
}

// Whether `trimmed` starts with `mark` followed by a blank or the end of the line.
bool StartsWithWord(std::string_view trimmed, std::string_view mark) {
    return trimmed.starts_with(mark) &&
           (trimmed.size() == mark.size() || IsBlankCharacter(trimmed[mark.size()]));
}

// "METHOD URL" of a request line: the version word dropped, a lone URL meaning GET.
// The version word at the end of a request line ("HTTP/2"); empty when there is none.
std::string_view VersionWord(std::string_view trimmed) {
    const std::size_t lastBlank = trimmed.find_last_of(" \t");
    if (lastBlank == std::string_view::npos) {
        return {};
    }
    const std::string_view last = trimmed.substr(lastBlank + 1);
    return last.size() > 5 && EqualsIgnoringAsciiCase(last.substr(0, 5), "HTTP/")
               ? last
               : std::string_view();
}

std::string RequestLineText(std::string_view trimmed) {
    if (const std::string_view version = VersionWord(trimmed); !version.empty()) {
        trimmed = TrimControls(trimmed.substr(0, trimmed.size() - version.size()));
    }
    const std::size_t blank = trimmed.find_first_of(" \t");
    if (blank == std::string_view::npos) {
        return "GET " + std::string(trimmed);
    }
    return std::string(trimmed.substr(0, blank)) + " " +
           std::string(TrimControls(trimmed.substr(blank + 1)));
}

// Whether a header line says the body is a GraphQL query.
bool IsGraphQlHeader(std::string_view line) {
    const std::size_t colon = line.find(':');
    return colon != std::string_view::npos &&
           EqualsIgnoringAsciiCase(TrimControls(line.substr(0, colon)), "X-REQUEST-TYPE") &&
           EqualsIgnoringAsciiCase(TrimControls(line.substr(colon + 1)), "GraphQL");
}

// The problem with an Authorization line that asks for a sign-in in short but not in full.
std::optional<std::string> SignInProblem(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !EqualsIgnoringAsciiCase(TrimControls(line.substr(0, colon)), "Authorization")) {
        return std::nullopt;
    }
    SignInShorthand shorthand = ReadSignInShorthand(line.substr(colon + 1));
    if (auto* problem = std::get_if<std::string>(&shorthand)) {
        return std::move(*problem);
    }
    return std::nullopt;
}

// The request that the lines from one "###" to the next write.
class Block {
public:
    Block(int firstLine, std::string_view title) : FirstLine(firstLine), Title(title) {}

    // Takes the block's next line and the same without its blanks around it; a file variable
    // before the request line changes `variables` for this request and those below it.
    void Take(int number, std::string_view line, std::string_view trimmed,
              std::shared_ptr<const std::vector<FileVariable>>& variables) {
        if (OpenScript != nullptr) {
            ContinueScript(line);
            return;
        }
        switch (Part) {
        case Section::Preamble:
            TakePreamble(number, trimmed, variables);
            return;
        case Section::RequestLine:
            // Indented lines, and lines that go on with the query, continue the URL.
            if (!trimmed.empty() && (IsBlankCharacter(line.front()) || trimmed.starts_with('?') ||
                                     trimmed.starts_with('&'))) {
                UrlText.append(trimmed);
                UrlLines.push_back(number);
                return;
            }
            FinishRequestLine();
            Part = Section::Headers;
            [[fallthrough]];
        case Section::Headers:
            TakeHeader(number, line, trimmed);
            return;
        case Section::Body:
            TakeBody(number, line, trimmed);
            return;
        case Section::AfterBody:
            if (!trimmed.empty() && !IsComment(trimmed) && !TakeAnswerLine(number, trimmed)) {
                Report(number, "only response handlers and checks may follow a response "
                               "handler; this line would not be sent");
            }
            return;
        }
    }

    // The request, once the block's last line is known; none when the block writes none.
    std::optional<HttpFileRequest>
    Finish(int lastLine, const std::shared_ptr<const std::vector<FileVariable>>& variables) {
        if (OpenScript != nullptr) {
            Report(OpenScript->Line, "a script opened with {% is not closed with %}");
        }
        if (Part == Section::RequestLine) {
            FinishRequestLine();
        }
        if (RequestLine == 0) {
            return std::nullopt;
        }
        while (!Body.empty() && TrimControls(Body.back().second).empty()) {
            Body.pop_back();
        }
        HttpFileRequest request;
        if (!Body.empty()) {
            RequestText.append("\r\n");
            TextLines.push_back(SeparatorLine);
            request.BodyStart = RequestText.size();
            std::size_t file = 0;
            for (std::size_t i = 0; i < Body.size(); ++i) {
                TextLines.push_back(Body[i].first);
                const std::size_t start = RequestText.size();
                RequestText.append(Body[i].second).append(i + 1 < Body.size() ? "\r\n" : "");
                if (file < BodyFiles.size() && BodyFiles[file].Line == Body[i].first) {
                    BodyFiles[file].Start = start;
                    BodyFiles[file].End = start + Body[i].second.size();
                    ++file;
                }
                Scan(Body[i].first, Body[i].second, ChainPlace::Body, References);
            }
        }
        request.Title = std::move(Title);
        request.Name = !Name.empty() || request.Title.find_first_of(" \t") != std::string::npos
                           ? std::move(Name)
                           : request.Title;
        request.Settings = std::move(Settings);
        request.FirstLine = FirstLine;
        request.RequestLine = RequestLine;
        request.LastLine = lastLine;
        request.RequestText = std::move(RequestText);
        request.TextLines = std::move(TextLines);
        request.UrlLines = std::move(UrlLines);
        request.BodyFiles = std::move(BodyFiles);
        request.GraphQl = GraphQl;
        request.Scripts = std::move(Scripts);
        request.Checks = std::move(Checks);
        request.References = std::move(References);
        request.Variables = variables;
        request.Problem = std::move(Problem);
        return request;
    }

private:
    enum class Section { Preamble, RequestLine, Headers, Body, AfterBody };

    void TakePreamble(int number, std::string_view trimmed,
                      std::shared_ptr<const std::vector<FileVariable>>& variables) {
        if (trimmed.empty()) {
            return;
        }
        if (IsComment(trimmed)) {
            CommentDirective directive = ReadCommentDirective(trimmed, number, Settings);
            if (!directive.Name.empty()) {
                Name = std::move(directive.Name);
            }
            if (!directive.Problem.empty() && Problem.empty()) {
                Problem = std::move(directive.Problem);
            }
        } else if (trimmed.starts_with('@')) {
            Define(number, trimmed, variables);
        } else if (StartsWithWord(trimmed, "<") || trimmed.starts_with("<{%")) {
            StartScript(RequestScript::Moment::BeforeSending, number, trimmed.substr(1));
        } else if (StartsWithWord(trimmed, "??")) {
            Checks.push_back({std::string(TrimControls(trimmed.substr(2))), number});
        } else {
            RequestLine = number;
            UrlText = trimmed;
            Part = Section::RequestLine;
        }
    }

    void FinishRequestLine() {
        const std::string_view version = VersionWord(UrlText);
        if (EqualsIgnoringAsciiCase(version, "HTTP/2") ||
            EqualsIgnoringAsciiCase(version, "HTTP/2.0")) {
            Settings.Version = HttpVersion::Http2;
        } else if (EqualsIgnoringAsciiCase(version, "HTTP/1.1")) {
            Settings.Version = HttpVersion::Http1;
        } else if (!version.empty()) {
            Report(RequestLine, std::string("\"").append(version).append(
                                    "\" is not supported; write HTTP/1.1 or HTTP/2, or leave the "
                                    "version out"));
        }
        RequestText = RequestLineText(UrlText) + "\r\n";
        TextLines.push_back(RequestLine);
        GraphQl = EqualsIgnoringAsciiCase(RequestText.substr(0, RequestText.find(' ')), "GRAPHQL");
        Scan(RequestLine, RequestText, ChainPlace::Url, References);
    }

    void TakeHeader(int number, std::string_view line, std::string_view trimmed) {
        if (trimmed.empty()) {
            Part = Section::Body;
            SeparatorLine = number;
            return;
        }
        if (IsComment(trimmed)) {
            return;
        }
        if (TakeAnswerLine(number, trimmed)) {
            Part = Section::AfterBody;
            return;
        }
        if (trimmed.find(':') == std::string_view::npos) {
            Report(number, "a header is written \"Name: value\"");
        } else if (std::optional<std::string> problem = SignInProblem(trimmed)) {
            Report(number, *problem);
        }
        GraphQl = GraphQl || IsGraphQlHeader(trimmed);
        RequestText.append(line).append("\r\n");
        TextLines.push_back(number);
        Scan(number, line, ChainPlace::Header, References);
    }

    void TakeBody(int number, std::string_view line, std::string_view trimmed) {
        // In a body, only a ">" line that plainly starts a handler ends it: text may start
        // with ">" too.
        const bool marked = trimmed.starts_with('>') || trimmed.starts_with('<');
        const bool handler =
            marked && (trimmed.starts_with(">{%") || trimmed.starts_with("> {%") ||
                       (StartsWithWord(trimmed, ">") && trimmed.ends_with(".js")) ||
                       StartsWithWord(trimmed, ">>") || StartsWithWord(trimmed, ">>!") ||
                       StartsWithWord(trimmed, "<>"));
        if (handler && TakeAnswerLine(number, trimmed)) {
            Part = Section::AfterBody;
            return;
        }
        if (StartsWithWord(trimmed, "??")) {
            Checks.push_back({std::string(TrimControls(trimmed.substr(2))), number});
            return;
        }
        if (Body.empty() && trimmed.empty()) {
            return;
        }
        if (std::optional<BodyFileLine> file =
                marked ? BodyFileOf(number, trimmed) : std::nullopt) {
            BodyFiles.push_back(std::move(*file));
        }
        Body.emplace_back(number, line);
    }

    // "< path", "<@ path" or "<@latin1 path" in a body.
    static std::optional<BodyFileLine> BodyFileOf(int number, std::string_view trimmed) {
        if (StartsWithWord(trimmed, "<")) {
            return BodyFileLine{std::string(TrimControls(trimmed.substr(1))), false, {}, number};
        }
        if (!trimmed.starts_with("<@")) {
            return std::nullopt;
        }
        const std::string_view rest = trimmed.substr(2);
        const std::size_t blank = rest.find_first_of(" \t");
        if (blank == std::string_view::npos) {
            return std::nullopt;
        }
        return BodyFileLine{std::string(TrimControls(rest.substr(blank))), true,
                            std::string(rest.substr(0, blank)), number};
    }

    // A line that belongs to what is done with the answer: a response handler, a check, a
    // reference to an earlier answer; false for any other line.
    bool TakeAnswerLine(int number, std::string_view trimmed) {
        if (StartsWithWord(trimmed, ">>") || StartsWithWord(trimmed, ">>!")) {
            Report(number, "saving the answer to a file (\">> path\") is not supported; "
                           "use Save Answer As");
            return true;
        }
        if (StartsWithWord(trimmed, "<>")) {
            // The answer an earlier run kept, for comparing by eye; nothing to send.
            return true;
        }
        if (StartsWithWord(trimmed, "??")) {
            Checks.push_back({std::string(TrimControls(trimmed.substr(2))), number});
            return true;
        }
        if (StartsWithWord(trimmed, ">") || trimmed.starts_with(">{%")) {
            StartScript(RequestScript::Moment::OnAnswer, number, trimmed.substr(1));
            return true;
        }
        return false;
    }

    // A script after "<" or ">": code from "{%" to "%}", possibly over several lines, or the
    // path of a script file.
    void StartScript(RequestScript::Moment moment, int number, std::string_view rest) {
        rest = TrimControls(rest);
        RequestScript& script = Scripts.emplace_back(RequestScript{moment, {}, {}, number});
        if (!rest.starts_with("{%")) {
            script.File = rest;
            return;
        }
        OpenScript = &script;
        ContinueScript(rest.substr(2));
    }

    void ContinueScript(std::string_view line) {
        const std::size_t close = line.find("%}");
        OpenScript->Code.append(line.substr(0, close));
        if (close == std::string_view::npos) {
            OpenScript->Code.append("\n");
            return;
        }
        if (!TrimControls(line.substr(close + 2)).empty()) {
            Report(OpenScript->Line, "nothing may follow the %} that closes a script");
        }
        OpenScript = nullptr;
    }

    void Report(int line, std::string_view what) {
        if (Problem.empty()) {
            Problem = LinePrefix(line) + std::string(what);
        }
    }

    void Define(int number, std::string_view trimmed,
                std::shared_ptr<const std::vector<FileVariable>>& variables) {
        const std::size_t equals = trimmed.find('=');
        const std::string_view name =
            TrimControls(trimmed.substr(1, equals == std::string_view::npos ? 0 : equals - 1));
        if (name.empty()) {
            Report(number, "a file variable is written \"@name = value\"");
            return;
        }
        auto defined = std::make_shared<std::vector<FileVariable>>(*variables);
        std::erase_if(*defined, [&](const FileVariable& old) { return old.Name == name; });
        FileVariable& variable = defined->emplace_back(FileVariable{
            std::string(name), std::string(TrimControls(trimmed.substr(equals + 1))), number});
        // Where the value goes is known only where it is used, which checks it again.
        Scan(number, variable.Value, ChainPlace::Body, variable.References);
        variables = std::move(defined);
    }

    // Notes the chained placeholders of a line in `into` and reports one left open.
    void Scan(int number, std::string_view line, ChainPlace place,
              std::vector<ChainReference>& into) {
        if (line.find('{') == std::string_view::npos) {
            return;
        }
        AddChainReferences(line, number, place, into);
        // A "{{" with no "}}" after it is left open; when any is, the last one is.
        if (const std::size_t open = line.rfind("{{");
            open != std::string_view::npos && line.find("}}", open + 2) == std::string_view::npos) {
            Report(number, "a placeholder opened with {{ is not closed with }}");
        }
    }

    int FirstLine;
    std::string Title;
    std::string Name;
    RequestSettings Settings;
    Section Part = Section::Preamble;
    int RequestLine = 0;
    // The request line with its continuation lines, until the first header.
    std::string UrlText;
    std::vector<int> UrlLines;
    std::string RequestText;
    std::vector<int> TextLines;
    int SeparatorLine = 0;
    std::vector<std::pair<int, std::string_view>> Body;
    std::vector<BodyFileLine> BodyFiles;
    bool GraphQl = false;
    std::vector<RequestScript> Scripts;
    // The script whose "%}" is yet to come; it points into Scripts, which grows no more
    // until it is closed.
    RequestScript* OpenScript = nullptr;
    std::vector<AnswerCheck> Checks;
    std::vector<ChainReference> References;
    std::string Problem;
};

} // namespace

HttpFile ParseHttpFile(std::string_view text) {
    if (text.starts_with(Utf8ByteOrderMark)) {
        text.remove_prefix(Utf8ByteOrderMark.size());
    }
    const std::vector<std::string_view> lines = SplitLines(text);
    HttpFile file;
    auto variables = std::make_shared<const std::vector<FileVariable>>();
    Block block(1, {});
    auto finish = [&](int lastLine) {
        if (std::optional<HttpFileRequest> request = block.Finish(lastLine, variables)) {
            file.Requests.push_back(std::move(*request));
        }
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const std::string_view trimmed = TrimControls(lines[i]);
        if (trimmed.starts_with("###")) {
            finish(number - 1);
            block = Block(number, TrimControls(trimmed.substr(3)));
            continue;
        }
        block.Take(number, lines[i], trimmed, variables);
    }
    finish(static_cast<int>(lines.size()));
    return file;
}

std::vector<std::string_view> BodyTextsAround(const HttpFileRequest& request) {
    const std::string_view text = request.RequestText;
    std::vector<std::string_view> texts;
    std::size_t from = request.BodyStart;
    for (const BodyFileLine& file : request.BodyFiles) {
        texts.push_back(text.substr(from, file.Start - from));
        from = file.End;
    }
    texts.push_back(text.substr(from));
    return texts;
}

std::optional<std::size_t> RequestAtLine(const HttpFile& file, int line) {
    const auto after = std::upper_bound(
        file.Requests.begin(), file.Requests.end(), line,
        [](int wanted, const HttpFileRequest& request) { return wanted < request.FirstLine; });
    if (after == file.Requests.begin() || std::prev(after)->LastLine < line) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::prev(after) - file.Requests.begin());
}

std::optional<std::size_t> FindRequest(const HttpFile& file, std::string_view name) {
    const auto found =
        std::find_if(file.Requests.begin(), file.Requests.end(),
                     [&](const HttpFileRequest& request) { return request.Name == name; });
    if (found == file.Requests.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - file.Requests.begin());
}

std::string RequestLabel(const HttpFile& file, std::size_t index) {
    const HttpFileRequest& request = file.Requests[index];
    if (!request.Title.empty()) {
        return request.Title;
    }
    if (!request.Name.empty()) {
        return request.Name;
    }
    return "Request " + std::to_string(index + 1);
}

std::optional<ChainTarget> ChainTargetOf(std::string_view inside) {
    constexpr std::string_view ResponsePart = ".response.";
    const std::string_view trimmed = TrimControls(inside);
    const std::size_t response = trimmed.find(ResponsePart);
    if (response == std::string_view::npos || response == 0 ||
        trimmed.substr(0, response).find_first_of(" \t$") != std::string_view::npos) {
        return std::nullopt;
    }
    return ChainTarget{trimmed.substr(0, response), trimmed.substr(response + ResponsePart.size())};
}

void AddChainReferences(std::string_view text, int line, ChainPlace place,
                        std::vector<ChainReference>& into) {
    for (const PlaceholderSpan& span : FindPlaceholders(text)) {
        const std::string_view inside = text.substr(span.Start + 2, span.Length - 4);
        if (const std::optional<ChainTarget> target = ChainTargetOf(inside)) {
            into.push_back({std::string(inside), std::string(target->Request),
                            std::string(target->Path), line, place});
        }
    }
}

bool IsHttpFileName(std::string_view name) {
    return EndsWithIgnoringAsciiCase(name, ".http");
}

bool ReadsAsHttpFile(std::string_view name, std::string_view text) {
    if (IsHttpFileName(name)) {
        return true;
    }
    if (text.starts_with(Utf8ByteOrderMark)) {
        text.remove_prefix(Utf8ByteOrderMark.size());
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && IsComment(text.substr(first));
}

std::string LinePrefix(int line) {
    return "Line " + std::to_string(line) + ": ";
}
