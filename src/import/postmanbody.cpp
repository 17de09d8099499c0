#include "import/postmanbody.h"

#include "import/importnames.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace {

void SetContentTypeUnlessGiven(RequestFileParts& request, const std::string& type) {
    if (!type.empty() && EnabledHeader(request, "Content-Type") == nullptr) {
        request.Headers.push_back({"Content-Type", type});
    }
}

// The media type Postman sends for a raw body in the given language.
std::string RawContentType(const PostmanJson& body) {
    static const std::map<std::string, std::string, std::less<>> Types = {
        {"json", "application/json"},
        {"xml", "application/xml"},
        {"html", "text/html"},
        {"text", "text/plain"},
        {"javascript", "application/javascript"}};
    const std::string language =
        PostmanText(PostmanField(PostmanField(PostmanField(body, "options"), "raw"), "language"));
    const auto found = Types.find(language);
    return found == Types.end() ? std::string() : found->second;
}

void NoteDisabledField(const PostmanJson& field, const std::string& where,
                       std::vector<ImportNote>& notes) {
    notes.push_back({where, std::string("disabled field \"")
                                .append(PostmanText(PostmanField(field, "key")))
                                .append("\" left out")});
}

std::string UrlEncodedFields(const PostmanJson& fields, const std::string& where,
                             std::vector<ImportNote>& notes) {
    std::string body;
    for (const PostmanJson& field : fields.is_array() ? fields : PostmanJson::array()) {
        if (PostmanDisabled(field)) {
            NoteDisabledField(field, where, notes);
            continue;
        }
        body.append(body.empty() ? "" : "&")
            .append(PercentEncodeOutsidePlaceholders(PostmanText(PostmanField(field, "key"))))
            .append("=")
            .append(PercentEncodeOutsidePlaceholders(PostmanText(PostmanField(field, "value"))));
    }
    return body;
}

void NoteRelativePath(const std::string& path, const std::string& where,
                      std::vector<ImportNote>& notes) {
    if (!path.starts_with('/') && !(path.size() > 1 && path[1] == ':')) {
        notes.push_back({where, std::string("file \"").append(path).append(
                                    "\" is read relative to the request file's folder")});
    }
}

// The file parts of a form-data field: "src" is one path or a list of them.
void AddFileParts(const PostmanJson& field, std::vector<MultipartField>& parts,
                  const std::string& where, std::vector<ImportNote>& notes) {
    const std::string name = PostmanText(PostmanField(field, "key"));
    const PostmanJson& source = PostmanField(field, "src");
    const PostmanJson paths = source.is_array() ? source : PostmanJson::array({source});
    bool any = false;
    for (const PostmanJson& path : paths) {
        const std::string file = PostmanText(path);
        if (file.empty()) {
            continue;
        }
        NoteRelativePath(file, where, notes);
        parts.push_back(
            {name, file, true, BaseName(file), PostmanText(PostmanField(field, "contentType"))});
        any = true;
    }
    if (!any) {
        notes.push_back(
            {where,
             std::string("file field \"").append(name).append("\" names no file and is left out")});
    }
}

std::string FormDataBody(const PostmanJson& fields, const std::string& where,
                         std::vector<ImportNote>& notes) {
    std::vector<MultipartField> parts;
    for (const PostmanJson& field : fields.is_array() ? fields : PostmanJson::array()) {
        if (PostmanDisabled(field)) {
            NoteDisabledField(field, where, notes);
        } else if (PostmanText(PostmanField(field, "type")) == "file") {
            AddFileParts(field, parts, where, notes);
        } else {
            parts.push_back({PostmanText(PostmanField(field, "key")),
                             PostmanText(PostmanField(field, "value")), false, "",
                             PostmanText(PostmanField(field, "contentType"))});
        }
    }
    return MultipartBody(parts);
}

// The multipart Content-Type with this file's boundary replaces any the request gives.
void SetMultipartContentType(RequestFileParts& request, const std::string& where,
                             std::vector<ImportNote>& notes) {
    if (RequestFileParts::Header* given = EnabledHeader(request, "Content-Type")) {
        if (given->Value != MultipartContentType()) {
            notes.push_back({where, std::string("Content-Type \"")
                                        .append(given->Value)
                                        .append("\" replaced by \"")
                                        .append(MultipartContentType())
                                        .append("\"")});
            given->Value = MultipartContentType();
        }
        return;
    }
    request.Headers.push_back({"Content-Type", MultipartContentType()});
}

std::string GraphQlText(const PostmanJson& graphql, const std::string& where,
                        std::vector<ImportNote>& notes) {
    std::string variables = PostmanText(PostmanField(graphql, "variables"));
    if (variables.find_first_not_of(" \t\r\n") == std::string::npos) {
        variables.clear();
    } else if (!nlohmann::json::accept(variables)) {
        notes.push_back({where, "GraphQL variables are not valid JSON and are left out"});
        variables.clear();
    }
    return GraphQlBody(PostmanText(PostmanField(graphql, "query")), variables);
}

std::string FileBody(const PostmanJson& file, const std::string& where,
                     std::vector<ImportNote>& notes) {
    const std::string path = PostmanText(PostmanField(file, "src"));
    if (!path.empty()) {
        NoteRelativePath(path, where, notes);
        return std::string("< ").append(path);
    }
    const std::string content = PostmanText(PostmanField(file, "content"));
    if (content.empty()) {
        notes.push_back({where, "file body names no file and is left out"});
    }
    return content;
}

// The mark a body line starts with that the request file reads as something else than body
// text (the next request, a file to send, a script, a check); empty for plain text.
std::string_view MarkReadOtherwise(std::string_view line) {
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    for (const std::string_view mark : {"###", "<@", ">{%", "> {%"}) {
        if (line.starts_with(mark)) {
            return mark;
        }
    }
    for (const std::string_view word : {"<", "<>", ">", ">>", ">>!", "??"}) {
        if (line.starts_with(word) &&
            (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t')) {
            return word;
        }
    }
    return {};
}

void NoteLinesReadOtherwise(std::string_view body, const std::string& where,
                            std::vector<ImportNote>& notes) {
    std::size_t number = 1;
    for (std::size_t start = 0; start < body.size(); ++number) {
        const std::size_t end = std::min(body.find('\n', start), body.size());
        const std::string_view mark = MarkReadOtherwise(body.substr(start, end - start));
        if (!mark.empty()) {
            notes.push_back({where, std::string("line ")
                                        .append(std::to_string(number))
                                        .append(" starts with \"")
                                        .append(mark)
                                        .append("\", which a request file does not send as text")});
        }
        start = end + 1;
    }
    if (body.ends_with('\n')) {
        notes.push_back({where, "line breaks at the end of the body left out"});
    }
}

} // namespace

void ConvertPostmanBody(const PostmanJson& body, RequestFileParts& request,
                        const std::string& where, std::vector<ImportNote>& notes) {
    if (!body.is_object() || body.empty()) {
        return;
    }
    if (PostmanDisabled(body)) {
        notes.push_back({where, "disabled body left out"});
        return;
    }
    const std::string mode = PostmanText(PostmanField(body, "mode"));
    if (mode == "raw") {
        request.Body = PostmanText(PostmanField(body, "raw"));
        NoteLinesReadOtherwise(request.Body, where, notes);
        if (!request.Body.empty()) {
            SetContentTypeUnlessGiven(request, RawContentType(body));
        }
    } else if (mode == "urlencoded") {
        request.Body = UrlEncodedFields(PostmanField(body, "urlencoded"), where, notes);
        SetContentTypeUnlessGiven(request, "application/x-www-form-urlencoded");
    } else if (mode == "formdata") {
        request.Body = FormDataBody(PostmanField(body, "formdata"), where, notes);
        SetMultipartContentType(request, where, notes);
    } else if (mode == "graphql") {
        request.Body = GraphQlText(PostmanField(body, "graphql"), where, notes);
        SetContentTypeUnlessGiven(request, "application/json");
    } else if (mode == "file") {
        request.Body = FileBody(PostmanField(body, "file"), where, notes);
    } else if (!mode.empty()) {
        notes.push_back(
            {where, std::string("body of the unknown mode \"").append(mode).append("\" left out")});
    }
}
