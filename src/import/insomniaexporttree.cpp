#include "import/insomniaexporttree.h"

#include "import/insomniafields.h"
#include "import/insomniatree.h"
#include "import/jsonfields.h"

namespace {

using Json = nlohmann::ordered_json;

bool InTree(const std::string& type) {
    return type == "request_group" || type == "request" || type == "websocket_request" ||
           type == "grpc_request";
}

} // namespace

InsomniaExportTree::InsomniaExportTree(const Json& resources) : Resources(resources) {
    for (std::size_t index = 0; index < resources.size(); ++index) {
        const Json& resource = resources[index];
        if (resource.is_object()) {
            Ids.insert(TextOf(resource, "_id"));
            Children[TextOf(resource, "parentId")].push_back(index);
        }
    }
}

Json InsomniaExportTree::Items() {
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

void InsomniaExportTree::NoteUnreached(ImportedCollection& collection) const {
    for (std::size_t index = 0; index < Resources.size(); ++index) {
        const Json& resource = Resources[index];
        if (InTree(TextOf(resource, "_type")) && !Visited.contains(index)) {
            collection.Notes.push_back({TextOf(resource, "name"),
                                        "left out: its folders are in a loop or nested too deep"});
        }
    }
}

Json InsomniaExportTree::ChildrenOf(const std::string& parent, std::size_t depth) {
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
        if (IsInsomniaFolder(item) && depth <= MaxInsomniaFolderDepth) {
            item["children"] = ChildrenOf(id, depth + 1);
        }
        items.push_back(std::move(item));
    }
    return items;
}
