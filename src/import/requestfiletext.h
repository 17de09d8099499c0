#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One imported request as the .http file that holds it: its description as comment lines,
// its file variables, other comment lines (scripts that were not converted), the "###" line
// with its name, the request line, the header lines (a disabled one as a comment) and the body.
struct RequestFileParts {
    struct Header {
        std::string Name;
        std::string Value;
        bool Enabled = true;
    };

    std::string Description;
    std::vector<std::pair<std::string, std::string>> Variables;
    // Written as they are, each line after "# ".
    std::vector<std::string> CommentLines;
    std::string Name;
    std::string Method;
    std::string Url;
    std::vector<Header> Headers;
    std::string Body;
};

// The file's text; lines end in CR LF.
std::string RequestFileText(const RequestFileParts& request);

// The first switched-on header of that name, letter case aside; null when there is none.
RequestFileParts::Header* EnabledHeader(RequestFileParts& request, std::string_view name);

// Removes every header of that name, letter case aside, switched on or off, and adds this one
// at the end.
void ReplaceHeaders(RequestFileParts& request, const std::string& name, const std::string& value);

// Whether the text holds a CR or LF: it cannot stand on one line of the file.
bool HasLineBreak(std::string_view text);

// Whether the media type of a Content-Type value is `type`, parameters and letter case aside.
bool IsMediaType(std::string_view contentType, std::string_view type);

// As PercentEncoded (text/percentencoding.h), with each "{{...}}" placeholder kept as written so
// that it is still filled in when the request is sent.
std::string PercentEncodeOutsidePlaceholders(std::string_view text);

// "name=value&name=value", each name and value percent-encoded.
std::string UrlEncodedBody(const std::vector<std::pair<std::string, std::string>>& fields);

// A multipart/form-data body with boundary FormBoundary: a text part holds its value, a file
// part a "< path" line that the .http reader replaces with the file's bytes.
inline constexpr std::string_view FormBoundary = "KorvaneFormBoundary";
struct MultipartField {
    std::string Name;
    std::string Value;
    // For a file part: Value is the path; FileName and ContentType as the source gives them.
    bool IsFile = false;
    std::string FileName;
    std::string ContentType;
};
std::string MultipartBody(const std::vector<MultipartField>& parts);
// "multipart/form-data; boundary=KorvaneFormBoundary".
std::string MultipartContentType();

// {"query": ..., "variables": ...} as JSON; `variablesJson` is valid JSON text (check it with
// nlohmann::json::accept first), or empty for none.
std::string GraphQlBody(std::string_view query, std::string_view variablesJson);
