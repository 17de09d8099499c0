#include "environment/dynamicforms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

using Kind = DynamicForm::Kind;

constexpr std::size_t LongestRandomText = 100000;
constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view LettersDigitsUnderscore =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
constexpr std::string_view HexDigits = "0123456789abcdef";
constexpr const char* OffsetUsage = "[offset unit], offset a whole number and unit one of y, M, "
                                    "w, d, h, m, s, ms";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The words of a text split at the given blanks.
std::vector<std::string_view> SplitWords(std::string_view text, std::string_view blanks) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(blanks, at)) != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(blanks, at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// A whole number, negative with a "-".
std::optional<long long> ParseWhole(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The text without a "+" that signs a number: the .http forms take "+2 h" as well as "2 h".
std::string_view WithoutPlus(std::string_view text) {
    return text.size() > 1 && text[0] == '+' && text[1] != '-' ? text.substr(1) : text;
}

std::optional<long long> ParseSigned(std::string_view text) {
    return ParseWhole(WithoutPlus(text));
}

// A finite number, with an optional sign and decimals.
std::optional<double> ParseNumber(std::string_view text) {
    text = WithoutPlus(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The name of a dynamic variable and its arguments, as written: "$name a 'b c'", or for the
// $random. forms "$name(a, b)". Broken when a quote or a parenthesis is not closed, or an
// argument between commas is empty.
struct Call {
    std::string_view Name;
    bool Parenthesised = false;
    std::vector<std::string_view> Arguments;
    bool Broken = false;
};

Call ReadCall(std::string_view text) {
    Call call;
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != '(') {
        ++end;
    }
    call.Name = text.substr(0, end);
    std::string_view rest = TrimBlanks(text.substr(end));
    if (rest.starts_with('(')) {
        call.Parenthesised = true;
        const std::string_view inner = rest.substr(1, rest.size() - 1 - rest.ends_with(')'));
        call.Broken = !rest.ends_with(')') || rest.size() < 2 ||
                      inner.find_first_of("()") != std::string_view::npos;
        if (!TrimBlanks(inner).empty()) {
            std::size_t at = 0;
            while (at <= inner.size()) {
                const std::size_t comma = std::min(inner.find(',', at), inner.size());
                const std::string_view argument = TrimBlanks(inner.substr(at, comma - at));
                call.Broken = call.Broken || argument.empty();
                call.Arguments.push_back(argument);
                at = comma + 1;
            }
        }
        return call;
    }
    while (!rest.empty()) {
        std::size_t length = 0;
        if (rest.front() == '"' || rest.front() == '\'') {
            const std::size_t close = rest.find(rest.front(), 1);
            if (close == std::string_view::npos ||
                (close + 1 < rest.size() && !IsBlank(rest[close + 1]))) {
                call.Broken = true;
                return call;
            }
            length = close + 1;
        } else {
            while (length < rest.size() && !IsBlank(rest[length])) {
                ++length;
            }
        }
        call.Arguments.push_back(rest.substr(0, length));
        rest = TrimBlanks(rest.substr(length));
    }
    return call;
}

bool Plain(const Call& call, std::size_t count) {
    return !call.Broken && !call.Parenthesised && call.Arguments.size() == count;
}

// The $random. forms take their arguments in parentheses; "()" is the same as none.
bool InParentheses(const Call& call, std::size_t count) {
    return !call.Broken && call.Arguments.size() == count && (call.Parenthesised || count == 0);
}

// Reads "from, to" of a range whose end is not included into form.Low and form.High.
bool ReadExclusiveRange(std::string_view from, std::string_view to, DynamicForm& form) {
    const std::optional<long long> low = ParseSigned(from);
    const std::optional<long long> high = ParseSigned(to);
    if (!low || !high || *low >= *high) {
        return false;
    }
    form.Low = *low;
    form.High = *high - 1;
    return true;
}

// Reads the offset of a date form, none or "amount unit", into form; why it is wrong if it is,
// `usage` when it is no offset.
std::optional<std::string> ReadOffset(const std::vector<std::string_view>& arguments,
                                      std::size_t first, const std::string& usage,
                                      DynamicForm& form) {
    if (arguments.size() == first) {
        return std::nullopt;
    }
    const std::optional<long long> amount = ParseSigned(arguments[first]);
    const std::optional<DateUnit> unit =
        arguments.size() == first + 2 ? ParseDateUnit(arguments[first + 1]) : std::nullopt;
    if (!amount || !unit) {
        return usage;
    }
    if (!DateOffsetInRange(*amount, *unit)) {
        return "has an offset of more than 10000 years";
    }
    form.OffsetAmount = *amount;
    form.OffsetUnit = *unit;
    return std::nullopt;
}

// The forms a .rest file knows, in words split at spaces; today's behaviour, which must not
// change: other forms and other numbers of words stay as written.
ParsedForm ParseRestForm(std::string_view inside) {
    const std::vector<std::string_view> words = SplitWords(inside, " ");
    DynamicForm form;
    form.Written = std::string("{{").append(TrimBlanks(inside)) + "}}";
    const std::string_view name = words.empty() ? std::string_view() : words[0];
    if ((name == "$uuid" || name == "$timestamp" || name == "$isoTimestamp") && words.size() == 1) {
        form.What = name == "$uuid"        ? Kind::Uuid
                    : name == "$timestamp" ? Kind::Timestamp
                                           : Kind::IsoTimestamp;
        return {form, {}};
    }
    if (name == "$randomInt" && (words.size() == 1 || words.size() == 3)) {
        form.What = Kind::Integer;
        form.High = 1000;
        if (words.size() == 3) {
            const auto min = ParseWhole(words[1]);
            const auto max = ParseWhole(words[2]);
            if (!min || !max || *min > *max) {
                return {std::nullopt,
                        "{{$randomInt MIN MAX}} needs two whole numbers, MIN not above MAX"};
            }
            form.Low = *min;
            form.High = *max;
        }
        return {form, {}};
    }
    if ((name == "$processEnv" || name == "$dotenv") && words.size() == 2) {
        form.What = name == "$dotenv" ? Kind::Dotenv : Kind::ProcessEnv;
        form.Name = std::string(words[1]);
        return {form, {}};
    }
    return {};
}

// $randomInt and the $random. forms of the .http dialects.
std::optional<std::string> ReadRandomForm(const Call& call, DynamicForm& form) {
    const std::string_view name = call.Name;
    const std::vector<std::string_view>& arguments = call.Arguments;
    if (name == "$randomInt") {
        form.What = Kind::Integer;
        form.High = 1000;
        if (Plain(call, 0) ||
            (Plain(call, 2) && ReadExclusiveRange(arguments[0], arguments[1], form))) {
            return std::nullopt;
        }
        return "needs two whole numbers, MIN below MAX: $randomInt MIN MAX, MAX not included";
    }
    if (name == "$random.uuid" || name == "$random.email") {
        form.What = name == "$random.uuid" ? Kind::Uuid : Kind::Email;
        return InParentheses(call, 0) ? std::nullopt
                                      : std::optional<std::string>("takes no arguments");
    }
    if (name == "$random.integer") {
        form.What = Kind::Integer;
        form.High = 999;
        if (InParentheses(call, 0) ||
            (InParentheses(call, 2) && ReadExclusiveRange(arguments[0], arguments[1], form))) {
            return std::nullopt;
        }
        return "needs two whole numbers, from below to: $random.integer(from, to), to not "
               "included";
    }
    if (name == "$random.float") {
        form.What = Kind::Float;
        form.FloatHigh = 1000;
        if (InParentheses(call, 0)) {
            return std::nullopt;
        }
        const std::optional<double> from =
            InParentheses(call, 2) ? ParseNumber(arguments[0]) : std::nullopt;
        const std::optional<double> to = from ? ParseNumber(arguments[1]) : std::nullopt;
        if (to && *from < *to) {
            form.FloatLow = *from;
            form.FloatHigh = *to;
            return std::nullopt;
        }
        return "needs two numbers, from below to: $random.float(from, to), to not included";
    }
    if (name == "$random.alphabetic" || name == "$random.alphanumeric" ||
        name == "$random.hexadecimal") {
        form.What = Kind::Text;
        form.Alphabet = name == "$random.alphabetic"     ? Letters
                        : name == "$random.alphanumeric" ? LettersDigitsUnderscore
                                                         : HexDigits;
        const std::optional<long long> length =
            InParentheses(call, 1) ? ParseWhole(arguments[0]) : std::nullopt;
        if (!length || *length < 1 || *length > static_cast<long long>(LongestRandomText)) {
            return "needs a length from 1 to " + std::to_string(LongestRandomText) + ": " +
                   std::string(name) + "(length)";
        }
        form.Length = static_cast<std::size_t>(*length);
        return std::nullopt;
    }
    // Among them the fake names, addresses and such of a library Korvane does not have.
    return "is not a known dynamic variable";
}

// $timestamp, $datetime and $localDatetime.
std::optional<std::string> ReadDateForm(const Call& call, DynamicForm& form) {
    const std::vector<std::string_view>& arguments = call.Arguments;
    const bool plain = Plain(call, arguments.size());
    if (call.Name == "$timestamp") {
        form.What = Kind::Timestamp;
        const std::string usage = std::string("takes only an offset: $timestamp ") + OffsetUsage;
        return plain ? ReadOffset(arguments, 0, usage, form) : usage;
    }
    form.What = Kind::Date;
    form.Local = call.Name == "$localDatetime";
    const std::string usage =
        std::string("needs a format and an optional offset: ").append(call.Name) +
        " rfc1123|iso8601|\"format\"|'format' " + OffsetUsage;
    const std::string_view style = plain && !arguments.empty() ? arguments[0] : "";
    if (style == "rfc1123") {
        form.Style = DynamicForm::DateStyle::Rfc1123;
    } else if (style == "iso8601") {
        form.Style = DynamicForm::DateStyle::Iso8601;
    } else if (style.size() >= 3 && (style[0] == '"' || style[0] == '\'')) {
        // ReadCall has made sure that the same quote closes it.
        form.Style = DynamicForm::DateStyle::Custom;
        form.Format = std::string(style.substr(1, style.size() - 2));
    } else {
        return usage;
    }
    return ReadOffset(arguments, 1, usage, form);
}

// $processEnv, $dotenv and $env.NAME.
std::optional<std::string> ReadLookupForm(const Call& call, DynamicForm& form) {
    if (call.Name.starts_with("$env.")) {
        form.What = Kind::ProcessEnv;
        form.Name = std::string(call.Name.substr(5));
        if (form.Name.empty() || !Plain(call, 0)) {
            return "needs one variable name and nothing else: $env.NAME";
        }
        return std::nullopt;
    }
    form.What = call.Name == "$dotenv" ? Kind::Dotenv : Kind::ProcessEnv;
    const std::string_view target = Plain(call, 1) ? call.Arguments[0] : std::string_view();
    form.Indirect = target.starts_with('%');
    form.Name = std::string(target.substr(form.Indirect ? 1 : 0));
    if (form.Name.empty()) {
        return std::string("needs one variable name: ").append(call.Name) + " [%]NAME";
    }
    return std::nullopt;
}

// $auth.token("id") and $auth.idToken("id"): the id in quotes.
std::optional<std::string> ReadAuthForm(const Call& call, DynamicForm& form) {
    form.What = call.Name == "$auth.token" ? Kind::AccessToken : Kind::IdToken;
    const std::string_view id = InParentheses(call, 1) ? call.Arguments[0] : std::string_view();
    if (id.size() < 3 || (id.front() != '"' && id.front() != '\'') || id.back() != id.front()) {
        return std::string("needs the id of a sign-in of the environment: ")
            .append(call.Name)
            .append("(\"id\")");
    }
    form.Name = std::string(id.substr(1, id.size() - 2));
    return std::nullopt;
}

// Reads a form of the two .http dialects into form; why it is wrong if it is: unknown, or
// with wrong arguments.
std::optional<std::string> ReadHttpForm(const Call& call, DynamicForm& form) {
    const std::string_view name = call.Name;
    if (name == "$guid" || name == "$uuid" || name == "$isoTimestamp" || name == "$projectRoot") {
        form.What = name == "$isoTimestamp"  ? Kind::IsoTimestamp
                    : name == "$projectRoot" ? Kind::ProjectRoot
                                             : Kind::Uuid;
        return Plain(call, 0) ? std::nullopt : std::optional<std::string>("takes no arguments");
    }
    if (name == "$randomInt" || name.starts_with("$random.")) {
        return ReadRandomForm(call, form);
    }
    if (name == "$timestamp" || name == "$datetime" || name == "$localDatetime") {
        return ReadDateForm(call, form);
    }
    if (name == "$processEnv" || name == "$dotenv" || name.starts_with("$env.")) {
        return ReadLookupForm(call, form);
    }
    if (name == "$auth.token" || name == "$auth.idToken") {
        return ReadAuthForm(call, form);
    }
    // Among them the forms that need an identity provider or an IDE's example server.
    return "is not a known dynamic variable";
}

ParsedForm ParseHttpForm(std::string_view text) {
    DynamicForm form;
    form.Written = std::string("{{").append(text) + "}}";
    if (const std::optional<std::string> why = ReadHttpForm(ReadCall(text), form)) {
        return {std::nullopt, form.Written + " " + *why};
    }
    return {std::move(form), {}};
}

} // namespace

ParsedForm ParseDynamicForm(std::string_view inside, bool httpFileForms) {
    if (httpFileForms) {
        const std::string_view text = TrimBlanks(inside);
        return text.starts_with('$') ? ParseHttpForm(text) : ParsedForm{};
    }
    return ParseRestForm(inside);
}
