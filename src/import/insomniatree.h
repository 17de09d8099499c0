#pragma once

#include "import/importedcollection.h"

#include <cstddef>
#include <nlohmann/json.hpp>

// Folders nested deeper are left out: their paths would outgrow what a file system takes.
inline constexpr std::size_t MaxInsomniaFolderDepth = 32;

// Adds a .http file for each request of a tree of Insomnia items (folders hold theirs in
// "children"), in a folder for each folder. A folder's variables, headers and sign-in go into
// each request below it; requests of other protocols, empty folders and folders nested deeper
// than MaxInsomniaFolderDepth are noted and left out.
void ReadInsomniaItems(const nlohmann::ordered_json& items, ImportedCollection& collection);
