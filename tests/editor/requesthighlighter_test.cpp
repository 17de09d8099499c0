/*
 * Tests the line scanner that cuts request and result text into kinded tokens and carries a state
 * from one line to the next. A scan calls BeginLine with the line and its index, then TokenText
 * and TokenKind, then NextToken until AtLineEnd. State() after the last token is the state the
 * next line starts from, and ResetState or SetState choose where scanning starts. Table cases
 * check the tokens and end states of whole texts, fixed tests check state handling, token extents
 * and the attribute table, and a random test checks that tokens cover any line.
 */
#include "editor/requesthighlighter.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ScannedToken {
    std::string Text;
    int Kind;

    // The defaulted == lets token vectors be compared directly, and << prints them in failure
    // messages.
    friend bool operator==(const ScannedToken&, const ScannedToken&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ScannedToken& token) {
        return out << "{\"" << token.Text << "\", " << token.Kind << "}";
    }
};

struct ScannedLine {
    std::vector<ScannedToken> Tokens;
    int EndState;
};

// Splits at \n only, so a \r stays at the end of its line. A trailing \n yields a final empty
// line, and empty text yields one empty line; "GET /x\n" gives {"GET /x", ""}.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.emplace_back(text.substr(start, end - start));
    lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<ScannedToken> ScanTokens(RequestHighlighter& highlighter, std::string_view line,
                                     int index) {
    std::vector<ScannedToken> tokens;
    for (highlighter.BeginLine(line, index); !highlighter.AtLineEnd(); highlighter.NextToken())
        tokens.push_back({std::string(highlighter.TokenText()), highlighter.TokenKind()});
    return tokens;
}

// Scans a whole text top to bottom the way an editor does it from scratch.
std::vector<ScannedLine> ScanText(std::string_view text) {
    RequestHighlighter highlighter;
    std::vector<ScannedLine> scanned;
    highlighter.ResetState();
    const std::vector<std::string> lines = SplitLines(text);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::vector<ScannedToken> tokens =
            ScanTokens(highlighter, lines[index], static_cast<int>(index));
        // State() read after a line's last token is that line's end state.
        scanned.push_back({std::move(tokens), highlighter.State()});
    }
    return scanned;
}

struct LineCase {
    const char* Name;
    std::string Text;
    int Line;
    std::vector<ScannedToken> Expected;
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) {
    return out << c.Name;
}

class LineTokens : public testing::TestWithParam<LineCase> {};

TEST_P(LineTokens, CutsTheLineIntoTheExpectedTokens) {
    const LineCase& c = GetParam();
    const auto scanned = ScanText(c.Text);
    // Guards the index below, so a case naming a line past the text fails instead of reading out
    // of range.
    ASSERT_LT(static_cast<std::size_t>(c.Line), scanned.size());
    EXPECT_EQ(scanned[c.Line].Tokens, c.Expected);
}

// Body lines are checked as line 2 of a text whose line 1 is blank.
std::string InBody(std::string_view line) {
    return "GET /x\n\n" + std::string(line);
}

// Worked examples: a method is recognised only in capitals, as a listed word followed by exactly
// one space. Otherwise the whole line after leading spaces is one URL token, as in "get /x" or
// "GET\t/x". In the body, a string is a key only when spaces and then a colon follow it; a tab
// between them makes it a value. A literal counts only when it is the whole word, so "1a" and
// "null_x" stay default, while "1.5)" splits into 1.5 of kind 7 and ")" of kind 0.
const LineCase LineCases[] = {
    {"EmptyText", "", 0, {}},
    {"EmptyHeaderLine", "GET /x\n", 1, {}},
    {"MethodSpaceURL", "GET /get?a=1", 0, {{"GET", 1}, {" ", 0}, {"/get?a=1", 2}}},
    {"EachSpaceIsAToken", "POST  /x", 0, {{"POST", 1}, {" ", 0}, {" ", 0}, {"/x", 2}}},
    {"LowercaseMethod", "get /x", 0, {{"get /x", 2}}},
    {"UnknownMethod", "TRACE /x", 0, {{"TRACE /x", 2}}},
    {"MethodAlone", "GET", 0, {{"GET", 2}}},
    {"MethodThenTab", "GET\t/x", 0, {{"GET\t/x", 2}}},
    {"LeadingSpaces", "  GET /x", 0, {{" ", 0}, {" ", 0}, {"GET /x", 2}}},
    {"LastMethodWord",
     "CONNECT host:443 HTTP/1.1",
     0,
     {{"CONNECT", 1}, {" ", 0}, {"host:443 HTTP/1.1", 2}}},
    {"ResultStatusLine", "HTTP 200\n\nX: y", 0, {{"HTTP 200", 2}}},
    {"Header",
     "GET /x\nAccept: application/json",
     1,
     {{"Accept", 3}, {":", 0}, {" application/json", 4}}},
    {"LaterColonsBelongToTheValue",
     "GET /x\nX-Time: 12:30",
     1,
     {{"X-Time", 3}, {":", 0}, {" 12:30", 4}}},
    {"HeaderWithoutColon", "GET /x\njust text", 1, {{"just text", 4}}},
    {"HeaderStartingWithColon", "GET /x\n:x", 1, {{":", 0}, {"x", 4}}},
    {"EmptyLineZeroStartsNoBody", "\nAccept: x", 1, {{"Accept", 3}, {":", 0}, {" x", 4}}},
    {"BlankLineZeroStartsNoBody", " \t\nAccept: x", 1, {{"Accept", 3}, {":", 0}, {" x", 4}}},
    {"OnlyLineZeroIsARequestLine", "\nGET /x", 1, {{"GET /x", 4}}},
    {"JSONLine",
     InBody(R"({"name": "value", "count": -1.5e+3, "enabled": true, "parent": null})"),
     2,
     {{"{", 8}, {"\"name\"", 5},    {":", 8}, {" ", 0}, {"\"value\"", 6}, {",", 8},
      {" ", 0}, {"\"count\"", 5},   {":", 8}, {" ", 0}, {"-1.5e+3", 7},   {",", 8},
      {" ", 0}, {"\"enabled\"", 5}, {":", 8}, {" ", 0}, {"true", 7},      {",", 8},
      {" ", 0}, {"\"parent\"", 5},  {":", 8}, {" ", 0}, {"null", 7},      {"}", 8}}},
    {"KeyBeforeSpacesAndColon",
     InBody(R"(  "key" : 1)"),
     2,
     {{"  ", 0}, {"\"key\"", 5}, {" ", 0}, {":", 8}, {" ", 0}, {"1", 7}}},
    {"TabStopsTheKeyLookAhead",
     InBody("\"key\"\t: 1"),
     2,
     {{"\"key\"", 6}, {"\t", 0}, {":", 8}, {" ", 0}, {"1", 7}}},
    {"MixedBlankRun", InBody(" \t [ ]"), 2, {{" \t ", 0}, {"[", 8}, {" ", 0}, {"]", 8}}},
    {"EscapedQuoteDoesNotEndAString",
     InBody(R"("a\"b": 1)"),
     2,
     {{R"("a\"b")", 5}, {":", 8}, {" ", 0}, {"1", 7}}},
    {"UnclosedString", InBody(R"(["abc, 1)"), 2, {{"[", 8}, {R"("abc, 1)", 6}}},
    {"UnclosedStringEndingInBackslash", InBody(R"("abc\)"), 2, {{R"("abc\)", 6}}},
    {"NumbersAreNotValidated",
     InBody("1.2.3 - 1e+-5"),
     2,
     {{"1.2.3", 7}, {" ", 0}, {"-", 7}, {" ", 0}, {"1e+-5", 7}}},
    {"OtherLowercaseWords", InBody("abc nothing"), 2, {{"abc", 0}, {" ", 0}, {"nothing", 7}}},
    {"CapitalisedWords", InBody("True"), 2, {{"True", 0}}},
    {"WordsAreNeverCut",
     InBody("application/json korvane-echo"),
     2,
     {{"application", 0}, {"/", 0}, {"json", 0}, {" ", 0}, {"korvane-echo", 0}}},
    {"LiteralsMustMakeUpTheWholeWord",
     InBody("1a -Type null_x true-ish 2024-05-14T10 1.5e3x"),
     2,
     {{"1a", 0},
      {" ", 0},
      {"-Type", 0},
      {" ", 0},
      {"null_x", 0},
      {" ", 0},
      {"true-ish", 0},
      {" ", 0},
      {"2024-05-14T10", 0},
      {" ", 0},
      {"1.5e3x", 0}}},
    {"LiteralsEndedByOtherCharacters",
     InBody("1.5) null/true."),
     2,
     {{"1.5", 7}, {")", 0}, {" ", 0}, {"null", 7}, {"/", 0}, {"true", 7}, {".", 0}}},
    {"NonASCIIOutsideAString", InBody("\xC3\xA9"), 2, {{"\xC3\xA9", 0}}},
    {"NonASCIIInsideAString", InBody("\"\xC3\xA9\""), 2, {{"\"\xC3\xA9\"", 6}}},
    {"SecondBlankLineKeepsTheBody",
     "GET /x\n\n{\n\n\"a\": 1",
     4,
     {{"\"a\"", 5}, {":", 8}, {" ", 0}, {"1", 7}}},
    {"HeaderLookingLineInTheBody",
     InBody("Host: x"),
     2,
     {{"Host", 0}, {":", 8}, {" ", 0}, {"x", 0}}},
    {"ResultSeparatorLine",
     "HTTP 200\n\nA: b\n\n--- Body ---",
     4,
     {{"---", 7}, {" ", 0}, {"Body", 0}, {" ", 0}, {"---", 7}}},
};

// Each case's Name becomes its test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(RequestHighlighter, LineTokens, testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct StateCase {
    const char* Name;
    std::string Text;
    std::vector<int> Expected;
};

std::ostream& operator<<(std::ostream& out, const StateCase& c) {
    return out << c.Name;
}

class EndStates : public testing::TestWithParam<StateCase> {};

// Collects the end state of every line of the text, in order.
TEST_P(EndStates, FollowTheFirstBlankLineAfterLineZero) {
    std::vector<int> states;
    for (const auto& line : ScanText(GetParam().Text))
        states.push_back(line.EndState);
    EXPECT_EQ(states, GetParam().Expected);
}

const StateCase StateCases[] = {
    {"RequestWithBody", "GET /x\nA: b\n\n{}", {0, 0, 1, 1}},
    {"RequestWithoutBlankLine", "GET /x\nA: b", {0, 0}},
    {"BlankLineZero", "\nA: b\n", {0, 0, 1}},
    {"WhitespaceOnlyLineIsBlank", "GET /x\n \t\r\nA: b", {0, 1, 1}},
    {"NonASCIILineIsNotBlank", "GET /x\n\xC3\xA9\nA: b", {0, 0, 0}},
    {"SecondBlankLine", "GET /x\n\n{\n\n}", {0, 1, 1, 1, 1}},
    {"ResultText", "HTTP 200\n\nX: y\n\n--- Body ---\n\n{}", {0, 1, 1, 1, 1, 1, 1}},
};

INSTANTIATE_TEST_SUITE_P(RequestHighlighter, EndStates, testing::ValuesIn(StateCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RequestHighlighter, SetStateChoosesTheRulesOfALineScannedFromScratch) {
    RequestHighlighter highlighter;
    // A line index other than 0 with SetState stands for resuming in the middle of a text. The
    // scan keeps the state it was given.
    highlighter.SetState(RequestHighlighter::StateBody);
    EXPECT_EQ(ScanTokens(highlighter, "\"a\": 1", 5),
              (std::vector<ScannedToken>{{"\"a\"", 5}, {":", 8}, {" ", 0}, {"1", 7}}));
    EXPECT_EQ(highlighter.State(), RequestHighlighter::StateBody);

    highlighter.SetState(RequestHighlighter::StateHeaderPart);
    EXPECT_EQ(ScanTokens(highlighter, "A: 1", 5),
              (std::vector<ScannedToken>{{"A", 3}, {":", 0}, {" 1", 4}}));
    EXPECT_EQ(highlighter.State(), RequestHighlighter::StateHeaderPart);
}

TEST(RequestHighlighter, ResetStateLeavesTheBody) {
    RequestHighlighter highlighter;
    // ResetState returns to the head rules from any state.
    highlighter.SetState(RequestHighlighter::StateBody);
    highlighter.ResetState();
    EXPECT_EQ(highlighter.State(), RequestHighlighter::StateHeaderPart);
    EXPECT_EQ(ScanTokens(highlighter, "A: 1", 1),
              (std::vector<ScannedToken>{{"A", 3}, {":", 0}, {" 1", 4}}));
}

TEST(RequestHighlighter, LineZeroUsesTheRequestLineRulesWhateverTheState) {
    RequestHighlighter highlighter;
    highlighter.SetState(RequestHighlighter::StateBody);
    EXPECT_EQ(ScanTokens(highlighter, "PUT {}", 0),
              (std::vector<ScannedToken>{{"PUT", 1}, {" ", 0}, {"{}", 2}}));
}

TEST(RequestHighlighter, ExtentOffsetAndTextDescribeTheCurrentToken) {
    RequestHighlighter highlighter;
    highlighter.ResetState();
    highlighter.BeginLine("GET /x", 0);
    highlighter.NextToken();
    // Two NextToken calls pass GET and the space, so the current token is /x at offset 4 with
    // length 2.
    highlighter.NextToken();
    const auto extent = highlighter.TokenExtent();
    EXPECT_EQ(extent.Start, 4u);
    EXPECT_EQ(extent.Length, 2u);
    EXPECT_EQ(highlighter.TokenOffset(), 4u);
    EXPECT_EQ(highlighter.TokenText(), "/x");
    highlighter.NextToken();
    // Past the last token, AtLineEnd is true and the kind reads as default.
    EXPECT_TRUE(highlighter.AtLineEnd());
    EXPECT_EQ(highlighter.TokenKind(), RequestHighlighter::KindDefault);
}

struct ExpectedAttribute {
    std::string_view DisplayName;
    std::string_view StorageName;
    std::optional<Rgb> Foreground;
    bool Bold;
};

TEST(RequestHighlighter, CreatesTheNineAttributesInOrder) {
    // Expected order of the attributes, one per kind 1 to 8 and Default last. Only Default has no
    // foreground colour.
    const ExpectedAttribute expected[] = {
        {"Method", "Method", Rgb{49, 106, 197}, true},
        {"URL", "URL", Rgb{32, 112, 32}, false},
        {"HeaderKey", "Header Key", Rgb{0, 80, 160}, true},
        {"HeaderValue", "Header Value", Rgb{80, 80, 80}, false},
        {"BodyKey", "JSON Key", Rgb{0, 80, 160}, false},
        {"BodyValue", "JSON String Value", Rgb{32, 112, 32}, false},
        {"BodyNumber", "JSON Number/Bool/Null", Rgb{49, 106, 197}, false},
        {"BodySymbol", "JSON Symbol", Rgb{128, 128, 128}, false},
        {"Default", "Default", std::nullopt, false},
    };
    const RequestHighlighter highlighter;
    const auto& attributes = highlighter.Attributes();
    ASSERT_EQ(attributes.size(), std::size(expected));
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        SCOPED_TRACE(expected[i].DisplayName);
        EXPECT_EQ(attributes[i].DisplayName, expected[i].DisplayName);
        EXPECT_EQ(attributes[i].StorageName, expected[i].StorageName);
        EXPECT_EQ(attributes[i].Foreground, expected[i].Foreground);
        EXPECT_EQ(attributes[i].Bold, expected[i].Bold);
    }
}

TEST(RequestHighlighter, TokenAttributeFollowsTheKind) {
    RequestHighlighter highlighter;
    const auto& attributes = highlighter.Attributes();
    highlighter.ResetState();
    highlighter.BeginLine("GET /x", 0);
    // Kind k maps to attributes[k - 1]. The space token of kind 0 and any kind out of range map to
    // the Default attribute at index 8.
    EXPECT_EQ(&highlighter.TokenAttribute(), &attributes[0]);
    highlighter.NextToken();
    EXPECT_EQ(&highlighter.TokenAttribute(), &attributes[8]);
    highlighter.NextToken();
    EXPECT_EQ(&highlighter.TokenAttribute(), &attributes[1]);

    for (int kind = 1; kind <= 8; ++kind)
        EXPECT_EQ(highlighter.AttributeOfKind(kind).DisplayName,
                  attributes[static_cast<std::size_t>(kind - 1)].DisplayName);
    for (int kind : {-1, 0, 9, 100})
        EXPECT_EQ(&highlighter.AttributeOfKind(kind), &attributes[8]) << kind;
}

TEST(RequestHighlighter, DefaultAttributeIgnoresTheCategory) {
    const RequestHighlighter highlighter;
    for (int category : {-1, 0, 1, 2, 3, 42})
        EXPECT_EQ(highlighter.DefaultAttribute(category).DisplayName, "Default") << category;
}

// Lines of any content are cut into non-empty tokens that cover the line exactly.
TEST(RequestHighlighter, TokensCoverAnyLineExactly) {
    // The length 31 is given so the final \0 is part of the alphabet; built from the bare literal,
    // the view would stop at the NUL.
    const std::string_view alphabet("GET \t:\"\\,{}[]-+.eE019ftnxA\xC3\xA9\x01\x7F\0", 31);
    // A fixed seed makes the same 3000 lines each run, so a failure can be repeated.
    std::mt19937 random(20240501);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    RequestHighlighter highlighter;
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        for (int n = length(random); n > 0; --n)
            line += alphabet[pick(random)];
        // The index cycles through 0, 1 and 2 while the state alternates, so request-line, head
        // and body rules all meet random lines.
        const int index = round % 3;
        highlighter.SetState(round % 2);
        std::size_t covered = 0;
        for (highlighter.BeginLine(line, index); !highlighter.AtLineEnd();
             highlighter.NextToken()) {
            const auto extent = highlighter.TokenExtent();
            // Each token must start where the previous one ended, be non-empty, stay inside the
            // line and report the same bytes as its extent.
            ASSERT_EQ(extent.Start, covered) << line;
            ASSERT_GT(extent.Length, 0u) << line;
            ASSERT_LE(extent.Start + extent.Length, line.size()) << line;
            ASSERT_EQ(highlighter.TokenText(),
                      std::string_view(line).substr(extent.Start, extent.Length));
            ASSERT_GE(highlighter.TokenKind(), 0);
            ASSERT_LT(highlighter.TokenKind(), RequestHighlighter::KindCount);
            covered += extent.Length;
        }
        // The summed lengths must reach the line's end, so no tail is left uncut; an empty line
        // yields no tokens and covers zero.
        ASSERT_EQ(covered, line.size()) << line;
    }
}

} // namespace
