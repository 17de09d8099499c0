#pragma once

#include "request/requestoptions.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A .http file: several requests separated by "###" lines, with comments, names, file
// variables and placeholders that take values from the answers of other requests.
// Line numbers count from 1, as messages name them.

// Where a placeholder stands: a value with a line break may go into the body only.
enum class ChainPlace { Url, Header, Body };

// A placeholder "{{login.response.body.$.token}}" or "{{login.response.headers.Location}}":
// a value from the last answer of the request named `Request`.
struct ChainReference {
    // The text between the braces, as written.
    std::string Placeholder;
    std::string Request;
    // What follows "response.": "body", "body.$...", "headers.NAME" or anything else, which
    // fails when sent.
    std::string Path;
    int Line = 0;
    ChainPlace Place = ChainPlace::Url;

    bool operator==(const ChainReference&) const = default;
};

// What the inside of a chained placeholder names: "login" and "body.$.token" for
// "login.response.body.$.token" (blanks around it allowed).
struct ChainTarget {
    std::string_view Request;
    std::string_view Path;
};
// None when the inside reads no answer: no ".response." after a name without blanks or "$".
std::optional<ChainTarget> ChainTargetOf(std::string_view inside);

// Appends the chained placeholders of `text`, which stands on `line` at `place`, to `into`.
void AddChainReferences(std::string_view text, int line, ChainPlace place,
                        std::vector<ChainReference>& into);

// "@name = value" written outside any request; the value may hold placeholders itself.
struct FileVariable {
    std::string Name;
    std::string Value;
    int Line = 0;
    // The chained placeholders of the value; they count for a request that uses the variable.
    std::vector<ChainReference> References = {};

    bool operator==(const FileVariable&) const = default;
};

// A script a request file attaches to a request: run before the request is sent ("< {% ... %}",
// "< script.js" above the request line) or on its answer ("> {% ... %}", "> script.js").
struct RequestScript {
    enum class Moment { BeforeSending, OnAnswer };
    Moment Runs = Moment::OnAnswer;
    // The code between "{%" and "%}"; empty for a script in a file.
    std::string Code;
    // The script file as written, relative to the request file's folder; empty for code.
    std::string File;
    int Line = 0;

    bool operator==(const RequestScript&) const = default;
};

// "?? status == 200": a check on the answer, the text after "??" as written.
struct AnswerCheck {
    std::string Text;
    int Line = 0;

    bool operator==(const AnswerCheck&) const = default;
};

// "< path" or "<@ path" on a line of its own in a body: the line stands for the file's bytes.
struct BodyFileLine {
    // The path as written, relative to the request file's folder; placeholders allowed.
    std::string Path;
    // "<@": the file is text whose {{placeholders}} are filled in; its character set as
    // written after "@" ("latin1"), empty for UTF-8. "<": the raw bytes.
    bool WithVariables = false;
    std::string Encoding;
    int Line = 0;
    // Where the line stands in the request's RequestText, its line end left out.
    std::size_t Start = 0;
    std::size_t End = 0;

    bool operator==(const BodyFileLine&) const = default;
};

// "# @prompt name description": a value asked for when the request is sent.
struct PromptVariable {
    std::string Name;
    std::string Description;
    int Line = 0;

    bool operator==(const PromptVariable&) const = default;
};

// The "# @..." lines above a request line that change how it is sent.
struct RequestSettings {
    // "# @no-redirect": the first answer is the result, a redirect included.
    bool NoRedirect = false;
    // "# @no-cookie-jar": the request sends none of the run's cookies and keeps none its
    // answer sets.
    bool NoCookieJar = false;
    // "# @no-log": the request is kept out of the history of sent requests.
    bool NoLog = false;
    // "# @timeout N [ms|s|m]": how long the server may leave the answer waiting.
    std::optional<std::chrono::milliseconds> ReadTimeout;
    // "# @connection-timeout N [ms|s|m]".
    std::optional<std::chrono::milliseconds> ConnectTimeout;
    // "HTTP/2" (or "HTTP/1.1") after the URL: the HTTP the request goes out in.
    std::optional<HttpVersion> Version;
    std::vector<PromptVariable> Prompts;
};

struct HttpFileRequest {
    // The text after "###", trimmed; empty when there is none.
    std::string Title;
    // From "# @name NAME" or "// @name NAME" before the request line; else the title when it
    // is one word, so that a placeholder can name the request by it.
    std::string Name;
    RequestSettings Settings;
    // The lines the request covers: from its "###" line (or the file's first line) to the line
    // before the next "###" (or the file's last line).
    int FirstLine = 0;
    int RequestLine = 0;
    int LastLine = 0;
    // The request as a .rest file writes it: "METHOD URL" without the version word, the URL's
    // continuation lines joined to it, the header lines without comments, and the body without
    // its trailing blank lines, scripts and checks; CR LF ends lines.
    std::string RequestText;
    // The line of the file that each line of RequestText comes from.
    std::vector<int> TextLines;
    // The lines that continue the URL of the request line.
    std::vector<int> UrlLines;
    // The body's "< path" lines: when there is one, the body goes out as its lines joined with
    // CR LF, each of these lines replaced by its file (see BodyTextsAround).
    std::vector<BodyFileLine> BodyFiles;
    // Where the body starts in RequestText.
    std::size_t BodyStart = 0;
    // "GRAPHQL url" or the header "X-REQUEST-TYPE: GraphQL": the body is a GraphQL query,
    // optionally followed by a blank line and its variables as JSON.
    bool GraphQl = false;
    std::vector<RequestScript> Scripts;
    std::vector<AnswerCheck> Checks;
    std::vector<ChainReference> References;
    // The file variables in force, in the order written; shared by the requests between two
    // definitions.
    std::shared_ptr<const std::vector<FileVariable>> Variables;
    // Why the request cannot be sent, naming the line; empty when it can.
    std::string Problem;
};

struct HttpFile {
    std::vector<HttpFileRequest> Requests;
};

HttpFile ParseHttpFile(std::string_view text);

// The texts of a request's body around its file lines: before the first, between each two and
// after the last, each file line and none of the line ends around it left out. Views into
// request.RequestText.
std::vector<std::string_view> BodyTextsAround(const HttpFileRequest& request);

// The index of the request whose lines include `line`; none between requests.
std::optional<std::size_t> RequestAtLine(const HttpFile& file, int line);

// The index of the first request named `name`; none when no request has that name.
std::optional<std::size_t> FindRequest(const HttpFile& file, std::string_view name);

// How the request is called in the status bar and in korvane-send's output: its title, its
// name, or "Request " and its number counted from 1.
std::string RequestLabel(const HttpFile& file, std::size_t index);

// How a message about a .http file starts when it names a line: "Line 7: ".
std::string LinePrefix(int line);

// Whether a file is a .http file by its name, letter case ignored.
bool IsHttpFileName(std::string_view name);

// Whether a request file is read as a .http file: a .http file, or a file written for another
// tool, whose first line that is not blank is a "#" or "//" comment.
bool ReadsAsHttpFile(std::string_view name, std::string_view text);
