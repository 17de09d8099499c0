#pragma once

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

// "@name = value" written outside any request; the value may hold placeholders itself.
struct FileVariable {
    std::string Name;
    std::string Value;
    int Line = 0;
    // The chained placeholders of the value; they count for a request that uses the variable.
    std::vector<ChainReference> References = {};

    bool operator==(const FileVariable&) const = default;
};

struct HttpFileRequest {
    // The text after "###", trimmed; empty when there is none.
    std::string Title;
    // From "# @name NAME" or "// @name NAME" before the request line.
    std::string Name;
    // From "# @no-cookie-jar" before the request line: the request sends none of the run's
    // cookies and keeps none its answer sets.
    bool NoCookieJar = false;
    // The lines the request covers: from its "###" line (or the file's first line) to the line
    // before the next "###" (or the file's last line).
    int FirstLine = 0;
    int RequestLine = 0;
    int LastLine = 0;
    // The request as a .rest file writes it: "METHOD URL" without the version word, the header
    // lines without comments, and the body without its trailing blank lines; CR LF ends lines.
    std::string RequestText;
    // The line of the file that each line of RequestText comes from.
    std::vector<int> TextLines;
    // The body written as "< path": the path as written, relative to the file's folder.
    std::optional<std::string> BodyFile;
    int BodyFileLine = 0;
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
