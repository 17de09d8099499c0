#pragma once

#include "format/layouttext.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The member names of the objects that are open while JSON is laid out, kept as spans of
// the output text so that a name is not copied; only when the output passes a piece on are
// the names in it that are still open copied. Objects nest, so the names of the innermost
// open object are always the last ones. Names are compared as written: the output escaping
// is one-to-one, so two names are equal as written exactly when they are equal as read.
class OpenMemberNames {
public:
    explicit OpenMemberNames(const LayoutText& output) : output_(output) {}

    // How many names are held: the names of an object opened now begin at this index.
    std::size_t count() const { return names_.size(); }

    // The name written at output[offset, offset + length) belongs to the innermost object.
    void add(std::size_t offset, std::size_t length);

    // Copies the names the output's current piece holds, before it is passed on.
    void keepBeforePassingOn();

    // Closes the innermost object, whose names were added since `first`: whether two of
    // them are equal. Its names are dropped either way.
    bool closeHasDuplicate(std::size_t first);
    // Closes the innermost object without comparing its names: they are given back.
    std::vector<std::string> close(std::size_t first);
    // Copies of the names held from index `first` to `last`.
    std::vector<std::string> copy(std::size_t first, std::size_t last) const;

private:
    struct Name {
        std::size_t offset; // in the output, or in kept_ when kept
        std::size_t length;
        bool kept;
    };

    std::string_view text(const Name& name) const {
        return name.kept ? std::string_view(kept_.data() + name.offset, name.length)
                         : output_.view(name.offset, name.length);
    }
    // Whether two of the names from `begin` on are equal; may reorder them.
    bool hasDuplicate(std::vector<Name>::iterator begin);
    void dropFrom(std::size_t first);

    const LayoutText& output_;
    std::vector<Name> names_;
    // names_ from here on are in the output's current piece.
    std::size_t firstInPiece_ = 0;
    std::string kept_;
};
