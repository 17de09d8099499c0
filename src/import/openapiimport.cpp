#include "import/openapiimport.h"

#include "import/boundedyaml.h"
#include "import/importnames.h"
#include "import/jsonfields.h"
#include "import/openapibody.h"
#include "import/openapireference.h"
#include "import/openapisecurity.h"
#include "import/placeholdername.h"
#include "import/requestfiletext.h"
#include "text/asciitext.h"
#include "text/failure.h"
#include "text/percentencoding.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Source = "OpenAPI description";
constexpr std::array Methods = {"get",     "put",  "post",  "delete",
                                "options", "head", "patch", "trace"};
// The members of a path item besides its operations that the import reads or needs not.
constexpr std::array PathItemMembers = {"summary", "description", "parameters", "$ref", "servers"};

// A value as one line of text: strings as they are, anything else as JSON; line breaks
// become blanks, as a request line, a header or a file variable ends at one.
std::string LineText(const Json& value) {
    std::string text = value.is_string() ? value.get<std::string>()
                       : value.is_null() ? std::string()
                                         : value.dump();
    for (char& c : text) {
        c = c == '\r' || c == '\n' ? ' ' : c;
    }
    return text;
}

void CheckKind(const Json& document) {
    if (!document.is_object()) {
        throw Failure("Not an OpenAPI description: its top level is not an object");
    }
    if (Field(document, "swagger") != nullptr) {
        throw Failure(std::string("A Swagger ")
                          .append(LineText(document["swagger"]))
                          .append(" description: only OpenAPI 3.0 and 3.1 can be imported"));
    }
    const Json* version = Field(document, "openapi");
    if (version == nullptr) {
        throw Failure("Not an OpenAPI description: it has no \"openapi\" member");
    }
    const std::string text = LineText(*version);
    if (!text.starts_with("3.0") && !text.starts_with("3.1")) {
        throw Failure(std::string("OpenAPI ")
                          .append(text)
                          .append(" cannot be imported; only 3.0 and 3.1 can"));
    }
}

// The parameter's value when the description gives one: its example, its first example, or
// its schema's example, default, first enum value or const.
std::optional<Json> KnownValue(const Json& parameter, const Json& document) {
    if (const Json* example = Field(parameter, "example")) {
        return *example;
    }
    if (const Json* examples = Field(parameter, "examples");
        examples != nullptr && examples->is_object() && !examples->empty()) {
        const ResolvedReference first = ResolveReference(document, examples->begin().value());
        if (first.Value != nullptr && Field(*first.Value, "value") != nullptr) {
            return (*first.Value)["value"];
        }
    }
    const Json* schemaField = Field(parameter, "schema");
    if (const Json* content = Field(parameter, "content");
        schemaField == nullptr && content != nullptr && content->is_object() && !content->empty()) {
        const Json& media = content->begin().value();
        if (const Json* example = Field(media, "example")) {
            return *example;
        }
        schemaField = Field(media, "schema");
    }
    const ResolvedReference schema =
        schemaField != nullptr ? ResolveReference(document, *schemaField) : ResolvedReference();
    if (schema.Value == nullptr) {
        return std::nullopt;
    }
    for (const char* key : {"example", "default", "const"}) {
        if (const Json* value = Field(*schema.Value, key)) {
            return *value;
        }
    }
    for (const char* key : {"examples", "enum"}) {
        if (const Json* list = Field(*schema.Value, key);
            list != nullptr && list->is_array() && !list->empty()) {
            return list->front();
        }
    }
    return std::nullopt;
}

bool IsRequired(const Json& parameter) {
    const Json* required = Field(parameter, "required");
    return required != nullptr && *required == true;
}

// Where the request files of one folder go, and the names taken in it.
struct Folder {
    std::string Path;
    std::set<std::string> Taken;
};

class OpenApiReader {
public:
    explicit OpenApiReader(const Json& document) : Document(document) {}

    ImportedCollection Read() {
        ReadServers();
        const Json* paths = Field(Document, "paths");
        if (paths == nullptr || !paths->is_object()) {
            Note("paths", "no paths: nothing to import");
        } else {
            for (const auto& [path, item] : paths->items()) {
                ReadPathItem(path, item);
            }
        }
        if (const Json* webhooks = Field(Document, "webhooks");
            webhooks != nullptr && webhooks->is_object() && !webhooks->empty()) {
            Note("webhooks", std::to_string(webhooks->size())
                                 .append(" webhooks not converted: "
                                         "the server sends them"));
        }
        return std::move(Collection);
    }

private:
    struct Parameters {
        std::vector<std::pair<std::string, std::string>> Variables;
        std::vector<std::string> Query;
        std::vector<RequestFileParts::Header> Headers;
        std::vector<std::string> Cookies;
        std::vector<std::string> Comments;
    };

    void Note(std::string where, std::string what) {
        Collection.Notes.push_back({std::move(where), std::move(what)});
    }

    // Each server an environment with its baseUrl: the first "default", the others named
    // after their description or "server 2", "server 3", ...
    void ReadServers() {
        const Json* servers = Field(Document, "servers");
        if (servers == nullptr || !servers->is_array() || servers->empty()) {
            Note("servers", "no servers: give baseUrl a value in an environment");
            return;
        }
        Json environments = Json::object();
        for (std::size_t index = 0; index < servers->size(); ++index) {
            const Json& server = (*servers)[index];
            const std::string where = std::string("servers ").append(std::to_string(index + 1));
            std::string name = index == 0 ? "default" : LineText(TextField(server, "description"));
            name = name.empty() ? std::string("server ").append(std::to_string(index + 1)) : name;
            for (int number = 2; environments.contains(name); ++number) {
                name = LineText(TextField(server, "description"))
                           .append(" ")
                           .append(std::to_string(number));
            }
            environments[name]["baseUrl"] = ServerUrl(server, where);
        }
        Collection.PublicEnvironment = environments.dump(2);
    }

    // The server's URL with its variables' defaults, without a trailing '/' (paths start
    // with one).
    std::string ServerUrl(const Json& server, const std::string& where) {
        std::string url = TextField(server, "url");
        const Json* variables = Field(server, "variables");
        for (std::size_t open = 0; (open = url.find('{', open)) != std::string::npos;) {
            const std::size_t close = url.find('}', open);
            if (close == std::string::npos) {
                break;
            }
            const std::string name = url.substr(open + 1, close - open - 1);
            const Json* variable = variables != nullptr ? Field(*variables, name) : nullptr;
            const Json* value = variable != nullptr ? Field(*variable, "default") : nullptr;
            if (value == nullptr) {
                Note(where, std::string("server variable \"")
                                .append(name)
                                .append("\" has no default; left as {{")
                                .append(PlaceholderName(name))
                                .append("}}"));
            }
            const std::string replacement = value != nullptr ? LineText(*value) : Placeholder(name);
            url.replace(open, close - open + 1, replacement);
            // A default is not read again for variables of its own.
            open += replacement.size();
        }
        while (url.ends_with('/')) {
            url.pop_back();
        }
        if (url.find("://") == std::string::npos && !url.starts_with("{{")) {
            Note(where, std::string("server URL \"")
                            .append(url)
                            .append("\" is relative: put the scheme and host in front"));
        }
        return url;
    }

    void ReadPathItem(const std::string& path, const Json& item) {
        const ResolvedReference resolved = ResolveReference(Document, item);
        if (resolved.Value == nullptr || !resolved.Value->is_object()) {
            Note(path, resolved.Problem.empty() ? "path item is not an object" : resolved.Problem);
            return;
        }
        for (const auto& [key, value] : resolved.Value->items()) {
            if (std::ranges::find(Methods, key) != Methods.end()) {
                ReadOperation(path, key, *resolved.Value, value);
            } else if (key == "servers") {
                Note(path, "servers of this path not used: its requests go to {{baseUrl}}");
            } else if (std::ranges::find(PathItemMembers, key) == PathItemMembers.end() &&
                       !key.starts_with("x-")) {
                Note(path, std::string("\"").append(key).append("\" not converted"));
            }
        }
    }

    void ReadOperation(const std::string& path, const std::string& method, const Json& item,
                       const Json& operation) {
        const std::string where = ToUpperAscii(method).append(" ").append(path);
        if (!operation.is_object()) {
            Note(where, "operation is not an object");
            return;
        }
        RequestFileParts request;
        request.Method = ToUpperAscii(method);
        request.Name = RequestName(operation, where);
        request.Description = Description(item, operation, where);
        Parameters parameters = ReadParameters(item, operation, where);
        const OpenApiSignIn signIn = SignInOf(operation, Document);
        for (const std::string& problem : signIn.Problems) {
            Note(where, problem);
        }
        for (const auto& [name, value] : signIn.Query) {
            parameters.Query.push_back(PercentEncoded(name).append("=").append(value));
        }
        for (const auto& [name, value] : signIn.Headers) {
            parameters.Headers.push_back({name, value, true});
        }
        for (const auto& [name, value] : signIn.Cookies) {
            parameters.Cookies.push_back(std::string(name).append("=").append(value));
        }
        request.Url = "{{baseUrl}}" + PathWithPlaceholders(path);
        for (std::size_t index = 0; index < parameters.Query.size(); ++index) {
            request.Url.append(index == 0 ? "?" : "&").append(parameters.Query[index]);
        }
        request.Variables = std::move(parameters.Variables);
        request.CommentLines = std::move(parameters.Comments);
        request.Headers = std::move(parameters.Headers);
        if (!parameters.Cookies.empty()) {
            std::string cookie;
            for (const std::string& pair : parameters.Cookies) {
                cookie.append(cookie.empty() ? "" : "; ").append(pair);
            }
            request.Headers.push_back({"Cookie", cookie, true});
        }
        if (const Json* requestBody = Field(operation, "requestBody")) {
            AddBody(*requestBody, where, request);
        }
        for (const char* key : {"callbacks", "servers"}) {
            if (Field(operation, key) != nullptr) {
                Note(where, std::string(key).append(" not converted"));
            }
        }
        AddFile(operation, request);
    }

    std::string RequestName(const Json& operation, const std::string& where) const {
        for (const char* key : {"summary", "operationId"}) {
            if (std::string name = LineText(TextField(operation, key)); !name.empty()) {
                return name;
            }
        }
        return where;
    }

    // The operation's description (else the path item's), and whether it is deprecated and
    // where its documentation is. A line starting with '@' is quoted with "> ", as a comment
    // "# @..." above a request would be read as a directive.
    std::string Description(const Json& item, const Json& operation, const std::string& where) {
        std::string text = TextField(operation, "description");
        if (text.empty()) {
            text = TextField(item, "description");
        }
        if (const Json* deprecated = Field(operation, "deprecated");
            deprecated != nullptr && *deprecated == true) {
            text.append(text.empty() ? "" : "\n").append("Deprecated.");
        }
        if (const Json* docs = Field(operation, "externalDocs")) {
            text.append(text.empty() ? "" : "\n").append("See ").append(TextField(*docs, "url"));
        }
        std::string quoted;
        bool changed = false;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = text.substr(start, end - start);
            const std::size_t first = line.find_first_not_of(" \t");
            const bool directive = first != std::string::npos && line[first] == '@';
            changed = changed || directive;
            quoted.append(directive ? "> " : "").append(line).append("\n");
            start = end + 1;
        }
        if (changed) {
            Note(where, "description lines starting with '@' quoted with \"> \"");
        }
        return quoted;
    }

    // "/users/{id}" as "/users/{{id}}".
    static std::string PathWithPlaceholders(const std::string& path) {
        std::string url;
        for (std::size_t at = 0; at < path.size();) {
            const std::size_t open = path.find('{', at);
            const std::size_t close = open == std::string::npos ? open : path.find('}', open);
            if (close == std::string::npos) {
                url.append(path.substr(at));
                break;
            }
            url.append(path.substr(at, open - at))
                .append(Placeholder(path.substr(open + 1, close - open - 1)));
            at = close + 1;
        }
        return url;
    }

    // The path item's parameters, then the operation's, which replace those of the same name
    // and place.
    std::vector<const Json*> ParameterList(const Json& item, const Json& operation,
                                           const std::string& where) {
        std::vector<const Json*> list;
        for (const Json* owner : {&item, &operation}) {
            const Json* parameters = Field(*owner, "parameters");
            if (parameters == nullptr || !parameters->is_array()) {
                continue;
            }
            for (const Json& parameter : *parameters) {
                const ResolvedReference resolved = ResolveReference(Document, parameter);
                if (resolved.Value == nullptr || !resolved.Value->is_object()) {
                    Note(where, std::string("parameter left out: ")
                                    .append(resolved.Problem.empty() ? "not an object"
                                                                     : resolved.Problem));
                    continue;
                }
                const Json& found = *resolved.Value;
                std::erase_if(list, [&](const Json* earlier) {
                    return TextField(*earlier, "name") == TextField(found, "name") &&
                           TextField(*earlier, "in") == TextField(found, "in");
                });
                list.push_back(&found);
            }
        }
        return list;
    }

    Parameters ReadParameters(const Json& item, const Json& operation, const std::string& where) {
        Parameters parameters;
        for (const Json* parameter : ParameterList(item, operation, where)) {
            const std::string name = TextField(*parameter, "name");
            const std::string in = TextField(*parameter, "in");
            const std::optional<Json> value = KnownValue(*parameter, Document);
            const bool wanted = value.has_value() || IsRequired(*parameter);
            if (!value && (in == "path" || IsRequired(*parameter))) {
                Note(where, std::string("no example for ")
                                .append(in)
                                .append(" parameter ")
                                .append(name)
                                .append(": give ")
                                .append(Placeholder(name))
                                .append(" a value"));
            }
            if (in == "path") {
                if (value) {
                    parameters.Variables.emplace_back(PlaceholderName(name), LineText(*value));
                }
            } else if (in == "query") {
                AddQuery(name, value, wanted, where, parameters);
            } else if (in == "header") {
                if (EqualsIgnoringAsciiCase(name, "Accept") ||
                    EqualsIgnoringAsciiCase(name, "Content-Type") ||
                    EqualsIgnoringAsciiCase(name, "Authorization")) {
                    Note(where, std::string("header parameter ")
                                    .append(name)
                                    .append(" left out: the media type and sign-in give it"));
                } else if (wanted) {
                    parameters.Headers.push_back(
                        {name, value ? LineText(*value) : Placeholder(name), true});
                } else {
                    parameters.Comments.push_back(std::string("optional header: ").append(name));
                }
            } else if (in == "cookie") {
                if (wanted) {
                    parameters.Cookies.push_back(std::string(name).append("=").append(
                        value ? LineText(*value) : Placeholder(name)));
                } else {
                    parameters.Comments.push_back(std::string("optional cookie: ").append(name));
                }
            } else {
                Note(where, std::string("parameter ")
                                .append(name)
                                .append(" in \"")
                                .append(in)
                                .append("\" not converted"));
            }
        }
        return parameters;
    }

    void AddQuery(const std::string& name, const std::optional<Json>& value, bool wanted,
                  const std::string& where, Parameters& parameters) {
        if (!wanted) {
            parameters.Comments.push_back(std::string("optional query: ").append(name));
            return;
        }
        const std::string key = PercentEncoded(name).append("=");
        if (!value) {
            parameters.Query.push_back(key + Placeholder(name));
        } else if (value->is_array()) {
            // The form style OpenAPI starts from: one name=value pair per item.
            for (const Json& entry : *value) {
                parameters.Query.push_back(key + PercentEncoded(LineText(entry)));
            }
        } else {
            if (value->is_object()) {
                Note(where, std::string("query parameter ")
                                .append(name)
                                .append(": object value written as JSON"));
            }
            parameters.Query.push_back(key + PercentEncoded(LineText(*value)));
        }
    }

    void AddBody(const Json& requestBody, const std::string& where, RequestFileParts& request) {
        OpenApiBody body = BodyOf(requestBody, Document);
        for (const std::string& problem : body.Problems) {
            Note(where + ": request body", problem);
        }
        if (!body.ContentType.empty()) {
            request.Headers.push_back({"Content-Type", body.ContentType, true});
        }
        request.Body = std::move(body.Text);
    }

    // The request's file, in the folder of its first tag.
    void AddFile(const Json& operation, const RequestFileParts& request) {
        Folder* folder = &TopLevel;
        const Json* tags = Field(operation, "tags");
        if (tags != nullptr && tags->is_array() && !tags->empty() && tags->front().is_string()) {
            const std::string tag = tags->front().get<std::string>();
            auto found = Folders.find(tag);
            if (found == Folders.end()) {
                const std::string name =
                    UniqueFileName(SafeFileName(tag, "folder"), "", TopLevel.Taken);
                found = Folders.emplace(tag, Folder{name + "/", {}}).first;
            }
            folder = &found->second;
        }
        const std::string file = UniqueFileName(SafeFileName(request.Name), ".http", folder->Taken);
        Collection.Files.push_back({folder->Path + file, RequestFileText(request)});
    }

    const Json& Document;
    ImportedCollection Collection;
    Folder TopLevel;
    std::map<std::string, Folder> Folders;
};

} // namespace

ImportedCollection ReadOpenApi(std::string_view text) {
    const Json document = ParseJsonOrYaml(text, Source);
    CheckKind(document);
    return OpenApiReader(document).Read();
}
