#include "httpfile/answerchecks.h"

#include "httpfile/jsonpath.h"
#include "text/asciitext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <compare>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <type_traits>

namespace {

enum class Subject { Status, Header, Body, BodyPath, Duration };

enum class Operation {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Includes,
    StartsWith,
    EndsWith,
    Matches,
    Exists,
    IsNumber,
    IsString,
    IsBoolean,
    IsArray,
};

struct OperatorWord {
    std::string_view Word;
    Operation Kind;
    bool TakesValue;
};

constexpr std::array<OperatorWord, 16> OperatorWords{{
    {"==", Operation::Equal, true},
    {"!=", Operation::NotEqual, true},
    {"<", Operation::Less, true},
    {"<=", Operation::LessOrEqual, true},
    {">", Operation::Greater, true},
    {">=", Operation::GreaterOrEqual, true},
    {"includes", Operation::Includes, true},
    {"contains", Operation::Includes, true},
    {"startsWith", Operation::StartsWith, true},
    {"endsWith", Operation::EndsWith, true},
    {"matches", Operation::Matches, true},
    {"exists", Operation::Exists, false},
    {"isNumber", Operation::IsNumber, false},
    {"isString", Operation::IsString, false},
    {"isBoolean", Operation::IsBoolean, false},
    {"isArray", Operation::IsArray, false},
}};

// Bodies can be large: a message shows this many bytes of a value at most.
constexpr std::size_t LongestShownValue = 200;

struct ParsedCheck {
    Subject Of = Subject::Status;
    // The header name or the JSON path.
    std::string_view Argument;
    const OperatorWord* Operator = nullptr;
    // The operator as written, with its "!".
    std::string_view OperatorText;
    bool Negated = false;
    // The value, without the quotes around it.
    std::string_view Expected;
    // Why the check cannot be read; empty when it can.
    std::string Problem;
};

// A subject's value as text; none for a missing header or a path that selects nothing.
struct SubjectValue {
    std::optional<std::string> Text;
    // Why the value cannot be read at all (a body that is not JSON); empty when it can.
    std::string Problem;
};

// Whether the subject's value meets the operator, before any "!"; or why it cannot be told.
enum class Verdict { Holds, Fails, NeedsNumbers, BadRegex, TooLongToMatch };

// The standard library's regular expressions recurse once per character matched, and a long
// text would overflow the stack; a check on more is refused rather than crash the run.
constexpr std::size_t MaxMatchedText = std::size_t{64} << 10;

// Takes the next word off the front of `rest`. Quotes keep blanks inside a word, as in
// $['first name'].
std::string_view TakeWord(std::string_view& rest) {
    rest = TrimControls(rest);
    char quote = 0;
    std::size_t end = 0;
    for (; end < rest.size(); ++end) {
        const char c = rest[end];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ' ' || c == '\t') {
            break;
        }
    }
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

std::string_view WithoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

const OperatorWord* FindOperator(std::string_view word) {
    const auto found = std::ranges::find(OperatorWords, word, &OperatorWord::Word);
    return found == OperatorWords.end() ? nullptr : &*found;
}

std::string OperatorList() {
    std::string list;
    for (const OperatorWord& word : OperatorWords) {
        list.append(list.empty() ? "" : ", ").append(word.Word);
    }
    return list + "; \"!\" before a word negates it";
}

ParsedCheck Unreadable(std::string problem) {
    ParsedCheck check;
    check.Problem = std::move(problem);
    return check;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted.append(text).append("\"");
    return quoted;
}

std::string UnknownCheck(std::string_view text) {
    return "unknown check " + Quoted(text) +
           ": a check is \"status|header NAME|body [$.path]|duration OPERATOR [VALUE]\"";
}

ParsedCheck ParseCheck(std::string_view text) {
    ParsedCheck check;
    std::string_view rest = text;
    const std::string_view subject = TakeWord(rest);
    if (subject == "status") {
        check.Of = Subject::Status;
    } else if (subject == "duration") {
        check.Of = Subject::Duration;
    } else if (subject == "header") {
        check.Of = Subject::Header;
        check.Argument = TakeWord(rest);
        if (check.Argument.empty()) {
            return Unreadable(UnknownCheck(text));
        }
    } else if (subject == "body") {
        check.Of = Subject::Body;
        if (TrimControls(rest).starts_with('$')) {
            check.Of = Subject::BodyPath;
            check.Argument = TakeWord(rest);
        }
    } else {
        return Unreadable(UnknownCheck(text));
    }
    if (check.Of == Subject::BodyPath && !IsUnderstoodJsonPath(check.Argument)) {
        return Unreadable("bad JSON path " + Quoted(check.Argument) + " in " + Quoted(text) +
                          ": a path is $ followed by .name, ['name'] or [index]");
    }

    check.OperatorText = TakeWord(rest);
    check.Negated = check.OperatorText.size() > 1 && check.OperatorText[0] == '!' &&
                    std::isalpha(static_cast<unsigned char>(check.OperatorText[1]));
    check.Operator =
        FindOperator(check.Negated ? check.OperatorText.substr(1) : check.OperatorText);
    if (check.Operator == nullptr) {
        return Unreadable(
            (check.OperatorText.empty()
                 ? "no operator in " + Quoted(text)
                 : "unknown operator " + Quoted(check.OperatorText) + " in " + Quoted(text)) +
            ": the operators are " + OperatorList());
    }

    const std::string_view value = TrimControls(rest);
    if (check.Operator->TakesValue && value.empty()) {
        return Unreadable(std::string("no value after ").append(check.OperatorText) + " in " +
                          Quoted(text));
    }
    if (!check.Operator->TakesValue && !value.empty()) {
        return Unreadable(std::string(check.OperatorText) + " takes no value in " + Quoted(text));
    }
    check.Expected = WithoutQuotes(value);
    return check;
}

std::optional<std::string> FirstHeaderValue(const std::vector<std::string>& lines,
                                            std::string_view name) {
    for (const std::string_view line : lines) {
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos &&
            EqualsIgnoringAsciiCase(TrimControls(line.substr(0, colon)), name)) {
            return std::string(TrimControls(line.substr(colon + 1)));
        }
    }
    return std::nullopt;
}

SubjectValue ReadSubject(const ParsedCheck& check, const CheckedAnswer& answer) {
    switch (check.Of) {
    case Subject::Status:
        return {std::to_string(answer.Status), {}};
    case Subject::Header:
        return {FirstHeaderValue(answer.HeaderLines, check.Argument), {}};
    case Subject::Body:
        return {std::string(answer.Body), {}};
    case Subject::BodyPath: {
        JsonPathResult selected = SelectJsonPath(answer.Body, check.Argument);
        if (selected.Result == JsonPathResult::Outcome::NotJson) {
            return {std::nullopt, "body is not JSON"};
        }
        if (selected.Result != JsonPathResult::Outcome::Found) {
            return {std::nullopt, {}};
        }
        return {std::move(selected.Value), {}};
    }
    case Subject::Duration:
        return {std::to_string(answer.Duration.count()), {}};
    }
    return {};
}

// The number a text reads as, blanks around it allowed; none for anything else, infinities
// and NaN included.
template <typename Number> std::optional<Number> ReadNumber(std::string_view text) {
    text = TrimControls(text);
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(number)) {
            return std::nullopt;
        }
    }
    return number;
}

// How two texts compare as numbers: as whole numbers when both are, so that large ids stay
// exact, else as doubles; none when either is not a number.
std::optional<std::partial_ordering> CompareNumbers(std::string_view a, std::string_view b) {
    const std::optional<long long> wholeA = ReadNumber<long long>(a);
    const std::optional<long long> wholeB = ReadNumber<long long>(b);
    if (wholeA && wholeB) {
        return *wholeA <=> *wholeB;
    }
    const std::optional<double> numberA = ReadNumber<double>(a);
    const std::optional<double> numberB = ReadNumber<double>(b);
    if (!numberA || !numberB) {
        return std::nullopt;
    }
    return *numberA <=> *numberB;
}

void WrapStrings(nlohmann::json& value) {
    if (value.is_string()) {
        value = nlohmann::json::array({value});
    } else if (value.is_structured()) {
        for (nlohmann::json& item : value) {
            WrapStrings(item);
        }
    }
}

// Whether the path selects a JSON string in the body. With every string of the body wrapped in
// an array of one, a string comes back as an array holding a string, which no other value is:
// an array that held a string now holds its wrapper.
bool SelectsString(std::string_view body, std::string_view path) {
    nlohmann::json wrapped = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    WrapStrings(wrapped);
    const std::string selected = SelectJsonPath(wrapped.dump(), path).Value;
    const nlohmann::json value =
        nlohmann::json::parse(selected.begin(), selected.end(), nullptr, false);
    return value.is_array() && value.size() == 1 && value.front().is_string();
}

// The value a body path selected, as JSON. SelectJsonPath gives a string's text without its
// quotes and any other value as compact JSON, so text that does not read as JSON is a string;
// text that does may still be one ("8", "true"), which only the body can tell.
nlohmann::json SelectedValue(std::string_view body, std::string_view path,
                             const std::string& selected) {
    const nlohmann::json value =
        nlohmann::json::parse(selected.begin(), selected.end(), nullptr, false);
    if (value.is_discarded() || SelectsString(body, path)) {
        return selected;
    }
    return value;
}

bool HasType(Operation type, const ParsedCheck& check, const std::string& actual,
             std::string_view body) {
    if (check.Of == Subject::BodyPath) {
        const nlohmann::json value = SelectedValue(body, check.Argument, actual);
        return (type == Operation::IsNumber && value.is_number()) ||
               (type == Operation::IsString && value.is_string()) ||
               (type == Operation::IsBoolean && value.is_boolean()) ||
               (type == Operation::IsArray && value.is_array());
    }
    return (type == Operation::IsNumber && ReadNumber<double>(actual)) ||
           type == Operation::IsString ||
           (type == Operation::IsBoolean && (actual == "true" || actual == "false"));
}

Verdict HoldsIf(bool holds) {
    return holds ? Verdict::Holds : Verdict::Fails;
}

Verdict Compare(Operation kind, std::string_view actual, std::string_view expected) {
    const std::optional<std::partial_ordering> order = CompareNumbers(actual, expected);
    if (kind == Operation::Equal) {
        return HoldsIf(order ? *order == 0 : actual == expected);
    }
    if (kind == Operation::NotEqual) {
        return HoldsIf(order ? *order != 0 : actual != expected);
    }
    if (!order) {
        return Verdict::NeedsNumbers;
    }
    switch (kind) {
    case Operation::Less:
        return HoldsIf(*order < 0);
    case Operation::LessOrEqual:
        return HoldsIf(*order <= 0);
    case Operation::Greater:
        return HoldsIf(*order > 0);
    default:
        return HoldsIf(*order >= 0);
    }
}

Verdict Matches(const std::string& actual, std::string_view expression) {
    if (actual.size() > MaxMatchedText) {
        return Verdict::TooLongToMatch;
    }
    try {
        const std::regex pattern(expression.begin(), expression.end(), std::regex::ECMAScript);
        return HoldsIf(std::regex_search(actual, pattern));
    } catch (const std::regex_error&) {
        return Verdict::BadRegex;
    }
}

Verdict Judge(const ParsedCheck& check, const std::string& actual, std::string_view body) {
    const Operation kind = check.Operator->Kind;
    switch (kind) {
    case Operation::Equal:
    case Operation::NotEqual:
    case Operation::Less:
    case Operation::LessOrEqual:
    case Operation::Greater:
    case Operation::GreaterOrEqual:
        return Compare(kind, actual, check.Expected);
    case Operation::Includes:
        return HoldsIf(actual.find(check.Expected) != std::string::npos);
    case Operation::StartsWith:
        return HoldsIf(actual.starts_with(check.Expected));
    case Operation::EndsWith:
        return HoldsIf(actual.ends_with(check.Expected));
    case Operation::Matches:
        return Matches(actual, check.Expected);
    case Operation::Exists:
        return Verdict::Holds;
    case Operation::IsNumber:
    case Operation::IsString:
    case Operation::IsBoolean:
    case Operation::IsArray:
        return HoldsIf(HasType(kind, check, actual, body));
    }
    return Verdict::Fails;
}

std::string SubjectName(const ParsedCheck& check) {
    switch (check.Of) {
    case Subject::Status:
        return "status";
    case Subject::Header:
        return std::string("header ").append(check.Argument);
    case Subject::Body:
        return "body";
    case Subject::BodyPath:
        return std::string("body ").append(check.Argument);
    case Subject::Duration:
        return "duration";
    }
    return {};
}

// A value as a message shows it: cut short when long, and with its control bytes escaped, as
// it may come from the server.
std::string Shown(std::string_view value, bool quoted) {
    std::string shown = quoted ? "\"" : "";
    if (value.size() > LongestShownValue) {
        std::size_t cut = LongestShownValue;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        shown.append(EscapeControlBytes(value.substr(0, cut))).append("...");
    } else {
        shown.append(EscapeControlBytes(value));
    }
    return quoted ? shown + "\"" : shown;
}

// A number as it is, any other text in quotes.
std::string ShownText(std::string_view value) {
    return Shown(value, !ReadNumber<double>(value));
}

std::string ShownActual(const ParsedCheck& check, const std::string& actual,
                        std::string_view body) {
    switch (check.Of) {
    case Subject::Duration:
        return actual + " ms";
    case Subject::BodyPath:
        return Shown(actual, SelectedValue(body, check.Argument, actual).is_string());
    default:
        return ShownText(actual);
    }
}

// "status is 404, expected == 200".
std::string Expectation(const ParsedCheck& check, const std::string& actual,
                        std::string_view body) {
    std::string message = SubjectName(check) + " is " + ShownActual(check, actual, body) +
                          ", expected " + std::string(check.OperatorText);
    if (check.Operator->TakesValue) {
        message.append(" ").append(ShownText(check.Expected));
    }
    return message;
}

// Why the check fails; empty when it passes.
std::string FailureOf(std::string_view text, const CheckedAnswer& answer) {
    const ParsedCheck check = ParseCheck(text);
    if (!check.Problem.empty()) {
        return check.Problem;
    }
    const SubjectValue value = ReadSubject(check, answer);
    if (!value.Problem.empty()) {
        return value.Problem;
    }
    if (!value.Text) {
        const bool negatedExists = check.Operator->Kind == Operation::Exists && check.Negated;
        return negatedExists ? std::string() : SubjectName(check) + " is missing";
    }
    const Verdict verdict = Judge(check, *value.Text, answer.Body);
    if (verdict == Verdict::BadRegex) {
        return "bad regular expression " + Quoted(check.Expected);
    }
    if (verdict == Verdict::TooLongToMatch) {
        return SubjectName(check) + " is longer than 64 KB, too long for matches; use includes, "
                                    "startsWith or a body path";
    }
    if (verdict == Verdict::NeedsNumbers) {
        return Expectation(check, *value.Text, answer.Body) + ", which needs two numbers";
    }
    if ((verdict == Verdict::Holds) != check.Negated) {
        return {};
    }
    return Expectation(check, *value.Text, answer.Body);
}

} // namespace

TestResult EvaluateCheck(const AnswerCheck& check, const CheckedAnswer& answer) {
    TestResult result;
    result.Name = check.Text;
    result.Message = FailureOf(check.Text, answer);
    result.Passed = result.Message.empty();
    result.Line = check.Line;
    return result;
}
