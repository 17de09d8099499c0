#include "httpfile/httpfile.h"

#include "environment/variables.h"
#include "text/asciitext.h"

#include <algorithm>
#include <utility>

namespace {

bool IsComment(std::string_view trimmed) {
    return trimmed.starts_with('#') || trimmed.starts_with("//");
}

bool IsBlankCharacter(char c) {
    return c == ' ' || c == '\t';
}

// The NAME of a comment "# @name NAME" or "// @name NAME"; none for any other comment.
std::optional<std::string_view> CommentName(std::string_view comment) {
    std::string_view rest = TrimControls(comment.substr(comment.starts_with("//") ? 2 : 1));
    if (!rest.starts_with("@name")) {
        return std::nullopt;
    }
    rest = rest.substr(5);
    if (rest.empty() || !(IsBlankCharacter(rest.front()) || rest.front() == '=')) {
        return std::nullopt;
    }
    rest = TrimControls(rest);
    if (rest.starts_with('=')) {
        rest = TrimControls(rest.substr(1));
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    return rest;
}

// Whether a comment is "# @no-cookie-jar" or "// @no-cookie-jar".
bool IsNoCookieJarComment(std::string_view comment) {
    return TrimControls(comment.substr(comment.starts_with("//") ? 2 : 1)) == "@no-cookie-jar";
}

// "METHOD URL" of a request line: the version word dropped, a lone URL meaning GET.
std::string RequestLineText(std::string_view trimmed) {
    const std::size_t lastBlank = trimmed.find_last_of(" \t");
    if (lastBlank != std::string_view::npos) {
        const std::string_view last = trimmed.substr(lastBlank + 1);
        if (last.size() > 5 && EqualsIgnoringAsciiCase(last.substr(0, 5), "HTTP/")) {
            trimmed = TrimControls(trimmed.substr(0, lastBlank));
        }
    }
    const std::size_t blank = trimmed.find_first_of(" \t");
    if (blank == std::string_view::npos) {
        return "GET " + std::string(trimmed);
    }
    return std::string(trimmed.substr(0, blank)) + " " +
           std::string(TrimControls(trimmed.substr(blank + 1)));
}

// The request that the lines from one "###" to the next write.
class Block {
public:
    Block(int firstLine, std::string_view title) : FirstLine(firstLine), Title(title) {}

    // Takes the block's next line; a file variable before the request line changes
    // `variables` for this request and those below it.
    void Take(int number, std::string_view line,
              std::shared_ptr<const std::vector<FileVariable>>& variables) {
        const std::string_view trimmed = TrimControls(line);
        switch (Part) {
        case Section::Preamble:
            if (trimmed.empty()) {
                return;
            }
            if (IsComment(trimmed)) {
                if (const auto name = CommentName(trimmed)) {
                    Name = *name;
                }
                NoCookieJar = NoCookieJar || IsNoCookieJarComment(trimmed);
            } else if (trimmed.starts_with('@')) {
                Define(number, trimmed, variables);
            } else {
                RequestLine = number;
                RequestText = RequestLineText(trimmed) + "\r\n";
                TextLines.push_back(number);
                Scan(number, trimmed, ChainPlace::Url, References);
                Part = Section::Headers;
            }
            return;
        case Section::Headers:
            if (trimmed.empty()) {
                Part = Section::Body;
                SeparatorLine = number;
            } else if (!IsComment(trimmed)) {
                RequestText.append(line).append("\r\n");
                TextLines.push_back(number);
                Scan(number, line, ChainPlace::Header, References);
            }
            return;
        case Section::Body:
            Body.emplace_back(number, line);
            return;
        }
    }

    // The request, once the block's last line is known; none when the block writes none.
    std::optional<HttpFileRequest>
    Finish(int lastLine, const std::shared_ptr<const std::vector<FileVariable>>& variables) {
        if (RequestLine == 0) {
            return std::nullopt;
        }
        while (!Body.empty() && TrimControls(Body.back().second).empty()) {
            Body.pop_back();
        }
        HttpFileRequest request;
        const auto firstText = std::find_if(Body.begin(), Body.end(), [](const auto& line) {
            return !TrimControls(line.second).empty();
        });
        const std::string_view only =
            firstText == Body.end() ? std::string_view() : TrimControls(firstText->second);
        if (only.size() > 1 && only.front() == '<' && IsBlankCharacter(only[1]) &&
            firstText + 1 == Body.end()) {
            request.BodyFile = std::string(TrimControls(only.substr(1)));
            request.BodyFileLine = firstText->first;
        } else if (!Body.empty()) {
            RequestText.append("\r\n");
            TextLines.push_back(SeparatorLine);
            for (std::size_t i = 0; i < Body.size(); ++i) {
                TextLines.push_back(Body[i].first);
                RequestText.append(Body[i].second).append(i + 1 < Body.size() ? "\r\n" : "");
                Scan(Body[i].first, Body[i].second, ChainPlace::Body, References);
            }
        }
        request.Title = std::move(Title);
        request.Name = std::move(Name);
        request.NoCookieJar = NoCookieJar;
        request.FirstLine = FirstLine;
        request.RequestLine = RequestLine;
        request.LastLine = lastLine;
        request.RequestText = std::move(RequestText);
        request.TextLines = std::move(TextLines);
        request.References = std::move(References);
        request.Variables = variables;
        request.Problem = std::move(Problem);
        return request;
    }

private:
    enum class Section { Preamble, Headers, Body };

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
        for (const PlaceholderSpan& span : FindPlaceholders(line)) {
            const std::string_view inside = line.substr(span.Start + 2, span.Length - 4);
            if (const std::optional<ChainTarget> target = ChainTargetOf(inside)) {
                into.push_back({std::string(inside), std::string(target->Request),
                                std::string(target->Path), number, place});
            }
        }
        // A "{{" with no "}}" after it is left open; when any is, the last one is.
        if (const std::size_t open = line.rfind("{{");
            open != std::string_view::npos && line.find("}}", open + 2) == std::string_view::npos) {
            Report(number, "a placeholder opened with {{ is not closed with }}");
        }
    }

    int FirstLine;
    std::string Title;
    std::string Name;
    bool NoCookieJar = false;
    Section Part = Section::Preamble;
    int RequestLine = 0;
    std::string RequestText;
    std::vector<int> TextLines;
    int SeparatorLine = 0;
    std::vector<std::pair<int, std::string_view>> Body;
    std::vector<ChainReference> References;
    std::string Problem;
};

} // namespace

HttpFile ParseHttpFile(std::string_view text) {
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
        block.Take(number, lines[i], variables);
    }
    finish(static_cast<int>(lines.size()));
    return file;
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

bool IsHttpFileName(std::string_view name) {
    return EndsWithIgnoringAsciiCase(name, ".http");
}

std::string LinePrefix(int line) {
    return "Line " + std::to_string(line) + ": ";
}
