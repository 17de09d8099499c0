#include "import/postmancollection.h"

#include "import/boundedjson.h"
#include "import/importnames.h"
#include "import/postmanauth.h"
#include "import/postmanbody.h"
#include "import/postmanfields.h"
#include "import/postmanurl.h"
#include "import/requestfiletext.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view CollectionSource = "Postman collection";
constexpr std::string_view EnvironmentSource = "Postman environment";
// Far above any collection Postman exports; a larger text is refused before it is parsed, which
// would take several times its size in memory.
constexpr std::size_t MaxSourceBytes = std::size_t(64) << 20;

PostmanJson ParseSource(std::string_view json, std::string_view source) {
    if (json.size() > MaxSourceBytes) {
        throw Failure(std::string(source)
                          .append(": ")
                          .append(std::to_string(json.size() >> 20))
                          .append(" MB is more than the 64 MB an import reads"));
    }
    return ParseBoundedJson(json, source);
}

// What a request takes from the folders and the collection above it.
struct Inherited {
    // Nearest definition wins: a folder's variable replaces the collection's of that name.
    std::vector<std::pair<std::string, std::string>> Variables;
    // Null when no level above gives auth; type "noauth" when the nearest turns it off.
    const PostmanJson* Auth = nullptr;
    // Comment lines for the scripts Postman runs around the request, outermost first.
    std::vector<std::string> PreRequestComments;
    std::vector<std::string> TestComments;
};

struct Reader {
    ImportedCollection& Into;

    void AddNote(const std::string& where, std::string what) {
        Into.Notes.push_back({where, std::move(what)});
    }
};

std::string Within(const std::string& where, std::string_view what) {
    return std::string(where).append(": ").append(what);
}

std::string ScriptText(const PostmanJson& script) {
    const PostmanJson& exec = PostmanField(script, "exec");
    if (!exec.is_array()) {
        return PostmanText(exec);
    }
    std::string text;
    for (const PostmanJson& line : exec) {
        text.append(text.empty() ? "" : "\n").append(PostmanText(line));
    }
    return text;
}

void TakeScripts(const PostmanJson& events, const std::string& where, Inherited& level,
                 Reader& reader) {
    for (const PostmanJson& event : events.is_array() ? events : PostmanJson::array()) {
        const std::string text = ScriptText(PostmanField(event, "script"));
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
            continue;
        }
        const std::string listen = PostmanText(PostmanField(event, "listen"));
        const std::string disabled = PostmanDisabled(event) ? "disabled " : "";
        if (listen == "prerequest") {
            reader.AddNote(where, disabled + "pre-request script not converted");
            level.PreRequestComments.push_back("Pre-request script (not converted):");
            level.PreRequestComments.push_back(text);
        } else if (listen == "test") {
            reader.AddNote(where, disabled + "test script not converted");
            level.TestComments.push_back("Test script (not converted):");
            level.TestComments.push_back(text);
        } else {
            reader.AddNote(
                where, std::string("script run on \"").append(listen).append("\" not converted"));
        }
    }
}

// Sets the variable in place when one of its name is there, so that the order stays as written.
void SetVariable(std::vector<std::pair<std::string, std::string>>& variables,
                 const std::pair<std::string, std::string>& variable) {
    for (auto& given : variables) {
        if (given.first == variable.first) {
            given.second = variable.second;
            return;
        }
    }
    variables.push_back(variable);
}

void TakeVariables(const PostmanJson& variables, const std::string& where, Inherited& level,
                   Reader& reader) {
    for (const PostmanJson& variable : variables.is_array() ? variables : PostmanJson::array()) {
        std::string name = PostmanText(PostmanField(variable, "key"));
        if (name.empty()) {
            name = PostmanText(PostmanField(variable, "id"));
        }
        const std::string place =
            Within(where, std::string("variable \"").append(name).append("\""));
        if (name.empty()) {
            reader.AddNote(where, "variable without a name left out");
            continue;
        }
        if (PostmanDisabled(variable)) {
            reader.AddNote(place, "disabled variable left out");
            continue;
        }
        SetVariable(level.Variables, {name, OnOneLine(PostmanText(PostmanField(variable, "value")),
                                                      place, reader.Into.Notes)});
    }
}

void TakeAuth(const PostmanJson& auth, const std::string& where, Inherited& level, Reader& reader) {
    if (InheritsPostmanAuth(auth)) {
        return;
    }
    level.Auth = &auth;
    if (std::string problem = PostmanAuthProblem(auth); !problem.empty()) {
        reader.AddNote(Within(where, "auth"), std::move(problem));
    }
}

// What a folder or the collection says that has no place in request files gets a note each.
void NoteUnkeptFolderSettings(const PostmanJson& level, const std::string& where, Reader& reader) {
    if (!PostmanDescription(PostmanField(level, "description")).empty()) {
        reader.AddNote(where, "description not converted");
    }
    const PostmanJson& settings = PostmanField(level, "protocolProfileBehavior");
    if (settings.is_object() && !settings.empty()) {
        reader.AddNote(where, "request settings (protocolProfileBehavior) not converted");
    }
}

void NoteUnkeptRequestSettings(const PostmanJson& item, const PostmanJson& request,
                               const std::string& where, Reader& reader) {
    const PostmanJson& responses = PostmanField(item, "response");
    if (responses.is_array() && !responses.empty()) {
        reader.AddNote(where, std::to_string(responses.size()).append(" saved answers left out"));
    }
    const PostmanJson& settings = PostmanField(item, "protocolProfileBehavior");
    if (settings.is_object() && !settings.empty()) {
        reader.AddNote(where, "request settings (protocolProfileBehavior) not converted");
    }
    for (const char* setting : {"proxy", "certificate"}) {
        if (!PostmanField(request, setting).is_null()) {
            reader.AddNote(where, std::string(setting).append(" setting not converted"));
        }
    }
}

void AddHeader(std::string_view name, std::string_view value, bool enabled, RequestFileParts& parts,
               const std::string& where, Reader& reader) {
    const std::string place = Within(where, std::string("header \"").append(name).append("\""));
    if (!enabled) {
        reader.AddNote(place, "disabled header kept as a comment");
    }
    parts.Headers.push_back({OnOneLine(name, place, reader.Into.Notes),
                             OnOneLine(value, place, reader.Into.Notes), enabled});
}

// v2.1 writes headers as a list of {"key", "value", "disabled"}; v2.0 also as "Name: value"
// lines.
void AddHeaders(const PostmanJson& headers, RequestFileParts& parts, const std::string& where,
                Reader& reader) {
    if (headers.is_string()) {
        std::string_view lines = headers.get_ref<const std::string&>();
        while (!lines.empty()) {
            const std::size_t end = std::min(lines.find('\n'), lines.size());
            std::string_view line = lines.substr(0, end);
            lines.remove_prefix(std::min(end + 1, lines.size()));
            const std::size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                const std::size_t value = line.find_first_not_of(' ', colon + 1);
                AddHeader(line.substr(0, colon),
                          value == std::string_view::npos ? "" : line.substr(value), true, parts,
                          where, reader);
            }
        }
        return;
    }
    for (const PostmanJson& header : headers.is_array() ? headers : PostmanJson::array()) {
        const std::string name = PostmanText(PostmanField(header, "key"));
        if (!name.empty()) {
            AddHeader(name, PostmanText(PostmanField(header, "value")), !PostmanDisabled(header),
                      parts, where, reader);
        }
    }
}

// A request item as the text of its .http file.
std::string RequestText(const PostmanJson& item, const std::string& name, const std::string& where,
                        Inherited level, Reader& reader) {
    const PostmanJson& request = PostmanField(item, "request");
    TakeVariables(PostmanField(item, "variable"), where, level, reader);
    TakeScripts(PostmanField(item, "event"), where, level, reader);
    TakeAuth(PostmanField(request, "auth"), where, level, reader);
    NoteUnkeptRequestSettings(item, request, where, reader);

    RequestFileParts parts;
    parts.Description = PostmanDescription(PostmanField(request, "description"));
    if (parts.Description.empty()) {
        parts.Description = PostmanDescription(PostmanField(item, "description"));
    }
    parts.Name = OnOneLine(name, where, reader.Into.Notes);
    const std::string method = PostmanText(PostmanField(request, "method"));
    parts.Method =
        method.empty() ? "GET" : ToUpperAscii(OnOneLine(method, where, reader.Into.Notes));
    const PostmanUrl url = ConvertPostmanUrl(
        request.is_string() ? request : PostmanField(request, "url"), where, reader.Into.Notes);
    parts.Url = url.Url;
    parts.Variables = std::move(level.Variables);
    for (const auto& variable : url.PathVariables) {
        SetVariable(parts.Variables, variable);
    }
    AddHeaders(PostmanField(request, "header"), parts, where, reader);
    if (level.Auth != nullptr) {
        ApplyPostmanAuth(*level.Auth, parts);
    }
    ConvertPostmanBody(PostmanField(request, "body"), parts, Within(where, "body"),
                       reader.Into.Notes);
    parts.CommentLines = std::move(level.PreRequestComments);
    parts.CommentLines.insert(parts.CommentLines.end(), level.TestComments.begin(),
                              level.TestComments.end());
    return RequestFileText(parts);
}

void ReadItems(const PostmanJson& items, const std::string& folder, const std::string& where,
               const Inherited& level, Reader& reader);

void ReadFolder(const PostmanJson& item, const std::string& path, const std::string& where,
                Inherited level, Reader& reader) {
    TakeVariables(PostmanField(item, "variable"), where, level, reader);
    TakeScripts(PostmanField(item, "event"), where, level, reader);
    TakeAuth(PostmanField(item, "auth"), where, level, reader);
    NoteUnkeptFolderSettings(item, where, reader);
    ReadItems(PostmanField(item, "item"), path, where, level, reader);
}

void ReadItems(const PostmanJson& items, const std::string& folder, const std::string& where,
               const Inherited& level, Reader& reader) {
    std::set<std::string> taken;
    for (const PostmanJson& item : items.is_array() ? items : PostmanJson::array()) {
        const std::string name = PostmanText(PostmanField(item, "name"));
        const std::string place =
            where.empty() ? name : std::string(where).append(" / ").append(name);
        if (PostmanField(item, "item").is_array()) {
            const std::string path =
                std::string(folder).append(UniqueFileName(SafeFileName(name, "folder"), "", taken));
            ReadFolder(item, path + "/", place, level, reader);
        } else if (!PostmanField(item, "request").is_null()) {
            std::string text = RequestText(item, name, place, level, reader);
            reader.Into.Files.push_back(
                {std::string(folder).append(UniqueFileName(SafeFileName(name), ".http", taken)),
                 std::move(text)});
        } else {
            reader.AddNote(place.empty() ? "collection" : place,
                           "entry that is neither a request nor a folder left out");
        }
    }
}

// The collection itself: at the top, or wrapped as {"collection": ...} by Postman's API.
const PostmanJson& CollectionOf(const PostmanJson& parsed) {
    const PostmanJson& wrapped = PostmanField(parsed, "collection");
    const PostmanJson& collection = wrapped.is_object() ? wrapped : parsed;
    const std::string schema =
        PostmanText(PostmanField(PostmanField(collection, "info"), "schema"));
    if (schema.find("/collection/v2.0") != std::string::npos ||
        schema.find("/collection/v2.1") != std::string::npos) {
        return collection;
    }
    throw Failure(std::string("Not a Postman collection v2.0 or v2.1: ")
                      .append(schema.empty() ? "no info.schema names one"
                                             : std::string("its schema is ").append(schema)));
}

PostmanJson EnvironmentsOf(const std::string& text) {
    return text.empty() ? PostmanJson::object() : PostmanJson::parse(text);
}

// The environment's name, or the first free of "name 2", "name 3", ... when an earlier file
// gave that name already.
std::string FreeEnvironmentName(std::string name, const PostmanJson& publicEnvironments,
                                const PostmanJson& privateEnvironments, Reader& reader) {
    const std::string given = name;
    for (int number = 2; publicEnvironments.contains(name) || privateEnvironments.contains(name);
         ++number) {
        name = std::string(given).append(" ").append(std::to_string(number));
    }
    if (name != given) {
        reader.AddNote(std::string("environment ").append(given),
                       std::string("a second environment of that name, added as ").append(name));
    }
    return name;
}

} // namespace

ImportedCollection ReadPostmanCollection(std::string_view json) {
    const PostmanJson parsed = ParseSource(json, CollectionSource);
    const PostmanJson& collection = CollectionOf(parsed);
    ImportedCollection imported;
    Reader reader{imported};
    Inherited top;
    const std::string where = "collection";
    TakeVariables(PostmanField(collection, "variable"), where, top, reader);
    TakeScripts(PostmanField(collection, "event"), where, top, reader);
    TakeAuth(PostmanField(collection, "auth"), where, top, reader);
    NoteUnkeptFolderSettings(collection, where, reader);
    NoteUnkeptFolderSettings(PostmanField(collection, "info"), where, reader);
    ReadItems(PostmanField(collection, "item"), "", "", top, reader);
    return imported;
}

void AddPostmanEnvironment(std::string_view json, ImportedCollection& into) {
    const PostmanJson parsed = ParseSource(json, EnvironmentSource);
    const PostmanJson& values = PostmanField(parsed, "values");
    if (!values.is_array()) {
        throw Failure("Not a Postman environment: it has no \"values\" list");
    }
    Reader reader{into};
    PostmanJson publicEnvironments = EnvironmentsOf(into.PublicEnvironment);
    PostmanJson privateEnvironments = EnvironmentsOf(into.PrivateEnvironment);
    std::string name = PostmanText(PostmanField(parsed, "name"));
    name = FreeEnvironmentName(name.empty() ? "environment" : name, publicEnvironments,
                               privateEnvironments, reader);
    PostmanJson shown = PostmanJson::object();
    PostmanJson secret = PostmanJson::object();
    for (const PostmanJson& value : values) {
        const std::string key = PostmanText(PostmanField(value, "key"));
        if (key.empty()) {
            continue;
        }
        if (PostmanDisabled(value)) {
            reader.AddNote(std::string("environment ").append(name).append(": ").append(key),
                           "disabled variable left out");
            continue;
        }
        const bool isSecret = PostmanText(PostmanField(value, "type")) == "secret";
        (isSecret ? secret : shown)[key] = PostmanText(PostmanField(value, "value"));
    }
    publicEnvironments[name] = std::move(shown);
    into.PublicEnvironment = publicEnvironments.dump(2).append("\n");
    if (!secret.empty()) {
        privateEnvironments[name] = std::move(secret);
        into.PrivateEnvironment = privateEnvironments.dump(2).append("\n");
    }
}
