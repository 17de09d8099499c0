#include "httpfile/jsonpathquery.h"

#include "httpfile/jsonscanner.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace {

// Indices beyond this are not exact as JSON numbers in most readers.
constexpr std::int64_t MaxIndex = (std::int64_t{1} << 53) - 1;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The comparison operators, each before any that begins it.
constexpr std::pair<std::string_view, JsonPathComparison> Comparators[] = {
    {"==", JsonPathComparison::Equal},       {"!=", JsonPathComparison::NotEqual},
    {"<=", JsonPathComparison::LessOrEqual}, {">=", JsonPathComparison::GreaterOrEqual},
    {"<", JsonPathComparison::Less},         {">", JsonPathComparison::Greater},
};

// Bytes of a name after a dot: ASCII letters, digits, "_", "-" and any byte of a non-ASCII
// character.
bool IsNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '-' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Reads the path from left to right, one function per piece of its grammar; each returns false
// after noting where and why the path is wrong.
class JsonPathParser {
public:
    explicit JsonPathParser(std::string_view path) : path_(path) {}

    std::variant<JsonPathQuery, JsonPathError> Parse() {
        SkipBlanks();
        if (!Eat('$')) {
            Fail("a path starts with $");
            return error_;
        }
        SkipBlanks();
        while (at_ < path_.size()) {
            if (query_.Segments.size() == MaxJsonPathSegments) {
                Fail("the path has too many steps");
                return error_;
            }
            if (!ReadSegment()) {
                return error_;
            }
            SkipBlanks();
        }
        return std::move(query_);
    }

private:
    bool ReadSegment() {
        JsonPathSegment segment;
        if (path_.substr(at_, 2) == "..") {
            at_ += 2;
            segment.Descendant = true;
            if (!(At('[') ? ReadBracket(segment) : ReadDotted(segment, ".."))) {
                return false;
            }
        } else if (Eat('.')) {
            if (!ReadDotted(segment, ".")) {
                return false;
            }
        } else if (At('[')) {
            if (!ReadBracket(segment)) {
                return false;
            }
        } else {
            return Fail("expected . or [");
        }
        query_.Segments.push_back(std::move(segment));
        return true;
    }

    // "*" or a name after a dot.
    bool ReadDotted(JsonPathSegment& segment, std::string_view dots) {
        JsonPathSelector selector;
        if (!Eat('*')) {
            selector.Type = JsonPathSelector::Kind::Name;
            if (!ReadName(selector.Name)) {
                return Fail(std::string("expected a name or * after ").append(dots));
            }
        }
        segment.Selectors.push_back(std::move(selector));
        return true;
    }

    bool ReadName(std::string& name) {
        const std::size_t start = at_;
        while (at_ < path_.size() && IsNameByte(path_[at_])) {
            ++at_;
        }
        name = path_.substr(start, at_ - start);
        return !name.empty();
    }

    // "[" selectors separated by commas "]".
    bool ReadBracket(JsonPathSegment& segment) {
        ++at_;
        do {
            SkipBlanks();
            JsonPathSelector selector;
            if (!ReadSelector(selector)) {
                return false;
            }
            segment.Selectors.push_back(std::move(selector));
            SkipBlanks();
        } while (Eat(','));
        return Eat(']') || Fail("expected , or ]");
    }

    bool ReadSelector(JsonPathSelector& selector) {
        using Kind = JsonPathSelector::Kind;
        if (At('\'') || At('"')) {
            selector.Type = Kind::Name;
            return ReadString(selector.Name);
        }
        if (Eat('*')) {
            selector.Type = Kind::Wildcard;
            return true;
        }
        if (Eat('?')) {
            selector.Type = Kind::Filter;
            return ReadOr(0, selector.Filter);
        }
        if (At('-') || At(':') || (at_ < path_.size() && IsDigit(path_[at_]))) {
            return ReadIndexOrSlice(selector);
        }
        return Fail("expected a quoted name, an index, a slice, * or ?filter");
    }

    bool ReadIndexOrSlice(JsonPathSelector& selector) {
        std::optional<std::int64_t> first;
        if (!At(':') && !ReadInteger(first)) {
            return false;
        }
        SkipBlanks();
        if (!Eat(':')) {
            selector.Type = JsonPathSelector::Kind::Index;
            selector.Index = *first;
            return true;
        }
        selector.Type = JsonPathSelector::Kind::Slice;
        selector.Start = first;
        SkipBlanks();
        if (!At(':') && !At(']') && !At(',') && !ReadInteger(selector.End)) {
            return false;
        }
        SkipBlanks();
        if (!Eat(':')) {
            return true;
        }
        SkipBlanks();
        std::optional<std::int64_t> step;
        if (!At(']') && !At(',') && !ReadInteger(step)) {
            return false;
        }
        selector.Step = step.value_or(1);
        return true;
    }

    bool ReadInteger(std::optional<std::int64_t>& value) {
        const std::size_t start = at_;
        Eat('-');
        while (at_ < path_.size() && IsDigit(path_[at_])) {
            ++at_;
        }
        std::int64_t number = 0;
        const char* const first = path_.data() + start;
        const char* const last = path_.data() + at_;
        const auto [end, error] = std::from_chars(first, last, number);
        if (error != std::errc() || end != last || number > MaxIndex || number < -MaxIndex) {
            at_ = start;
            return Fail("expected a whole number (up to 2^53 - 1)");
        }
        value = number;
        return true;
    }

    bool ReadString(std::string& text) {
        const std::size_t start = at_;
        std::optional<std::string> decoded = DecodeQuotedString(path_, at_);
        if (!decoded) {
            at_ = start;
            return Fail("a quoted name has a bad escape or no closing quote");
        }
        text = std::move(*decoded);
        return true;
    }

    // expression: and-expression ("||" and-expression)*
    bool ReadOr(std::size_t depth, std::size_t& node) {
        return ReadChain(depth, JsonPathFilterNode::Kind::Or, "||", node);
    }

    // and-expression: unary ("&&" unary)*
    bool ReadAnd(std::size_t depth, std::size_t& node) {
        return ReadChain(depth, JsonPathFilterNode::Kind::And, "&&", node);
    }

    // Terms joined by one operator become one node with a child per term, so that a long
    // chain does not deepen the evaluation.
    bool ReadChain(std::size_t depth, JsonPathFilterNode::Kind kind, std::string_view joiner,
                   std::size_t& node) {
        JsonPathFilterNode chain;
        chain.Type = kind;
        do {
            std::size_t term = 0;
            if (!(kind == JsonPathFilterNode::Kind::Or ? ReadAnd(depth, term)
                                                       : ReadUnary(depth, term))) {
                return false;
            }
            chain.Children.push_back(term);
            SkipBlanks();
        } while (EatWord(joiner));
        node = chain.Children.size() == 1 ? chain.Children.front() : AddNode(std::move(chain));
        return true;
    }

    // unary: "!" unary-after-not | "(" expression ")" | comparison | existence test
    bool ReadUnary(std::size_t depth, std::size_t& node) {
        SkipBlanks();
        if (depth == MaxJsonPathFilterNesting) {
            return Fail("the filter nests too deep");
        }
        if (Eat('(')) {
            if (!ReadOr(depth + 1, node)) {
                return false;
            }
            SkipBlanks();
            return Eat(')') || Fail("expected )");
        }
        if (!Eat('!')) {
            return ReadComparison(node);
        }
        JsonPathFilterNode negation;
        negation.Type = JsonPathFilterNode::Kind::Not;
        negation.Children.push_back(0);
        SkipBlanks();
        if (At('@')) {
            if (!ReadExistence(negation.Children[0])) {
                return false;
            }
        } else if (At('(') || At('!')) {
            if (!ReadUnary(depth + 1, negation.Children[0])) {
                return false;
            }
        } else {
            return Fail("expected @ or ( after !");
        }
        node = AddNode(std::move(negation));
        return true;
    }

    // A path tested for existence: "!" negates no comparison without parentheses.
    bool ReadExistence(std::size_t& node) {
        JsonPathFilterNode test;
        if (!ReadOperand(test.Left)) {
            return false;
        }
        SkipBlanks();
        const std::size_t comparator = at_;
        if (ReadComparator().has_value()) {
            at_ = comparator;
            return Fail("put a comparison in parentheses to negate it: !(...)");
        }
        node = AddNode(std::move(test));
        return true;
    }

    bool ReadComparison(std::size_t& node) {
        JsonPathFilterNode comparison;
        const std::size_t start = at_;
        if (!ReadOperand(comparison.Left)) {
            return false;
        }
        SkipBlanks();
        const std::optional<JsonPathComparison> comparator = ReadComparator();
        if (!comparator) {
            if (!comparison.Left.IsPath) {
                at_ = start;
                return Fail("a literal alone is no test: compare it with ==, <, ...");
            }
            node = AddNode(std::move(comparison));
            return true;
        }
        comparison.Type = JsonPathFilterNode::Kind::Compare;
        comparison.Comparison = *comparator;
        SkipBlanks();
        if (!ReadOperand(comparison.Right)) {
            return false;
        }
        node = AddNode(std::move(comparison));
        return true;
    }

    std::optional<JsonPathComparison> ReadComparator() {
        for (const auto& [text, comparison] : Comparators) {
            if (EatWord(text)) {
                return comparison;
            }
        }
        return std::nullopt;
    }

    bool ReadOperand(JsonPathOperand& operand) {
        using Kind = JsonPathValue::Kind;
        JsonPathValue& literal = operand.Literal;
        if (Eat('@')) {
            operand.IsPath = true;
            return ReadRelativePath(operand.Path);
        }
        if (At('$')) {
            return Fail("$ inside a filter is not supported: start the path with @");
        }
        if (At('\'') || At('"')) {
            literal.Type = Kind::String;
            return ReadString(literal.String);
        }
        if (At('-') || (at_ < path_.size() && IsDigit(path_[at_]))) {
            literal.Type = Kind::Number;
            return ReadNumber(literal.Number);
        }
        std::string word;
        const std::size_t start = at_;
        ReadName(word);
        if (word == "true" || word == "false") {
            literal.Type = Kind::Boolean;
            literal.Boolean = word == "true";
            return true;
        }
        if (word == "null") {
            literal.Type = Kind::Null;
            return true;
        }
        at_ = start;
        return Fail("expected @, a number, a quoted string, true, false or null");
    }

    // ".name", "['name']" and "[index]" after "@": a path that selects one value at most.
    bool ReadRelativePath(std::vector<std::variant<std::string, std::int64_t>>& path) {
        while (true) {
            if (Eat('.')) {
                std::string name;
                if (!ReadName(name)) {
                    return Fail("expected a name after . (inside a filter, paths take only "
                                ".name, ['name'] and [index])");
                }
                path.emplace_back(std::move(name));
            } else if (Eat('[')) {
                SkipBlanks();
                if (At('\'') || At('"')) {
                    std::string name;
                    if (!ReadString(name)) {
                        return false;
                    }
                    path.emplace_back(std::move(name));
                } else {
                    std::optional<std::int64_t> index;
                    if (!ReadInteger(index)) {
                        return Fail(
                            "inside a filter, brackets take only a quoted name or an index");
                    }
                    path.emplace_back(*index);
                }
                SkipBlanks();
                if (!Eat(']')) {
                    return Fail("expected ]");
                }
            } else {
                return true;
            }
        }
    }

    // A JSON number: minus sign, digits, fraction, exponent.
    bool ReadNumber(double& number) {
        const std::size_t start = at_;
        Eat('-');
        const std::size_t digits = at_;
        SkipDigits();
        bool valid = at_ > digits;
        if (Eat('.')) {
            const std::size_t fraction = at_;
            SkipDigits();
            valid = valid && at_ > fraction;
        }
        if (Eat('e') || Eat('E')) {
            if (!Eat('+')) {
                Eat('-');
            }
            const std::size_t exponent = at_;
            SkipDigits();
            valid = valid && at_ > exponent;
        }
        const char* const last = path_.data() + at_;
        const auto [end, error] = std::from_chars(path_.data() + start, last, number);
        if (!valid || error != std::errc() || end != last || !std::isfinite(number)) {
            at_ = start;
            return Fail("expected a number");
        }
        return true;
    }

    std::size_t AddNode(JsonPathFilterNode node) {
        query_.FilterNodes.push_back(std::move(node));
        return query_.FilterNodes.size() - 1;
    }

    void SkipDigits() {
        while (at_ < path_.size() && IsDigit(path_[at_])) {
            ++at_;
        }
    }

    void SkipBlanks() {
        while (at_ < path_.size() && (path_[at_] == ' ' || path_[at_] == '\t' ||
                                      path_[at_] == '\n' || path_[at_] == '\r')) {
            ++at_;
        }
    }

    bool At(char c) const { return at_ < path_.size() && path_[at_] == c; }

    bool Eat(char c) {
        if (!At(c)) {
            return false;
        }
        ++at_;
        return true;
    }

    bool EatWord(std::string_view word) {
        if (path_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool Fail(std::string reason) {
        error_ = {at_, std::move(reason)};
        return false;
    }

    std::string_view path_;
    std::size_t at_ = 0;
    JsonPathQuery query_;
    JsonPathError error_;
};

} // namespace

bool JsonPathSelector::NeedsLength() const {
    switch (Type) {
    case Kind::Index:
        return Index < 0;
    case Kind::Slice:
        return Step < 0 || Start.value_or(0) < 0 || End.value_or(0) < 0;
    default:
        return false;
    }
}

std::variant<JsonPathQuery, JsonPathError> ParseJsonPathQuery(std::string_view path) {
    return JsonPathParser(path).Parse();
}
