#include "format/jsonmembernames.h"

#include <algorithm>

void OpenMemberNames::add(std::size_t offset, std::size_t length) {
    names_.push_back({offset, length, false});
}

void OpenMemberNames::keepBeforePassingOn() {
    for (std::size_t i = firstInPiece_; i < names_.size(); ++i) {
        Name& name = names_[i];
        const std::string_view bytes = text(name);
        name = {kept_.size(), bytes.size(), true};
        kept_.append(bytes);
    }
    firstInPiece_ = names_.size();
}

bool OpenMemberNames::closeHasDuplicate(std::size_t first) {
    const bool duplicate = hasDuplicate(names_.begin() + static_cast<std::ptrdiff_t>(first));
    dropFrom(first);
    return duplicate;
}

std::vector<std::string> OpenMemberNames::close(std::size_t first) {
    std::vector<std::string> names = copy(first, names_.size());
    dropFrom(first);
    return names;
}

std::vector<std::string> OpenMemberNames::copy(std::size_t first, std::size_t last) const {
    std::vector<std::string> names;
    for (std::size_t i = first; i < last; ++i) {
        names.emplace_back(text(names_[i]));
    }
    return names;
}

void OpenMemberNames::dropFrom(std::size_t first) {
    names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(first), names_.end());
    // The kept names are the ones before firstInPiece_, in order.
    firstInPiece_ = std::min(firstInPiece_, first);
    const Name* lastKept = firstInPiece_ == 0 ? nullptr : &names_[firstInPiece_ - 1];
    kept_.resize(lastKept == nullptr ? 0 : lastKept->offset + lastKept->length);
}

// Sorting puts equal names side by side; that takes less memory and fewer allocations
// than a hash set per object, and a duplicate only needs finding by the time the object
// closes. Comparing lengths first keeps most comparisons away from the text.
bool OpenMemberNames::hasDuplicate(std::vector<Name>::iterator begin) {
    // Most objects have a handful of members: comparing each pair is quicker than sorting.
    constexpr std::ptrdiff_t FewNames = 12;
    if (names_.end() - begin <= FewNames) {
        for (auto name = begin; name != names_.end(); ++name) {
            for (auto other = std::next(name); other != names_.end(); ++other) {
                if (other->length == name->length && text(*other) == text(*name)) {
                    return true;
                }
            }
        }
        return false;
    }
    std::sort(begin, names_.end(), [this](const Name& a, const Name& b) {
        return a.length != b.length ? a.length < b.length : text(a) < text(b);
    });
    return std::adjacent_find(begin, names_.end(), [this](const Name& a, const Name& b) {
               return text(a) == text(b);
           }) != names_.end();
}
