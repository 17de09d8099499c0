#include "format/jsonlayout.h"

#include "format/jsonmembernames.h"
#include "format/jsonnumber.h"
#include "format/jsonsplit.h"
#include "format/jsonstring.h"
#include "format/layouttext.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <future>
#include <new>
#include <thread>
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

// What the two threads of a layout in two parts share. The second looks for the split while
// the first lays out from the start; the first stops there if it arrives in the same state.
struct SharedSplit {
    // The split is looked for from here on.
    std::size_t from = 0;
    // The split, or nothing when there is none; the first thread waits for it there.
    std::promise<std::optional<JsonSplit>> found;
    // Set when the first thread needs no second part.
    std::atomic<bool> secondUnneeded = false;
};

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

    // The first part of a layout in two: stops at the split if it gets there.
    JsonLayoutWriter(std::string_view text, std::size_t maxLength, std::size_t expectedLength,
                     SharedSplit& split)
        : JsonLayoutWriter(text, maxLength, expectedLength, nullptr) {
        split_ = &split;
        splitFound_ = split.found.get_future();
        splitFrom_ = split.from;
    }

    // The second part of a layout in two: from the split on, inside the arrays and objects
    // open there; gives up when the first part is enough.
    JsonLayoutWriter(std::string_view text, std::size_t maxLength, std::size_t expectedLength,
                     const JsonSplit& split, const std::atomic<bool>& giveUp)
        : JsonLayoutWriter(text, maxLength, expectedLength, nullptr) {
        pos_ = begin_ + split.afterComma;
        for (const char closer : split.closers) {
            open_.push_back({closer, 0, true, true});
        }
        giveUp_ = &giveUp;
    }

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

    // Whether the first part of a layout in two stopped at the split (run gave false).
    bool stoppedAtSplit() const { return stoppedAtSplit_; }
    // The first part, stopped at the split: the names so far of each object open there,
    // outermost first.
    std::vector<std::vector<std::string>> openObjectNames() const {
        std::vector<std::vector<std::string>> names;
        for (std::size_t i = 0; i < open_.size(); ++i) {
            if (open_[i].closer != '}') {
                continue;
            }
            std::size_t last = names_.count();
            for (std::size_t j = i + 1; j < open_.size(); ++j) {
                if (open_[j].closer == '}') {
                    last = open_[j].firstName;
                    break;
                }
            }
            names.push_back(names_.copy(open_[i].firstName, last));
        }
        return names;
    }
    // The second part: the names it gave each object open at the split, outermost first.
    std::vector<std::vector<std::string>> laterNames() const {
        return std::vector<std::vector<std::string>>(laterNames_.rbegin(), laterNames_.rend());
    }

    std::string take() { return out_.take(); }

private:
    struct OpenContainer {
        char closer;
        std::size_t firstName; // where this object's names begin in names_
        bool hasItems;
        // Opened before the split this part of a layout in two starts at.
        bool beforeSplit;
    };

    // Every value of the text, each from depth 0 on lines of its own (NDJSON, concatenated
    // JSON). Anything else after a value fails the whole text: a text that only starts with
    // JSON ("42 is the answer") is not shown cut short.
    bool writeDocument() {
        if (!open_.empty()) {
            // The second part of a layout in two: the item after the comma the first ends with.
            if (!writeItem(open_.back().closer) || !writeOpenItems()) {
                return false;
            }
        } else {
            skipWhitespace();
            if (!writeValue() || !writeOpenItems()) {
                return false;
            }
        }
        skipWhitespace();
        while (pos_ != end_) {
            if (!writeLineBreak(0) || !writeValue() || !writeOpenItems()) {
                return false;
            }
            skipWhitespace();
        }
        return true;
    }

    // The items of the open objects and arrays, to the end of the outermost one.
    bool writeOpenItems() {
        while (!open_.empty()) {
            skipWhitespace();
            if (!writeNextItem()) {
                return false;
            }
        }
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
            if (bytesRead() >= splitFrom_ && atSplit()) {
                return false;
            }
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
        open_.push_back({'}', names_.count(), false, false});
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
        open_.push_back({']', 0, false, false});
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
        if (container.closer == '}') {
            // An object the first part began: its names are compared with the first part's.
            if (container.beforeSplit) {
                laterNames_.push_back(names_.close(container.firstName));
            } else if (names_.closeHasDuplicate(container.firstName)) {
                return false;
            }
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
        if (giveUp_ != nullptr && giveUp_->load(std::memory_order_relaxed)) {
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

    // The first part of a layout in two, at its first comma from the split's `from` on:
    // whether that comma is the split, in the state the second part starts from. Asked once.
    bool atSplit() {
        splitFrom_ = SIZE_MAX;
        const std::optional<JsonSplit> split = splitFound_.get();
        const bool same = split && split->afterComma == bytesRead() &&
                          split->closers.size() == open_.size() &&
                          std::equal(split->closers.begin(), split->closers.end(), open_.begin(),
                                     [](char closer, const OpenContainer& container) {
                                         return closer == container.closer;
                                     });
        if (!same) {
            split_->secondUnneeded = true;
            return false;
        }
        stoppedAtSplit_ = true;
        return true;
    }

    // Large enough that passing a piece on costs little beside writing it, small enough that
    // a reader can start soon and the pieces in flight take little memory.
    static constexpr std::size_t PieceBytes = std::size_t{1} << 20;

    const char* const begin_;
    const char* pos_;
    const char* const end_;
    const std::size_t maxLength_;
    LayoutOutput* const output_;
    bool exceeded_ = false;
    // A layout in two parts: the first part stops at the split, found from splitFrom_ on.
    SharedSplit* split_ = nullptr;
    std::future<std::optional<JsonSplit>> splitFound_;
    std::size_t splitFrom_ = SIZE_MAX;
    bool stoppedAtSplit_ = false;
    // The second part gives up when this is set, and keeps the names of the objects the first
    // part began, innermost first.
    const std::atomic<bool>* giveUp_ = nullptr;
    std::vector<std::vector<std::string>> laterNames_;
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

namespace {

// Whether an object begun before the split and ended after it has a name twice: its names
// from either side, objects outermost first on both.
bool DuplicateAcrossSplit(const std::vector<std::vector<std::string>>& before,
                          const std::vector<std::vector<std::string>>& after) {
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        std::vector<std::string> names = before[i];
        names.insert(names.end(), after[i].begin(), after[i].end());
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::vector<std::string>> LayOutJsonInTwoParts(std::string_view text,
                                                             std::size_t maxLength,
                                                             std::size_t expectedLength,
                                                             bool* exceededMaxLength) {
    // The second thread reads up to the split before it lays out, faster than laying out:
    // a split past the middle lets both end about together.
    SharedSplit split;
    split.from = text.size() / 5 * 3;
    JsonLayoutWriter first(text, maxLength, expectedLength, split);
    std::optional<std::string> second;
    std::vector<std::vector<std::string>> laterNames;
    bool secondExceeded = false;
    bool secondOutOfMemory = false;
    std::thread secondPart([&] {
        std::optional<JsonSplit> found;
        try {
            found = FindJsonSplit(text, split.from, &split.secondUnneeded);
        } catch (const std::bad_alloc&) {
            secondOutOfMemory = true;
        }
        split.found.set_value(found);
        if (!found) {
            return;
        }
        try {
            JsonLayoutWriter writer(text, maxLength, expectedLength, *found, split.secondUnneeded);
            if (writer.run(&secondExceeded)) {
                laterNames = writer.laterNames();
                second = writer.take();
            }
        } catch (const std::bad_alloc&) {
            secondOutOfMemory = true;
        }
    });
    // However this ends, the second thread is told to stop and is waited for.
    struct JoinSecond {
        std::thread& thread;
        SharedSplit& split;
        ~JoinSecond() {
            split.secondUnneeded = true;
            if (thread.joinable()) {
                thread.join();
            }
        }
    } joinSecond{secondPart, split};

    // The first part, or the whole text when the first thread does not stop at the split.
    bool exceeded = false;
    const bool whole = first.run(&exceeded);
    if (!first.stoppedAtSplit()) {
        if (exceededMaxLength != nullptr) {
            *exceededMaxLength = exceeded;
        }
        if (!whole) {
            return std::nullopt;
        }
        // Built by moving: a braced list would copy each text.
        std::vector<std::string> parts;
        parts.push_back(first.take());
        return parts;
    }
    const std::vector<std::vector<std::string>> firstNames = first.openObjectNames();
    secondPart.join();
    if (secondOutOfMemory) {
        throw std::bad_alloc();
    }
    std::string firstText = first.take();
    const bool tooLong = second && firstText.size() + second->size() > maxLength;
    if (exceededMaxLength != nullptr) {
        *exceededMaxLength = secondExceeded || tooLong;
    }
    if (!second || tooLong || DuplicateAcrossSplit(firstNames, laterNames)) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    parts.push_back(std::move(firstText));
    parts.push_back(std::move(*second));
    return parts;
}
