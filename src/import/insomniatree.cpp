#include "import/insomniatree.h"

#include "import/importnames.h"
#include "import/insomniaauth.h"
#include "import/insomniaenvironments.h"
#include "import/insomniafields.h"
#include "import/insomniarequest.h"
#include "import/jsonfields.h"
#include "text/asciitext.h"

#include <map>
#include <set>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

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

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Walks the tree of folders and requests, writing a file for each request.
class TreeReader {
public:
    explicit TreeReader(ImportedCollection& collection) : Collection(collection) {}

    void ReadItems(const Json& items, const std::string& folder, const std::string& where,
                   const InsomniaInherited& inherited, std::size_t depth) {
        for (const Json& item : items) {
            if (!item.is_object()) {
                continue;
            }
            const std::string name = TextOf(item, "name");
            const std::string itemWhere = where.empty() ? name : where + " / " + name;
            if (IsInsomniaFolder(item)) {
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

    void ReadRequest(const Json& request, const std::string& folder, const std::string& where,
                     const InsomniaInherited& inherited) {
        InsomniaRequestContext context(where, Collection.Notes);
        const std::optional<RequestFileParts> parts =
            ReadInsomniaRequest(request, inherited, context);
        if (!parts) {
            return;
        }
        const std::string name =
            UniqueFileName(SafeFileName(TextOf(request, "name")), ".http", Taken[folder]);
        Collection.Files.push_back({Joined(folder, name), RequestFileText(*parts)});
    }

    void ReadFolder(const Json& folder, const std::string& parent, const std::string& where,
                    const InsomniaInherited& inherited, std::size_t depth) {
        const Json& children = ListOf(folder, "children");
        if (depth >= MaxInsomniaFolderDepth) {
            Note(where, std::string("left out: folders nested deeper than ")
                            .append(std::to_string(MaxInsomniaFolderDepth)));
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
    InsomniaInherited InheritedFrom(const Json& folder, const std::string& where,
                                    InsomniaInherited inherited) {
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
        if (InsomniaSignsIn(ObjectOf(folder, "authentication"))) {
            inherited.Authentication = ObjectOf(folder, "authentication");
            Note(where, "folder sign-in written into each request in it that has none");
        }
        const Json& headers = ListOf(folder, "headers");
        if (!headers.empty()) {
            InsomniaRequestContext context(where, Collection.Notes);
            ReadInsomniaHeaders(headers, inherited.Headers, context);
            Note(where, "folder headers written into each request in it");
        }
        if (!TrimControls(InsomniaDescription(folder)).empty()) {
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

} // namespace

void ReadInsomniaItems(const Json& items, ImportedCollection& collection) {
    TreeReader(collection).ReadItems(items, "", "", {}, 0);
}
