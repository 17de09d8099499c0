#include "format/jsonlayout.h"

#include "format/jsonmembernames.h"
#include "format/jsonnumber.h"
#include "format/jsonstring.h"
#include "format/layouttext.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// CR LF and the blanks of the deepest indentation, to be written in one piece; " : " between
// a member's name and value, padded so that it can be copied as a small piece.
constexpr std::array<char, 2 + 2 * MaxJsonNesting> LineBreakAndIndent = [] {
    std::array<char, 2 + 2 * MaxJsonNesting> text{};
    text.fill(' ');
    text[0] = '\r';
    text[1] = '\n';
    return text;
}();
constexpr char NameValueSeparator[32] = " : ";

bool IsWordStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsWordChar(char c) {
    return IsWordStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lowerCaseWord) {
    if (text.size() != lowerCaseWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lowerCaseWord[i]) {
            return false;
        }
    }
    return true;
}

// Reads and writes in one pass: every token is checked and written straight into the
// output, so no tree of values is built. The open objects and arrays live on a stack of
// their own: the call stack stays a few frames deep however deep the nesting.
class JsonLayoutWriter {
public:
    JsonLayoutWriter(std::string_view text, std::size_t maxLength, std::size_t expectedLength,
                     LayoutOutput* output)
        : begin_(text.data()), pos_(text.data()), end_(text.data() + text.size()),
          maxLength_(maxLength), output_(output),
          out_(std::min(maxLength, expectedLength), maxLength), names_(out_) {}

    // Whether the text was laid out; if not, exceededMaxLength (may be null) tells whether
    // it was for the maximum length.
    bool run(bool* exceededMaxLength) {
        try {
            if (writeDocument()) {
                if (output_ != nullptr) {
                    out_.passOn(*output_, bytesRead());
                }
                return true;
            }
        } catch (const LayoutText::Full&) {
            exceeded_ = true;
        }
        if (exceededMaxLength != nullptr) {
            *exceededMaxLength = exceeded_;
        }
        return false;
    }

    std::string take() { return out_.take(); }

private:
    struct OpenContainer {
        char closer;
        std::size_t firstName; // where this object's names begin in names_
        bool hasItems;
    };

    // Every value of the text, each from depth 0 on lines of its own (NDJSON, concatenated
    // JSON). Anything else after a value fails the whole text: a text that only starts with
    // JSON ("42 is the answer") is not shown cut short.
    bool writeDocument() {
        skipWhitespace();
        do {
            if (out_.size() != 0 && !writeLineBreak(0)) {
                return false;
            }
            if (!writeValue()) {
                return false;
            }
            while (!open_.empty()) {
                skipWhitespace();
                if (!writeNextItem()) {
                    return false;
                }
            }
            skipWhitespace();
        } while (pos_ != end_);
        return true;
    }

    // Continues the innermost open object or array: its first item, a comma and the next
    // item, or its end.
    bool writeNextItem() {
        OpenContainer& container = open_.back();
        const char closer = container.closer;
        if (!container.hasItems) {
            container.hasItems = true;
            return writeItem(closer);
        }
        if (pos_ == end_) {
            return false;
        }
        if (*pos_ == ',') {
            ++pos_;
            out_.append(',');
            return writeItem(closer);
        }
        if (*pos_ == closer) {
            ++pos_;
            return closeContainer();
        }
        return false;
    }

    bool writeItem(char closer) { return closer == '}' ? writeMember() : writeElement(); }

    // Writes a scalar whole, or opens an object or array and leaves its items to
    // writeNextItem, so that nesting never deepens the call stack.
    bool writeValue() {
        if (pos_ == end_) {
            return false;
        }
        const char c = *pos_;
        if (c == '{') {
            return openObject();
        }
        if (c == '[') {
            return openArray();
        }
        if (c == '"' || c == '\'') {
            return CopyJsonString(pos_, end_, out_);
        }
        if (c == '-' || c == '.' || IsDigit(c)) {
            return CopyJsonNumber(pos_, end_, out_);
        }
        return writeLiteral();
    }

    bool writeLiteral() {
        const std::string_view word = readWord();
        for (std::string_view literal : {"true", "false", "null"}) {
            if (EqualsIgnoringCase(word, literal)) {
                out_.append(literal);
                return true;
            }
        }
        return false;
    }

    bool openObject() {
        if (open_.size() >= MaxJsonNesting) {
            return false;
        }
        ++pos_;
        out_.append('{');
        skipWhitespace();
        if (pos_ != end_ && *pos_ == '}') {
            ++pos_;
            out_.append('}');
            return true;
        }
        open_.push_back({'}', names_.count(), false});
        return true;
    }

    bool openArray() {
        if (open_.size() >= MaxJsonNesting) {
            return false;
        }
        ++pos_;
        out_.append('[');
        skipWhitespace();
        if (pos_ != end_ && *pos_ == ']') {
            ++pos_;
            if (!writeLineBreak(open_.size())) {
                return false;
            }
            out_.append(']');
            return true;
        }
        open_.push_back({']', 0, false});
        return true;
    }

    bool writeMember() {
        skipWhitespace();
        if (!writeLineBreak(open_.size()) || !writeMemberName()) {
            return false;
        }
        skipWhitespace();
        if (pos_ == end_ || *pos_ != ':') {
            return false;
        }
        ++pos_;
        writeSmall(std::string_view(NameValueSeparator, 3));
        skipWhitespace();
        return writeValue();
    }

    bool writeMemberName() {
        if (pos_ == end_) {
            return false;
        }
        const std::size_t start = out_.size() + 1;
        if (*pos_ == '"' || *pos_ == '\'') {
            if (!CopyJsonString(pos_, end_, out_)) {
                return false;
            }
        } else if (IsWordStart(*pos_)) {
            out_.append('"');
            out_.append(readWord());
            out_.append('"');
        } else {
            return false;
        }
        names_.add(start, out_.size() - 1 - start);
        return true;
    }

    bool writeElement() {
        skipWhitespace();
        return writeLineBreak(open_.size()) && writeValue();
    }

    bool closeContainer() {
        const OpenContainer container = open_.back();
        open_.pop_back();
        if (container.closer == '}' && names_.closeHasDuplicate(container.firstName)) {
            return false;
        }
        if (!writeLineBreak(open_.size())) {
            return false;
        }
        out_.append(container.closer);
        return true;
    }

    // Indentation is where a small text can grow without bound, so the length is checked
    // here to stop early.
    bool writeLineBreak(std::size_t depth) {
        const std::size_t length = 2 + 2 * depth;
        if (out_.size() + length > maxLength_) {
            exceeded_ = true;
            return false;
        }
        // A piece ends before a line break: nothing written since is read back, and CR LF
        // stays together.
        if (output_ != nullptr && out_.pieceSize() >= PieceBytes) {
            names_.keepBeforePassingOn();
            out_.passOn(*output_, bytesRead());
        }
        writeSmall(std::string_view(LineBreakAndIndent.data(), length));
        return true;
    }

    // Most pieces the layout adds are a few bytes long, and there is one per line: such a
    // piece goes out as one fixed-size copy, which compiles to a few moves instead of a copy
    // call. The source is read whole, so it must hold SmallPiece bytes from its start.
    static constexpr std::size_t SmallPiece = 32;
    void writeSmall(std::string_view piece) {
        if (piece.size() <= SmallPiece && out_.roomLeft() >= SmallPiece) {
            std::memcpy(out_.roomStart(), piece.data(), SmallPiece);
            out_.advance(piece.size());
        } else {
            out_.append(piece);
        }
    }

    std::string_view readWord() {
        const char* start = pos_;
        while (pos_ != end_ && IsWordChar(*pos_)) {
            ++pos_;
        }
        return std::string_view(start, static_cast<std::size_t>(pos_ - start));
    }

    void skipWhitespace() {
        while (pos_ != end_ && (*pos_ == ' ' || *pos_ == '\t' || *pos_ == '\r' || *pos_ == '\n')) {
            ++pos_;
        }
    }

    std::size_t bytesRead() const { return static_cast<std::size_t>(pos_ - begin_); }

    // Large enough that passing a piece on costs little beside writing it, small enough that
    // a reader can start soon and the pieces in flight take little memory.
    static constexpr std::size_t PieceBytes = std::size_t{1} << 20;

    const char* const begin_;
    const char* pos_;
    const char* const end_;
    const std::size_t maxLength_;
    LayoutOutput* const output_;
    bool exceeded_ = false;
    LayoutText out_;
    std::vector<OpenContainer> open_;
    OpenMemberNames names_;
};

} // namespace

std::optional<std::string> LayOutJson(std::string_view text, std::size_t maxLength,
                                      std::size_t expectedLength, bool* exceededMaxLength) {
    JsonLayoutWriter writer(text, maxLength, expectedLength, nullptr);
    if (!writer.run(exceededMaxLength)) {
        return std::nullopt;
    }
    return writer.take();
}

bool LayOutJsonInPieces(std::string_view text, std::size_t maxLength, LayoutOutput& output,
                        bool* exceededMaxLength) {
    return JsonLayoutWriter(text, maxLength, 0, &output).run(exceededMaxLength);
}
