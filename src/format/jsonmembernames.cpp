#include "format/jsonmembernames.h"

#include <algorithm>

void OpenMemberNames::add(std::size_t offset, std::size_t length) {
    names_.push_back({offset, length});
}

// Sorting puts equal names side by side; that takes less memory and fewer allocations
// than a hash set per object, and a duplicate only needs finding by the time the object
// closes. Comparing lengths first keeps most comparisons away from the text.
bool OpenMemberNames::closeHasDuplicate(std::size_t first) {
    auto begin = names_.begin() + static_cast<std::ptrdiff_t>(first);
    // Most objects have a handful of members: comparing each pair is quicker than sorting.
    constexpr std::ptrdiff_t FewNames = 12;
    if (names_.end() - begin <= FewNames) {
        bool duplicate = false;
        for (auto name = begin; name != names_.end() && !duplicate; ++name) {
            for (auto other = std::next(name); other != names_.end(); ++other) {
                if (other->length == name->length && text(*other) == text(*name)) {
                    duplicate = true;
                    break;
                }
            }
        }
        names_.erase(begin, names_.end());
        return duplicate;
    }
    std::sort(begin, names_.end(), [this](const Name& a, const Name& b) {
        return a.length != b.length ? a.length < b.length : text(a) < text(b);
    });
    const bool duplicate =
        std::adjacent_find(begin, names_.end(), [this](const Name& a, const Name& b) {
            return text(a) == text(b);
        }) != names_.end();
    names_.erase(begin, names_.end());
    return duplicate;
}

std::string_view OpenMemberNames::text(const Name& name) const {
    return output_.view(name.offset, name.length);
}
