#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// One folder of a project as the tree shows it, with everything below it.
struct ScannedFolder {
    // The folder's name as the file system lists it.
    std::string Name;
    // Sub-folders, hidden ones (name starting with ".") left out, sorted by name ignoring case.
    std::vector<ScannedFolder> Folders;
    // Names of the request files: regular files (links followed) with the extension ".rest"
    // or ".http" in any case, hidden ones included, sorted by name ignoring case.
    std::vector<std::string> RequestFiles;

    bool operator==(const ScannedFolder&) const = default;
};

// The order of names in the tree: letter case ignored as the upper-case letters, names
// that differ only in case by their bytes.
bool NameLessIgnoringCase(std::string_view left, std::string_view right);

// Reads a project folder and every sub-folder below it. A folder that cannot be read has
// no contents and raises nothing; a link back to a folder above it is listed without
// contents, so the scan always ends.
ScannedFolder ScanFolderTree(const std::filesystem::path& folder);
