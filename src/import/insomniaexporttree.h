#pragma once

#include "import/importedcollection.h"

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

// The resources of an Insomnia export, linked by "parentId", as a tree of items with
// "children", the shape of a collection file.
class InsomniaExportTree {
public:
    // `resources` must outlive the tree.
    explicit InsomniaExportTree(const nlohmann::ordered_json& resources);

    // The items of the collection: those of its one workspace, or a folder for each of several
    // workspaces; items whose parent is in no resource too.
    nlohmann::ordered_json Items();

    // Notes each folder and request that no walk from a workspace reached: their parents are
    // in a loop or below folders nested too deep.
    void NoteUnreached(ImportedCollection& collection) const;

private:
    nlohmann::ordered_json ChildrenOf(const std::string& parent, std::size_t depth);

    const nlohmann::ordered_json& Resources;
    std::set<std::string> Ids;
    std::map<std::string, std::vector<std::size_t>> Children;
    std::set<std::size_t> Visited;
};
