#pragma once

#include "import/importedcollection.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

// Where in an Insomnia collection a request or a folder is read: its notes go there, and its
// texts have their templates turned into placeholders.
class InsomniaRequestContext {
public:
    InsomniaRequestContext(std::string where, std::vector<ImportNote>& notes);

    void Note(std::string what);

    // The text with its templates as placeholders; each tag left as written is noted once.
    std::string Template(std::string_view text);

private:
    std::string Where;
    std::vector<ImportNote>& Notes;
    std::set<std::string> NotedTags;
};
