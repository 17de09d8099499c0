#include "httpfile/jsonpathfilter.h"

#include "format/jsonlayout.h"
#include "format/jsonstringbytes.h"
#include "httpfile/jsonpathpredicate.h"
#include "httpfile/jsonpathquery.h"
#include "httpfile/jsonscanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>

namespace {

// How many values are read between looks at the cancel flag.
constexpr std::uint32_t CancelCheckValues = 4096;
constexpr std::size_t NoMatch = std::numeric_limits<std::size_t>::max();
// The length of an array that was not counted: only selectors that count from the start
// apply to it, and those treat it as endless.
constexpr std::int64_t Uncounted = std::numeric_limits<std::int64_t>::max();

bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IndexSelects(std::int64_t index, std::int64_t length, std::int64_t element) {
    return index >= 0 ? element == index : length + index == element;
}

// The slice's elements as a JSONPath slice counts them: negative bounds from the end, bounds
// clamped to the array, a negative step walking from the end.
bool SliceSelects(const JsonPathSelector& slice, std::int64_t length, std::int64_t element) {
    const std::int64_t step = slice.Step;
    if (step == 0) {
        return false;
    }
    const auto normal = [length](std::int64_t bound) {
        return bound >= 0 ? bound : length + bound;
    };
    if (step > 0) {
        const std::int64_t lower =
            std::clamp<std::int64_t>(normal(slice.Start.value_or(0)), 0, length);
        const std::int64_t upper =
            slice.End ? std::clamp<std::int64_t>(normal(*slice.End), 0, length) : length;
        return element >= lower && element < upper && (element - lower) % step == 0;
    }
    const std::int64_t upper =
        slice.Start ? std::clamp<std::int64_t>(normal(*slice.Start), -1, length - 1) : length - 1;
    const std::int64_t lower =
        slice.End ? std::clamp<std::int64_t>(normal(*slice.End), -1, length - 1) : -1;
    return element > lower && element <= upper && (upper - element) % -step == 0;
}

// Reads and checks the answer in one pass, keeping the open objects and arrays on a stack of
// its own so that the call stack stays a few frames deep however deep the nesting. Each value
// carries a set of bits: bit i says that the path's first i segments lead to it, so that
// segment i applies to its children; the bit past the last segment marks a match.
class JsonPathWalker {
public:
    JsonPathWalker(std::string_view text, const JsonPathQuery& query,
                   const JsonPathFilterOptions& options, JsonPathFilterResult& result)
        : text_(text), query_(query), options_(options), result_(result),
          scanner_(text, options.Cancel), predicate_(query, text, scanner_),
          matchBit_(std::uint64_t{1} << query.Segments.size()) {
        for (std::size_t i = 0; i < query.Segments.size(); ++i) {
            for (const JsonPathSelector& selector : query.Segments[i].Selectors) {
                if (selector.NeedsLength()) {
                    countingSegments_ |= std::uint64_t{1} << i;
                }
            }
        }
    }

    // False when the answer is not JSON or the walk was cancelled.
    bool Walk() {
        if (text_.starts_with("\xEF\xBB\xBF")) {
            pos_ = 3;
        }
        SkipWhitespace();
        if (!ReadValue(1)) {
            return false;
        }
        while (!open_.empty()) {
            if (++sinceCancelCheck_ == CancelCheckValues && Cancelled()) {
                return false;
            }
            if (!ReadNextItem()) {
                return false;
            }
        }
        SkipWhitespace();
        return pos_ == text_.size() || Fail("more text after the JSON value");
    }

    // Whether the cancel flag is set, which the result then tells.
    bool Cancelled() {
        sinceCancelCheck_ = 0;
        if (options_.Cancel == nullptr || !options_.Cancel->load(std::memory_order_relaxed)) {
            return false;
        }
        result_.Result = JsonPathFilterResult::Outcome::Cancelled;
        return true;
    }

private:
    struct OpenContainer {
        char closer;
        // The bits of the container itself, the match bit left out.
        std::uint64_t states;
        bool hasItems;
        std::int64_t nextIndex;
        std::int64_t length;
        // Where the container's own match is in the result, its length filled in at its end.
        std::size_t match;
    };

    // A child of a container, as the selectors see it.
    struct Child {
        std::string_view name; // of a member, as written between its quotes
        bool nameEscaped;
        std::int64_t index; // of an element
        std::size_t at;     // where its value begins
    };

    // The innermost open container's next item, or its end.
    bool ReadNextItem() {
        SkipWhitespace();
        if (pos_ == text_.size()) {
            return Fail("the text ends inside an object or array");
        }
        OpenContainer& container = open_.back();
        // After a comma the item is read at once, so a closer here ends the container.
        if (text_[pos_] == container.closer) {
            return Close();
        }
        if (container.hasItems) {
            if (text_[pos_] != ',') {
                return Fail(container.closer == '}' ? "expected , or }" : "expected , or ]");
            }
            ++pos_;
            SkipWhitespace();
        }
        container.hasItems = true;
        Child child{{}, false, 0, 0};
        if (container.closer == '}' && !ReadMemberName(child)) {
            return false;
        }
        child.at = pos_;
        std::uint64_t states = 0;
        if (container.states != 0 && !result_.MoreMatches) {
            child.index = container.nextIndex;
            states = StatesOf(container, child);
        }
        ++container.nextIndex;
        return ReadValue(states);
    }

    bool ReadMemberName(Child& child) {
        if (pos_ == text_.size() || text_[pos_] != '"') {
            return Fail("expected a member name in double quotes");
        }
        const std::size_t start = pos_;
        if (!ReadString(child.nameEscaped)) {
            return false;
        }
        child.name = text_.substr(start + 1, pos_ - start - 2);
        SkipWhitespace();
        if (pos_ == text_.size() || text_[pos_] != ':') {
            return Fail("expected : after the member name");
        }
        ++pos_;
        SkipWhitespace();
        return true;
    }

    // The bits of a child from those of its container.
    std::uint64_t StatesOf(const OpenContainer& container, const Child& child) {
        std::uint64_t states = 0;
        for (std::uint64_t open = container.states; open != 0; open &= open - 1) {
            const int segmentIndex = std::countr_zero(open);
            const JsonPathSegment& segment = query_.Segments[segmentIndex];
            if (segment.Descendant) {
                states |= std::uint64_t{1} << segmentIndex;
            }
            for (const JsonPathSelector& selector : segment.Selectors) {
                if (Selects(selector, container, child)) {
                    states |= std::uint64_t{2} << segmentIndex;
                    break;
                }
            }
        }
        return states;
    }

    bool Selects(const JsonPathSelector& selector, const OpenContainer& container,
                 const Child& child) {
        using Kind = JsonPathSelector::Kind;
        const bool isMember = container.closer == '}';
        switch (selector.Type) {
        case Kind::Name:
            return isMember && NameIs(child, selector.Name);
        case Kind::Wildcard:
            return true;
        case Kind::Index:
            return !isMember && IndexSelects(selector.Index, container.length, child.index);
        case Kind::Slice:
            return !isMember && SliceSelects(selector, container.length, child.index);
        case Kind::Filter:
            return predicate_.Accepts(selector.Filter, child.at);
        }
        return false;
    }

    bool NameIs(const Child& child, std::string_view name) const {
        if (!child.nameEscaped) {
            return child.name == name;
        }
        std::size_t at = static_cast<std::size_t>(child.name.data() - text_.data()) - 1;
        const std::optional<std::string> decoded = DecodeQuotedString(text_, at);
        return decoded && *decoded == name;
    }

    // Reads a scalar whole, or opens an object or array and leaves its items to
    // ReadNextItem.
    bool ReadValue(std::uint64_t states) {
        if (pos_ == text_.size()) {
            return Fail("the text ends where a value should be");
        }
        const std::size_t start = pos_;
        const bool matched = (states & matchBit_) != 0;
        bool escaped = false;
        switch (text_[pos_]) {
        case '{':
        case '[':
            return Open(states, matched);
        case '"':
            if (!ReadString(escaped)) {
                return false;
            }
            break;
        case 't':
            if (!ReadWord("true")) {
                return false;
            }
            break;
        case 'f':
            if (!ReadWord("false")) {
                return false;
            }
            break;
        case 'n':
            if (!ReadWord("null")) {
                return false;
            }
            break;
        default:
            if (!ReadNumber()) {
                return false;
            }
        }
        if (matched) {
            AddMatch(start, pos_ - start);
        }
        return true;
    }

    bool Open(std::uint64_t states, bool matched) {
        if (open_.size() == MaxJsonNesting) {
            return Fail(std::string("objects and arrays nest deeper than ")
                            .append(std::to_string(MaxJsonNesting))
                            .append(" levels"));
        }
        const char opener = text_[pos_];
        const std::size_t match = matched ? AddMatch(pos_, 0) : NoMatch;
        std::int64_t length = Uncounted;
        if (opener == '[' && (states & countingSegments_) != 0) {
            const std::optional<std::size_t> count = scanner_.ElementCount(pos_);
            if (!count && Cancelled()) {
                return false;
            }
            // An array that cannot be counted is not JSON: the walk stops inside it.
            length = count ? static_cast<std::int64_t>(*count) : 0;
        }
        open_.push_back(
            {opener == '{' ? '}' : ']', states & (matchBit_ - 1), false, 0, length, match});
        ++pos_;
        return true;
    }

    bool Close() {
        const std::size_t match = open_.back().match;
        open_.pop_back();
        ++pos_;
        if (match != NoMatch) {
            result_.Matches[match].Length = pos_ - result_.Matches[match].Offset;
        }
        return true;
    }

    // The index of the match in the result, or NoMatch when the result is full.
    std::size_t AddMatch(std::size_t offset, std::size_t length) {
        if (result_.Matches.size() == options_.MaxMatches) {
            result_.MoreMatches = true;
            return NoMatch;
        }
        result_.Matches.push_back({offset, length});
        return result_.Matches.size() - 1;
    }

    // A string in double quotes; escaped tells whether it holds any escape.
    bool ReadString(bool& escaped) {
        const char* const begin = text_.data();
        const char* const end = begin + text_.size();
        const char* p = begin + pos_ + 1;
        while (true) {
            p = SkipPlainStringBytes(p, end);
            if (p == end) {
                pos_ = text_.size();
                return Fail("the text ends inside a string");
            }
            const char c = *p;
            if (c == '"') {
                pos_ = static_cast<std::size_t>(p + 1 - begin);
                return true;
            }
            if (c == '\'') {
                ++p;
                continue;
            }
            if (c != '\\') {
                pos_ = static_cast<std::size_t>(p - begin);
                return Fail("a control character inside a string");
            }
            escaped = true;
            const std::size_t length = EscapeLength(p, end);
            if (length == 0) {
                pos_ = static_cast<std::size_t>(p - begin);
                return Fail("a bad escape in a string");
            }
            p += length;
        }
    }

    // The length of the escape at p, or 0 when it is not one.
    static std::size_t EscapeLength(const char* p, const char* end) {
        if (end - p < 2) {
            return 0;
        }
        switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return 2;
        case 'u':
            return end - p >= 6 && IsHexDigit(p[2]) && IsHexDigit(p[3]) && IsHexDigit(p[4]) &&
                           IsHexDigit(p[5])
                       ? 6
                       : 0;
        default:
            return 0;
        }
    }

    bool ReadWord(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            return Fail("expected a value");
        }
        pos_ += word.size();
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool ReadNumber() {
        const std::size_t start = pos_;
        EatChar('-');
        if (!EatChar('0') && !SkipDigits()) {
            pos_ = start;
            return Fail("expected a value");
        }
        if (EatChar('.') && !SkipDigits()) {
            return Fail("expected a digit after the decimal point");
        }
        if (EatChar('e') || EatChar('E')) {
            if (!EatChar('+')) {
                EatChar('-');
            }
            if (!SkipDigits()) {
                return Fail("expected a digit in the exponent");
            }
        }
        return true;
    }

    bool SkipDigits() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) {
            ++pos_;
        }
        return pos_ > start;
    }

    bool EatChar(char c) {
        if (pos_ == text_.size() || text_[pos_] != c) {
            return false;
        }
        ++pos_;
        return true;
    }

    void SkipWhitespace() {
        while (pos_ < text_.size() && IsWhitespace(text_[pos_])) {
            ++pos_;
        }
    }

    bool Fail(std::string reason) {
        if (result_.Result != JsonPathFilterResult::Outcome::Cancelled) {
            result_.Result = JsonPathFilterResult::Outcome::NotJson;
            result_.ErrorOffset = pos_;
            result_.ErrorReason = std::move(reason);
        }
        return false;
    }

    std::string_view text_;
    const JsonPathQuery& query_;
    const JsonPathFilterOptions& options_;
    JsonPathFilterResult& result_;
    JsonScanner scanner_;
    JsonPathPredicate predicate_;
    std::uint64_t matchBit_;
    // The segments with a selector that needs its array's length.
    std::uint64_t countingSegments_ = 0;
    std::size_t pos_ = 0;
    std::vector<OpenContainer> open_;
    std::uint32_t sinceCancelCheck_ = 0;
};

} // namespace

JsonPathFilterResult FilterJsonPath(std::string_view json, std::string_view path,
                                    const JsonPathFilterOptions& options) {
    JsonPathFilterResult result;
    std::variant<JsonPathQuery, JsonPathError> parsed = ParseJsonPathQuery(path);
    if (const auto* error = std::get_if<JsonPathError>(&parsed)) {
        result.Result = JsonPathFilterResult::Outcome::BadPath;
        result.ErrorOffset = error->Offset;
        result.ErrorReason = error->Reason;
        return result;
    }
    const JsonPathQuery& query = std::get<JsonPathQuery>(parsed);
    JsonPathWalker walker(json, query, options, result);
    if (walker.Cancelled() || !walker.Walk()) {
        result.Matches.clear();
        result.MoreMatches = false;
    }
    return result;
}
