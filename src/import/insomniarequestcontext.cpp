#include "import/insomniarequestcontext.h"

#include "import/insomniatemplates.h"

#include <utility>

InsomniaRequestContext::InsomniaRequestContext(std::string where, std::vector<ImportNote>& notes)
    : Where(std::move(where)), Notes(notes) {}

void InsomniaRequestContext::Note(std::string what) {
    Notes.push_back({Where, std::move(what)});
}

std::string InsomniaRequestContext::Template(std::string_view text) {
    InsomniaTemplateText converted = FromInsomniaTemplate(text);
    for (const std::string& tag : converted.LeftAsWritten) {
        if (NotedTags.insert(tag).second) {
            Note(std::string(tag).append(" left as written; it is not filled in"));
        }
    }
    return std::move(converted.Text);
}
