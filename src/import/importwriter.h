#pragma once

#include "import/importedcollection.h"

#include <filesystem>
#include <string>
#include <vector>

// What writing an import left: the files written, relative to the destination folder with '/'
// between their parts, and a note for each file written under another name than planned.
struct ImportWriteReport {
    std::vector<std::string> Written;
    std::vector<ImportNote> Renamed;
};

// Writes the collection's files, and its environment files, into `destination`, creating it
// and the folders below it. Nothing is written over: a file or folder that is there already
// gives the new one the next free name ("Users 2", "Create user 2.http"), and so does a symbolic
// link, so that nothing is written outside the destination. A path that is not plain names
// below the destination is refused. Throws Failure when a file cannot be written; the files
// written before stay.
ImportWriteReport WriteImportedCollection(const ImportedCollection& collection,
                                          const std::filesystem::path& destination);
