#pragma once

#include "import/importedcollection.h"

#include <string>
#include <utility>
#include <vector>

// The paths of an imported collection's files, in order.
inline std::vector<std::string> PathsOf(const ImportedCollection& collection) {
    std::vector<std::string> paths;
    for (const ImportedFile& file : collection.Files) {
        paths.push_back(file.Path);
    }
    return paths;
}

// Its notes as (where, what) pairs, in order.
inline std::vector<std::pair<std::string, std::string>>
NotesOf(const ImportedCollection& collection) {
    std::vector<std::pair<std::string, std::string>> notes;
    for (const ImportNote& note : collection.Notes) {
        notes.emplace_back(note.Where, note.What);
    }
    return notes;
}
