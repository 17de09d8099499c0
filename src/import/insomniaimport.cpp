#include "import/insomniaimport.h"

#include "import/boundedjson.h"
#include "import/boundedyaml.h"
#include "import/importnames.h"
#include "import/insomniaenvironments.h"
#include "import/insomniatemplates.h"
#include "import/jsonfields.h"
#include "import/requestfiletext.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view Source = "Insomnia file";

// Deeper folders are left out: their paths would outgrow what a file system takes.
constexpr std::size_t MaxFolderDepth = 32;

// A YAML file may give true as text.
bool IsTrue(const Json& object, const std::string& key) {
    const auto found = object.find(key);
    return found != object.end() && (*found == true || *found == "true");
}

bool IsFalse(const Json& object, const std::string& key) {
    const auto found = object.find(key);
    return found != object.end() && (*found == false || *found == "false");
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool IsMediaType(std::string_view contentType, std::string_view type) {
    const std::string_view media = TrimControls(contentType.substr(0, contentType.find(';')));
    return EqualsIgnoringAsciiCase(media, type);
}

// A name on the "###" line: line breaks and other control characters as blanks.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return text;
}

// Scripts and descriptions with lone CRs as line breaks, which the comment lines then keep.
std::string WithLineFeeds(std::string text) {
    for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) {
        if (at + 1 < text.size() && text[at + 1] == '\n') {
            text.erase(at, 1);
        } else {
            text[at] = '\n';
        }
    }
    return text;
}

// The last part of a path of either kind of system.
std::string BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DescriptionOf(const Json& item) {
    const std::string description = TextOf(item, "description");
    return description.empty() ? TextOf(ObjectOf(item, "meta"), "description") : description;
}

// What a folder hands down to each request below it.
struct Inherited {
    std::vector<std::pair<std::string, std::string>> Variables;
    Json Authentication = Json::object();
    std::vector<RequestFileParts::Header> Headers;
};

bool SignsIn(const Json& authentication) {
    const std::string type = TextOf(authentication, "type");
    return !type.empty() && type != "none" && type != "inherit";
}

std::string SignInKind(const std::string& type) {
    static const std::map<std::string, std::string, std::less<>> Kinds = {
        {"oauth2", "OAuth 2.0"}, {"oauth1", "OAuth 1.0"}, {"digest", "Digest"}, {"ntlm", "NTLM"},
        {"iam", "AWS IAM"},      {"hawk", "Hawk"},        {"asap", "ASAP"},     {"netrc", "Netrc"}};
    const auto found = Kinds.find(type);
    return found == Kinds.end() ? type : found->second;
}

// One request of the collection as the parts of its file.
class RequestReader {
public:
    RequestReader(std::string where, std::vector<ImportNote>& notes)
        : Where(std::move(where)), Notes(notes) {}

    std::optional<RequestFileParts> Read(const Json& request, const Inherited& inherited) {
        Parts.Name = OneLine(TextOf(request, "name"));
        Parts.Method = ToUpperAscii(TextOf(request, "method"));
        if (Parts.Method.empty()) {
            Parts.Method = "GET";
        }
        Parts.Description = WithLineFeeds(DescriptionOf(request));
        for (const auto& [name, value] : inherited.Variables) {
            Parts.Variables.emplace_back(name, value);
        }
        ReadScripts(request);
        const std::string url = Template(TextOf(request, "url"));
        if (url.empty() || HasLineBreak(url) || HasBlankOrControl(Parts.Method)) {
            Note("left out: no URL and method that a request line can hold");
            return std::nullopt;
        }
        ReadPathParameters(request, url);
        ReadQueryParameters(request);
        for (const RequestFileParts::Header& header : inherited.Headers) {
            Parts.Headers.push_back(header);
        }
        ReadHeaders(ListOf(request, "headers"), Parts.Headers);
        ReadAuthentication(SignsIn(ObjectOf(request, "authentication"))
                               ? ObjectOf(request, "authentication")
                               : inherited.Authentication);
        ReadBody(ObjectOf(request, "body"));
        ReadSettings(request);
        JoinQuery();
        return std::move(Parts);
    }

    // The headers of a request or a folder; switched off ones as comments.
    void ReadHeaders(const Json& headers, std::vector<RequestFileParts::Header>& into) {
        for (const Json& header : headers) {
            const std::string name = Template(TextOf(header, "name"));
            const std::string value = Template(TextOf(header, "value"));
            if (name.empty() && value.empty()) {
                continue;
            }
            if (name.empty() || HasBlankOrControl(name) || HasLineBreak(value)) {
                Note(std::string("header \"")
                         .append(name)
                         .append("\" left out: its name or value cannot stand on a header line"));
            } else if (IsTrue(header, "disabled")) {
                into.push_back({name, value, false});
                Note(std::string("header \"")
                         .append(name)
                         .append("\" switched off; kept as a comment"));
            } else {
                into.push_back({name, value});
            }
        }
    }

private:
    void Note(std::string what) { Notes.push_back({Where, std::move(what)}); }

    // The text with its templates as placeholders; each tag left as written is noted once.
    std::string Template(std::string_view text) {
        InsomniaTemplateText converted = FromInsomniaTemplate(text);
        for (const std::string& tag : converted.LeftAsWritten) {
            if (NotedTags.insert(tag).second) {
                Note(std::string(tag).append(" left as written; it is not filled in"));
            }
        }
        return std::move(converted.Text);
    }

    void ReadScripts(const Json& request) {
        const Json& scripts = ObjectOf(request, "scripts");
        const std::pair<std::string, std::string> kinds[] = {
            {TextOf(request, "preRequestScript") + TextOf(scripts, "preRequest"),
             "Pre-request script (not converted):"},
            {TextOf(request, "afterResponseScript") + TextOf(scripts, "afterResponse"),
             "Test script (not converted):"}};
        for (const auto& [script, heading] : kinds) {
            if (TrimControls(script).empty()) {
                continue;
            }
            Parts.CommentLines.push_back(heading);
            Parts.CommentLines.push_back(WithLineFeeds(script));
            Note(heading.substr(0, heading.find(" (")) + " not converted; kept as comment lines");
        }
    }

    // "/users/:id" becomes "/users/{{id}}", its value a file variable.
    void ReadPathParameters(const Json& request, std::string url) {
        for (const Json& parameter : ListOf(request, "pathParameters")) {
            const std::string name = TextOf(parameter, "name");
            const std::string placeholder = ":" + name;
            std::size_t at = url.find(placeholder);
            if (name.empty() || at == std::string::npos) {
                continue;
            }
            for (; at != std::string::npos; at = url.find(placeholder, at + 1)) {
                url.replace(at, placeholder.size(), "{{" + name + "}}");
            }
            const std::string value = Template(TextOf(parameter, "value"));
            if (!value.empty() && !HasLineBreak(value)) {
                Parts.Variables.emplace_back(name, value);
            }
        }
        Parts.Url = url;
    }

    void ReadQueryParameters(const Json& request) {
        for (const Json& parameter : ListOf(request, "parameters")) {
            const std::string name = Template(TextOf(parameter, "name"));
            if (IsTrue(parameter, "disabled")) {
                Note(std::string("query parameter \"")
                         .append(name)
                         .append("\" switched off; left out"));
            } else if (!name.empty()) {
                Query.emplace_back(name, Template(TextOf(parameter, "value")));
            }
        }
    }

    void JoinQuery() {
        for (const auto& [name, value] : Query) {
            Parts.Url.append(Parts.Url.find('?') == std::string::npos ? "?" : "&")
                .append(PercentEncodeOutsidePlaceholders(name))
                .append("=")
                .append(PercentEncodeOutsidePlaceholders(value));
        }
    }

    void ReadAuthentication(const Json& authentication) {
        if (!SignsIn(authentication)) {
            return;
        }
        const std::string type = TextOf(authentication, "type");
        if (IsTrue(authentication, "disabled")) {
            Note(SignInKind(type) + " sign-in switched off; left out");
        } else if (type == "basic") {
            Parts.Headers.push_back(
                {"Authorization", "Basic " + Template(TextOf(authentication, "username")) + ":" +
                                      Template(TextOf(authentication, "password"))});
        } else if (type == "bearer") {
            const std::string prefix = TextOf(authentication, "prefix");
            Parts.Headers.push_back(
                {"Authorization", (prefix.empty() ? "Bearer" : prefix) + " " +
                                      Template(TextOf(authentication, "token"))});
        } else if (type == "apikey") {
            ReadApiKey(authentication);
        } else {
            Note(SignInKind(type) + " sign-in not converted");
        }
    }

    void ReadApiKey(const Json& authentication) {
        const std::string key = Template(TextOf(authentication, "key"));
        const std::string value = Template(TextOf(authentication, "value"));
        const std::string addTo = TextOf(authentication, "addTo");
        if (key.empty() || HasBlankOrControl(key) || HasLineBreak(value)) {
            Note("API key left out: its name or value cannot stand in a request");
        } else if (addTo == "queryParams") {
            Query.emplace_back(key, value);
        } else if (addTo == "cookie") {
            Parts.Headers.push_back({"Cookie", key + "=" + value});
        } else {
            Parts.Headers.push_back({key, value});
        }
    }

    bool HasHeader(std::string_view name) const {
        return std::any_of(Parts.Headers.begin(), Parts.Headers.end(), [name](const auto& header) {
            return header.Enabled && EqualsIgnoringAsciiCase(header.Name, name);
        });
    }

    void SetContentType(const std::string& value) {
        std::erase_if(Parts.Headers, [](const auto& header) {
            return EqualsIgnoringAsciiCase(header.Name, "Content-Type");
        });
        Parts.Headers.push_back({"Content-Type", value});
    }

    // A file the source names by its path is read from next to the request file, by a plain
    // name: an imported collection must not make a request send a file from elsewhere.
    std::string FileNextToRequest(const std::string& path, const std::string& what) {
        const std::string name = SafeFileName(BaseName(path), "file");
        Note(std::string(what)
                 .append(": put the file \"")
                 .append(path)
                 .append("\" next to the request file as \"")
                 .append(name)
                 .append("\""));
        return name;
    }

    void ReadBody(const Json& body) {
        const std::string mimeType = TextOf(body, "mimeType");
        if (IsMediaType(mimeType, "application/x-www-form-urlencoded")) {
            ReadUrlEncoded(ListOf(body, "params"));
        } else if (IsMediaType(mimeType, "multipart/form-data")) {
            ReadMultipart(ListOf(body, "params"));
        } else if (IsMediaType(mimeType, "application/graphql")) {
            ReadGraphQl(TextOf(body, "text"));
        } else if (!TextOf(body, "fileName").empty()) {
            Parts.Body = "< " + FileNextToRequest(TextOf(body, "fileName"), "request body");
        } else {
            Parts.Body = Template(TextOf(body, "text"));
        }
        if (!Parts.Body.empty() && !mimeType.empty() && !HasHeader("Content-Type") &&
            !HasLineBreak(mimeType)) {
            Parts.Headers.push_back({"Content-Type", mimeType});
            Note("Content-Type header added from the body's type");
        }
    }

    void ReadUrlEncoded(const Json& params) {
        for (const Json& param : params) {
            const std::string name = Template(TextOf(param, "name"));
            if (IsTrue(param, "disabled")) {
                Note(std::string("form field \"").append(name).append("\" switched off; left out"));
                continue;
            }
            Parts.Body.append(Parts.Body.empty() ? "" : "&")
                .append(PercentEncodeOutsidePlaceholders(name))
                .append("=")
                .append(PercentEncodeOutsidePlaceholders(Template(TextOf(param, "value"))));
        }
    }

    void ReadMultipart(const Json& params) {
        std::vector<MultipartField> parts;
        for (const Json& param : params) {
            const std::string name = Template(TextOf(param, "name"));
            if (IsTrue(param, "disabled")) {
                Note(std::string("form field \"").append(name).append("\" switched off; left out"));
            } else if (TextOf(param, "type") == "file" || param.contains("fileName")) {
                const std::string path = TextOf(param, "fileName");
                parts.push_back({name, FileNextToRequest(path, "form field \"" + name + "\""), true,
                                 SafeFileName(BaseName(path), "file"),
                                 TextOf(param, "contentType")});
            } else {
                parts.push_back({name, Template(TextOf(param, "value")), false, "",
                                 TextOf(param, "contentType")});
            }
        }
        if (!parts.empty()) {
            Parts.Body = MultipartBody(parts);
            SetContentType(MultipartContentType());
        }
    }

    // The body's text is the JSON of the query, its variables and its operation's name.
    void ReadGraphQl(const std::string& text) {
        Json graphQl;
        try {
            graphQl = ParseBoundedJson(text, "GraphQL body");
        } catch (const Failure&) {
            Note("GraphQL body is not JSON; sent as written");
            Parts.Body = Template(text);
            return;
        }
        const auto variables = graphQl.find("variables");
        const bool given = variables != graphQl.end() && !variables->is_null();
        Parts.Body = GraphQlBody(Template(TextOf(graphQl, "query")),
                                 given ? Template(variables->dump()) : std::string());
        if (const std::string operation = TextOf(graphQl, "operationName"); !operation.empty()) {
            Note("GraphQL operation name \"" + operation + "\" not sent");
        }
        if (!HasHeader("Content-Type")) {
            SetContentType("application/json");
        }
    }

    void ReadSettings(const Json& request) {
        // Each setting that differs from what sending does anyway.
        const std::pair<std::string, bool> v4[] = {{"settingSendCookies", true},
                                                   {"settingStoreCookies", true},
                                                   {"settingEncodeUrl", true},
                                                   {"settingRebuildPath", true},
                                                   {"settingDisableRenderRequestBody", false}};
        for (const auto& [name, usual] : v4) {
            if (usual ? IsFalse(request, name) : IsTrue(request, name)) {
                Note("setting \"" + name + "\" not converted");
            }
        }
        const std::string redirects = TextOf(request, "settingFollowRedirects") +
                                      TextOf(ObjectOf(request, "settings"), "followRedirects");
        if (!redirects.empty() && redirects != "global" && redirects != "on") {
            Note("setting \"follow redirects: " + redirects + "\" not converted");
        }
        const Json& settings = ObjectOf(request, "settings");
        const Json& cookies = ObjectOf(settings, "cookies");
        const std::pair<const Json*, std::string> v5[] = {{&settings, "renderRequestBody"},
                                                          {&settings, "encodeUrl"},
                                                          {&settings, "rebuildPath"},
                                                          {&cookies, "send"},
                                                          {&cookies, "store"}};
        for (const auto& [object, name] : v5) {
            if (IsFalse(*object, name)) {
                Note("setting \"" + name + ": off\" not converted");
            }
        }
    }

    std::string Where;
    std::vector<ImportNote>& Notes;
    RequestFileParts Parts;
    std::vector<std::pair<std::string, std::string>> Query;
    std::set<std::string> NotedTags;
};

// Whether a collection item is a request of another protocol, and which.
std::string OtherProtocol(const Json& item) {
    const std::string type = TextOf(item, "_type");
    const std::string id = TextOf(ObjectOf(item, "meta"), "id");
    if (type == "websocket_request" || id.starts_with("ws-req")) {
        return "WebSocket";
    }
    if (type == "grpc_request" || id.starts_with("greq") || item.contains("protoMethodName")) {
        return "gRPC";
    }
    if (!type.empty() && type != "request" && type != "request_group") {
        return type;
    }
    return {};
}

bool IsFolder(const Json& item) {
    return TextOf(item, "_type") == "request_group" || item.contains("children");
}

// Walks the tree of folders and requests, writing a file for each request.
class CollectionReader {
public:
    explicit CollectionReader(ImportedCollection& collection) : Collection(collection) {}

    void ReadItems(const Json& items, const std::string& folder, const std::string& where,
                   const Inherited& inherited, std::size_t depth) {
        for (const Json& item : items) {
            if (!item.is_object()) {
                continue;
            }
            const std::string name = TextOf(item, "name");
            const std::string itemWhere = where.empty() ? name : where + " / " + name;
            if (IsFolder(item)) {
                ReadFolder(item, folder, itemWhere, inherited, depth);
            } else if (const std::string protocol = OtherProtocol(item); !protocol.empty()) {
                Note(itemWhere, protocol + " request not imported");
            } else {
                ReadRequest(item, folder, itemWhere, inherited);
            }
        }
    }

private:
    void Note(const std::string& where, std::string what) {
        Collection.Notes.push_back({where, std::move(what)});
    }

    static std::string Joined(const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder + "/" + name;
    }

    void ReadRequest(const Json& request, const std::string& folder, const std::string& where,
                     const Inherited& inherited) {
        RequestReader reader(where, Collection.Notes);
        const std::optional<RequestFileParts> parts = reader.Read(request, inherited);
        if (!parts) {
            return;
        }
        const std::string name =
            UniqueFileName(SafeFileName(TextOf(request, "name")), ".http", Taken[folder]);
        Collection.Files.push_back({Joined(folder, name), RequestFileText(*parts)});
    }

    void ReadFolder(const Json& folder, const std::string& parent, const std::string& where,
                    const Inherited& inherited, std::size_t depth) {
        const Json& children = ListOf(folder, "children");
        if (depth >= MaxFolderDepth) {
            Note(where, "left out: folders nested deeper than " + std::to_string(MaxFolderDepth));
            return;
        }
        if (children.empty()) {
            Note(where, "empty folder; not created");
            return;
        }
        const std::string path =
            Joined(parent, UniqueFileName(SafeFileName(TextOf(folder, "name"), "folder"), "",
                                          Taken[parent]));
        ReadItems(children, path, where, InheritedFrom(folder, where, inherited), depth + 1);
    }

    // What the folder hands down, its own values over those of the folders above it.
    Inherited InheritedFrom(const Json& folder, const std::string& where, Inherited inherited) {
        const auto variables =
            InsomniaVariables(ObjectOf(folder, "environment"), where, Collection.Notes);
        for (const auto& [name, value] : variables) {
            const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
            std::erase_if(inherited.Variables,
                          [&name](const auto& old) { return old.first == name; });
            if (HasLineBreak(text)) {
                Note(where, "variable \"" + name + "\" left out: a line break in its value");
            } else {
                inherited.Variables.emplace_back(name, text);
            }
        }
        if (!variables.empty()) {
            Note(where, "folder variables written as file variables of each request in it");
        }
        if (SignsIn(ObjectOf(folder, "authentication"))) {
            inherited.Authentication = ObjectOf(folder, "authentication");
            Note(where, "folder sign-in written into each request in it that has none");
        }
        const Json& headers = ListOf(folder, "headers");
        if (!headers.empty()) {
            RequestReader(where, Collection.Notes).ReadHeaders(headers, inherited.Headers);
            Note(where, "folder headers written into each request in it");
        }
        if (!TrimControls(DescriptionOf(folder)).empty()) {
            Note(where, "folder description not kept");
        }
        const Json& scripts = ObjectOf(folder, "scripts");
        if (!TextOf(scripts, "preRequest").empty() || !TextOf(scripts, "afterResponse").empty() ||
            !TextOf(folder, "preRequestScript").empty() ||
            !TextOf(folder, "afterResponseScript").empty()) {
            Note(where, "folder scripts not converted");
        }
        return inherited;
    }

    ImportedCollection& Collection;
    std::map<std::string, std::set<std::string>> Taken;
};

// The resources of an export, linked by "parentId", as a tree of items with "children".
class ExportTree {
public:
    explicit ExportTree(const Json& resources) : Resources(resources) {
        for (std::size_t index = 0; index < resources.size(); ++index) {
            const Json& resource = resources[index];
            if (resource.is_object()) {
                Ids.insert(TextOf(resource, "_id"));
                Children[TextOf(resource, "parentId")].push_back(index);
            }
        }
    }

    // The items of the collection: those of its one workspace, or a folder for each of several
    // workspaces; items whose parent is in no resource too.
    Json Items() {
        Json items = Json::array();
        std::vector<const Json*> workspaces;
        for (const Json& resource : Resources) {
            if (TextOf(resource, "_type") == "workspace") {
                workspaces.push_back(&resource);
            }
        }
        for (const Json* workspace : workspaces) {
            Json children = ChildrenOf(TextOf(*workspace, "_id"), 0);
            if (workspaces.size() == 1) {
                items = std::move(children);
            } else {
                items.push_back({{"name", TextOf(*workspace, "name")}, {"children", children}});
            }
        }
        for (const auto& [parent, indices] : Children) {
            if (!Ids.contains(parent)) {
                for (Json& child : ChildrenOf(parent, 0)) {
                    items.push_back(std::move(child));
                }
            }
        }
        return items;
    }

    // Where the resources of the tree that no walk from a workspace reaches are noted: their
    // parents are in a loop or below folders nested too deep.
    void NoteUnreached(ImportedCollection& collection) const {
        for (std::size_t index = 0; index < Resources.size(); ++index) {
            const Json& resource = Resources[index];
            if (InTree(TextOf(resource, "_type")) && !Visited.contains(index)) {
                collection.Notes.push_back(
                    {TextOf(resource, "name"),
                     "left out: its folders are in a loop or nested too deep"});
            }
        }
    }

private:
    static bool InTree(const std::string& type) {
        return type == "request_group" || type == "request" || type == "websocket_request" ||
               type == "grpc_request";
    }

    Json ChildrenOf(const std::string& parent, std::size_t depth) {
        Json items = Json::array();
        const auto found = Children.find(parent);
        if (found == Children.end()) {
            return items;
        }
        for (const std::size_t index : found->second) {
            const Json& resource = Resources[index];
            const std::string id = TextOf(resource, "_id");
            if (!InTree(TextOf(resource, "_type")) || !Visited.insert(index).second) {
                continue;
            }
            Json item = resource;
            // Past the depth at which the walk stops, a folder keeps no children to copy.
            if (IsFolder(item) && depth <= MaxFolderDepth) {
                item["children"] = ChildrenOf(id, depth + 1);
            }
            items.push_back(std::move(item));
        }
        return items;
    }

    const Json& Resources;
    std::set<std::string> Ids;
    std::map<std::string, std::vector<std::size_t>> Children;
    std::set<std::size_t> Visited;
};

bool InTreeOrRead(const std::string& type) {
    return type == "workspace" || type == "environment" || type == "cookie_jar" ||
           type == "request_group" || type == "request" || type == "websocket_request" ||
           type == "grpc_request";
}

void NoteUnusedResources(const Json& resources, ImportedCollection& collection) {
    std::map<std::string, std::size_t> counts;
    for (const Json& resource : resources) {
        const std::string type = TextOf(resource, "_type");
        if (type == "cookie_jar" && !ListOf(resource, "cookies").empty()) {
            collection.Notes.push_back(
                {"cookie jar \"" + TextOf(resource, "name") + "\"", "cookies not imported"});
        } else if (resource.contains("contents")) {
            // Every workspace has an API description document, most of them empty.
            if (!TextOf(resource, "contents").empty()) {
                collection.Notes.push_back({"\"" + TextOf(resource, "fileName") + "\"",
                                            "API description document not imported"});
            }
        } else if (!InTreeOrRead(type)) {
            ++counts[type];
        }
    }
    for (const auto& [type, count] : counts) {
        collection.Notes.push_back({std::string(Source), std::to_string(count) + " \"" + type +
                                                             "\" resources not imported"});
    }
}

InsomniaEnvironment EnvironmentOf(const Json& resource, std::string_view fallbackName) {
    const std::string name = TextOf(resource, "name");
    return {name.empty() ? std::string(fallbackName) : name, ObjectOf(resource, "data"),
            IsTrue(resource, "isPrivate") || IsTrue(ObjectOf(resource, "meta"), "isPrivate")};
}

void ReadExportEnvironments(const Json& resources, ImportedCollection& collection) {
    std::set<std::string> environmentIds;
    for (const Json& resource : resources) {
        if (TextOf(resource, "_type") == "environment") {
            environmentIds.insert(TextOf(resource, "_id"));
        }
    }
    InsomniaEnvironment base{"Base Environment", Json::object()};
    std::vector<InsomniaEnvironment> subEnvironments;
    for (const Json& resource : resources) {
        if (TextOf(resource, "_type") != "environment") {
            continue;
        }
        if (environmentIds.contains(TextOf(resource, "parentId"))) {
            subEnvironments.push_back(EnvironmentOf(resource, "Environment"));
        } else {
            // Several workspaces bring several base environments: one set of files holds them.
            const InsomniaEnvironment more = EnvironmentOf(resource, base.Name);
            base.Data.update(more.Data);
            base.Private = base.Private || more.Private;
        }
    }
    AddInsomniaEnvironments(base, subEnvironments, collection);
}

void ReadExport(const Json& root, ImportedCollection& collection) {
    const auto resources = root.find("resources");
    if (resources == root.end() || !resources->is_array()) {
        throw Failure(std::string(Source).append(": an export without a \"resources\" list"));
    }
    ExportTree tree(*resources);
    CollectionReader(collection).ReadItems(tree.Items(), "", "", {}, 0);
    tree.NoteUnreached(collection);
    ReadExportEnvironments(*resources, collection);
    NoteUnusedResources(*resources, collection);
}

void ReadCollectionFile(const Json& root, ImportedCollection& collection) {
    CollectionReader(collection).ReadItems(ListOf(root, "collection"), "", "", {}, 0);
    const Json& environments = ObjectOf(root, "environments");
    std::vector<InsomniaEnvironment> subEnvironments;
    for (const Json& environment : ListOf(environments, "subEnvironments")) {
        subEnvironments.push_back(EnvironmentOf(environment, "Environment"));
    }
    AddInsomniaEnvironments(EnvironmentOf(environments, "Base Environment"), subEnvironments,
                            collection);
    if (!ListOf(ObjectOf(root, "cookieJar"), "cookies").empty()) {
        collection.Notes.push_back({"cookie jar", "cookies not imported"});
    }
    static const std::set<std::string, std::less<>> Read = {
        "type", "schema_version", "name", "meta", "collection", "cookieJar", "environments"};
    for (const auto& [key, value] : root.items()) {
        if (!Read.contains(key) && !value.is_null()) {
            collection.Notes.push_back({std::string(Source), "\"" + key + "\" not imported"});
        }
    }
}

Json ParseSource(std::string_view text) {
    const std::string_view start = TrimControls(text);
    // JSON is YAML too, but the JSON parser names the place of a fault more precisely.
    return start.starts_with('{') ? ParseBoundedJson(text, Source) : ParseBoundedYaml(text, Source);
}

} // namespace

ImportedCollection ReadInsomnia(std::string_view text) {
    const Json root = ParseSource(text);
    const std::string type = root.is_object() ? TextOf(root, "type") : std::string();
    ImportedCollection collection;
    try {
        if (root.is_object() && TextOf(root, "_type") == "export") {
            ReadExport(root, collection);
        } else if (type.starts_with("collection.insomnia.rest/5")) {
            ReadCollectionFile(root, collection);
        } else {
            throw Failure(std::string(Source).append(
                ": neither an export (\"_type\": \"export\") nor a collection "
                "(\"type: collection.insomnia.rest/5.0\")"));
        }
    } catch (const nlohmann::json::exception& error) {
        // Text that is no valid UTF-8 cannot be written out as JSON again.
        throw Failure(std::string(Source).append(": ").append(error.what()));
    }
    return collection;
}
