#include "import/harimport.h"

#include "import/boundedjson.h"
#include "import/importnames.h"
#include "import/jsonfields.h"
#include "import/requestfiletext.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Source = "HAR file";

// Headers the sending writes itself from the request it sends: a captured one would be sent
// twice or contradict the body.
constexpr std::array<std::string_view, 4> WrittenBySending = {"Host", "Content-Length",
                                                              "Connection", "Transfer-Encoding"};

// The URL's path without its first '/', each further '/' as '-': "users-42" for
// "https://host/users/42?a=1"; the host when the path is empty.
std::string PathForName(std::string_view url) {
    const std::size_t scheme = url.find("://");
    const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t pathStart = url.find_first_of("/?#", hostStart);
    const std::string_view host = url.substr(hostStart, pathStart - hostStart);
    if (pathStart == std::string_view::npos || url[pathStart] != '/') {
        return std::string(host);
    }
    std::string_view path = url.substr(pathStart + 1);
    path = path.substr(0, path.find_first_of("?#"));
    while (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    if (path.empty()) {
        return std::string(host);
    }
    std::string name(path);
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

// "001" for the first of up to 999 entries, "0001" from 1000 on.
std::string Numbered(std::size_t number, std::size_t count) {
    const std::size_t width = std::max<std::size_t>(3, std::to_string(count).size());
    const std::string digits = std::to_string(number);
    return std::string(width - digits.size(), '0').append(digits);
}

struct EntryContext {
    std::string Where;
    std::vector<ImportNote>& Notes;

    void Note(std::string what) const { Notes.push_back({Where, std::move(what)}); }
};

// Joins names into "a, b" for a note.
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text.append(text.empty() ? "" : ", ").append(name);
    }
    return text;
}

void AddHeaders(const Json& request, RequestFileParts& parts, const EntryContext& entry) {
    std::vector<std::string> pseudo;
    std::vector<std::string> written;
    for (const Json& header : ListOf(request, "headers")) {
        const std::string name = TextOf(header, "name");
        const std::string value = TextOf(header, "value");
        if (name.starts_with(':')) {
            pseudo.push_back(name);
        } else if (std::any_of(WrittenBySending.begin(), WrittenBySending.end(),
                               [&name](auto own) { return EqualsIgnoringAsciiCase(name, own); })) {
            written.push_back(name);
        } else if (name.empty() || HasBlankOrControl(name) || HasLineBreak(value)) {
            entry.Note(std::string("header \"")
                           .append(name)
                           .append("\" left out: its name or value cannot stand on a header line"));
        } else {
            parts.Headers.push_back({name, value});
        }
    }
    if (!pseudo.empty()) {
        entry.Note(std::string("HTTP/2 pseudo-headers left out: ").append(Listed(pseudo)));
    }
    if (!written.empty()) {
        entry.Note(
            std::string("headers left out, the sending writes its own: ").append(Listed(written)));
    }
}

// Cookies of the capture are most of the time in its Cookie header already; those of a tool
// that lists them only as cookies become one.
void AddCookies(const Json& request, RequestFileParts& parts, const EntryContext& entry) {
    const Json& cookies = ListOf(request, "cookies");
    if (cookies.empty()) {
        return;
    }
    if (EnabledHeader(parts, "Cookie") != nullptr) {
        entry.Note("cookies: already sent in the Cookie header");
        return;
    }
    std::string value;
    for (const Json& cookie : cookies) {
        value.append(value.empty() ? "" : "; ")
            .append(TextOf(cookie, "name"))
            .append("=")
            .append(TextOf(cookie, "value"));
    }
    if (HasLineBreak(value)) {
        entry.Note("cookies left out: a line break in a name or value");
        return;
    }
    parts.Headers.push_back({"Cookie", value});
    entry.Note("cookies written as a Cookie header");
}

// A file part reads its file from next to the request file, by a plain name: a capture must
// not make a request send a file from elsewhere.
MultipartField FilePart(const Json& param, const EntryContext& entry) {
    const std::string name = TextOf(param, "name");
    const std::string fileName = TextOf(param, "fileName");
    const std::string path = SafeFileName(fileName, "file");
    // The name the part sends keeps what a quoted header parameter can hold.
    const bool quotable =
        !fileName.empty() && fileName.find('"') == std::string::npos && !HasLineBreak(fileName);
    entry.Note(std::string("form field \"")
                   .append(name)
                   .append("\": the file is not in the capture; put it next to the request "
                           "file as \"")
                   .append(path)
                   .append("\""));
    return {name, path, true, quotable ? fileName : path, TextOf(param, "contentType")};
}

void AddFormBody(const Json& params, bool multipart, RequestFileParts& parts,
                 const EntryContext& entry) {
    if (multipart) {
        std::vector<MultipartField> formParts;
        for (const Json& param : params) {
            formParts.push_back(param.contains("fileName")
                                    ? FilePart(param, entry)
                                    : MultipartField{TextOf(param, "name"), TextOf(param, "value"),
                                                     false, "", TextOf(param, "contentType")});
        }
        ReplaceHeaders(parts, "Content-Type", MultipartContentType());
        parts.Body = MultipartBody(formParts);
        entry.Note("request body: multipart form written again from its fields, with a new "
                   "boundary");
        return;
    }
    std::vector<std::pair<std::string, std::string>> fields;
    for (const Json& param : params) {
        fields.emplace_back(TextOf(param, "name"), TextOf(param, "value"));
    }
    parts.Body = UrlEncodedBody(fields);
    entry.Note("request body: form written from its fields");
}

void AddBody(const Json& request, RequestFileParts& parts, const EntryContext& entry) {
    const Json& postData = ObjectOf(request, "postData");
    const std::string mimeType = TextOf(postData, "mimeType");
    const std::string text = TextOf(postData, "text");
    const Json& params = ListOf(postData, "params");
    const bool multipart = IsMediaType(mimeType, "multipart/form-data");
    const bool hasFile = std::any_of(params.begin(), params.end(),
                                     [](const Json& param) { return param.contains("fileName"); });
    // The text is the body as it went out; fields are used when it is missing, or when a file
    // part's content is, which the text of a capture leaves out.
    if (!params.empty() && (text.empty() || (multipart && hasFile))) {
        AddFormBody(params, multipart, parts, entry);
    } else {
        parts.Body = text;
    }
    if (parts.Body.empty() || mimeType.empty() || EnabledHeader(parts, "Content-Type") != nullptr) {
        return;
    }
    if (HasLineBreak(mimeType)) {
        entry.Note("request body: its type left out, a line break in it");
        return;
    }
    parts.Headers.push_back({"Content-Type", mimeType});
    entry.Note("Content-Type header added from the body's type");
}

bool IsHttp2OrLater(std::string_view version) {
    return version.starts_with("HTTP/2") || version.starts_with("HTTP/3") ||
           version.starts_with("h2") || version.starts_with("h3");
}

// The entry's request as file parts; none, with a note, when it has no method or URL that a
// request line can hold.
std::optional<RequestFileParts> ReadEntry(const Json& entry, std::size_t number,
                                          std::vector<ImportNote>& notes) {
    const Json& request = ObjectOf(entry, "request");
    const std::string method = ToUpperAscii(TextOf(request, "method"));
    const std::string url = TextOf(request, "url");
    const std::string where = std::string("entry ").append(std::to_string(number));
    if (method.empty() || HasBlankOrControl(method) || url.empty() || HasBlankOrControl(url)) {
        notes.push_back({where, "left out: no method and URL that a request line can hold"});
        return std::nullopt;
    }
    RequestFileParts parts;
    parts.Method = method;
    parts.Url = url;
    parts.Name = std::string(method).append(" ").append(PathForName(url));
    parts.Description = TextOf(entry, "comment");
    if (const std::string comment = TextOf(request, "comment"); !comment.empty()) {
        parts.Description.append(parts.Description.empty() ? "" : "\n").append(comment);
    }
    const EntryContext context{std::string(where).append(": ").append(parts.Name), notes};
    AddHeaders(request, parts, context);
    AddCookies(request, parts, context);
    AddBody(request, parts, context);
    if (IsHttp2OrLater(TextOf(request, "httpVersion"))) {
        context.Note(std::string("captured over ")
                         .append(TextOf(request, "httpVersion"))
                         .append("; sent over HTTP/1.1"));
    }
    return parts;
}

const Json& EntriesOf(const Json& har) {
    if (har.is_object()) {
        const Json& log = ObjectOf(har, "log");
        const auto entries = log.find("entries");
        if (entries != log.end() && entries->is_array()) {
            return *entries;
        }
    }
    throw Failure(std::string(Source).append(": no \"log.entries\" list; not a HAR capture"));
}

bool HasResponse(const Json& entry) {
    const Json& response = ObjectOf(entry, "response");
    return !response.empty();
}

} // namespace

ImportedCollection ReadHar(std::string_view json) {
    const Json har = ParseBoundedJson(json, Source);
    const Json& entries = EntriesOf(har);
    ImportedCollection collection;
    std::set<std::string> taken;
    bool responses = false;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Json& entry = entries[index];
        responses = responses || HasResponse(entry);
        const auto parts = ReadEntry(entry, index + 1, collection.Notes);
        if (!parts) {
            continue;
        }
        const std::string name =
            SafeFileName(Numbered(index + 1, entries.size()).append(" ").append(parts->Name));
        collection.Files.push_back({UniqueFileName(name, ".http", taken), RequestFileText(*parts)});
    }
    if (responses) {
        collection.Notes.push_back(
            {std::string(Source), "responses, timings and cache data are not imported"});
    }
    if (!ListOf(ObjectOf(har, "log"), "pages").empty()) {
        collection.Notes.push_back(
            {std::string(Source), "pages not kept: the requests are numbered in capture order"});
    }
    return collection;
}
