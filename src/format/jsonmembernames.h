#pragma once

#include "format/layouttext.h"

#include <cstddef>
#include <string_view>
#include <vector>

// The member names of the objects that are open while JSON is laid out, kept as spans of
// the output text so that no name is copied. Objects nest, so the names of the innermost
// open object are always the last ones. Names are compared as written: the output
// escaping is one-to-one, so two names are equal as written exactly when they are equal
// as read.
class OpenMemberNames {
public:
    explicit OpenMemberNames(const LayoutText& output) : output_(output) {}

    // How many names are held: the names of an object opened now begin at this index.
    std::size_t count() const { return names_.size(); }

    // The name written at output[offset, offset + length) belongs to the innermost object.
    void add(std::size_t offset, std::size_t length);

    // Closes the innermost object, whose names were added since `first`: whether two of
    // them are equal. Its names are dropped either way.
    bool closeHasDuplicate(std::size_t first);

private:
    struct Name {
        std::size_t offset;
        std::size_t length;
    };

    std::string_view text(const Name& name) const;

    const LayoutText& output_;
    std::vector<Name> names_;
};
