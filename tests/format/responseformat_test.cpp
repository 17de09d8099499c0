#include "format/responseformat.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += "\r\n";
        }
        text += line;
    }
    return text;
}

struct FormatCase {
    const char* name;
    std::string body;
    std::string expected;
};

void PrintTo(const FormatCase& formatCase, std::ostream* os) {
    *os << formatCase.name;
}

std::string CaseName(const testing::TestParamInfo<FormatCase>& info) {
    return info.param.name;
}

TEST(ResponseFormat, LaysOutTheThirteenLineExample) {
    const std::string body = R"({"id":7,"name":"application/json","tags":["x",1.5,null],)"
                             R"("meta":{},"list":[],"ok":true})";
    EXPECT_EQ(FormatResponseBody(body), Lines({
                                            R"({)",
                                            R"(  "id" : 7,)",
                                            R"(  "name" : "application/json",)",
                                            R"(  "tags" : [)",
                                            R"(    "x",)",
                                            R"(    1.5,)",
                                            R"(    null)",
                                            R"(  ],)",
                                            R"(  "meta" : {},)",
                                            R"(  "list" : [)",
                                            R"(  ],)",
                                            R"(  "ok" : true)",
                                            R"(})",
                                        }));
}

class LayoutTest : public testing::TestWithParam<FormatCase> {};

TEST_P(LayoutTest, FormatsBody) {
    EXPECT_EQ(FormatResponseBody(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ResponseFormat, LayoutTest,
    testing::Values(
        FormatCase{"BareInteger", "42", "42"}, FormatCase{"BareString", R"("abc")", R"("abc")"},
        FormatCase{"BareDouble", "3.0", "3.0"}, FormatCase{"EmptyObject", "{}", "{}"},
        FormatCase{"EmptyArray", "[]", "[\r\n]"},
        FormatCase{"EveryValueOfNdjson", "{\"a\":1}\n{\"b\":[2]}\n",
                   Lines({"{", R"(  "a" : 1)", "}", "{", R"(  "b" : [)", "    2", "  ]", "}"})},
        FormatCase{"ValuesOfEveryKindInARow", " 1 -2.50\r\n\t'a' TRUE null\n",
                   Lines({"1", "-2.50", R"("a")", "true", "null"})},
        FormatCase{"ConcatenatedWithoutWhiteSpace", "{}[]\"x\"[{}]",
                   Lines({"{}", "[", "]", R"("x")", "[", "  {}", "]"})},
        FormatCase{"BareWordName", "{a:1}", Lines({"{", R"(  "a" : 1)", "}"})},
        FormatCase{"SingleQuotes", "{'a':'b'}", Lines({"{", R"(  "a" : "b")", "}"})},
        FormatCase{"AccentEscape", R"(["caf\u00e9"])", Lines({"[", "  \"caf\xC3\xA9\"", "]"})},
        FormatCase{"SolidusEscape", R"(["a\/b"])", Lines({"[", R"(  "a/b")", "]"})},
        FormatCase{"WhiteSpaceBetweenTokens", " \t\r\n{ \"a\" \t:\r\n 1 , b\n:\t[ ] }",
                   Lines({"{", R"(  "a" : 1,)", R"(  "b" : [)", "  ]", "}"})},
        FormatCase{"NestedContainers", R"({"a":[[],{},[{"b":[1]}]],"c":{"d":{}}})",
                   Lines({"{", R"(  "a" : [)", "    [", "    ],", "    {},", "    [", "      {",
                          R"(        "b" : [)", "          1", "        ]", "      }", "    ]",
                          "  ],", R"(  "c" : {)", R"(    "d" : {})", "  }", "}"})},
        FormatCase{"EmptyArrayInArray", "[[]]", Lines({"[", "  [", "  ]", "]"})},
        FormatCase{"LiteralsInAnyCase", "[TRUE,False,nUlL]",
                   Lines({"[", "  true,", "  false,", "  null", "]"})},
        FormatCase{"LenientNumbersAsWritten", "[007,.5,1.e5,-.25]",
                   Lines({"[", "  007,", "  .5,", "  1.e5,", "  -.25", "]"})},
        FormatCase{"NameWithUnderscoreAndDigits", "{_x9:null}",
                   Lines({"{", R"(  "_x9" : null)", "}"})},
        FormatCase{"LiteralWordsAsNames", "{true:1,null:2}",
                   Lines({"{", R"(  "true" : 1,)", R"(  "null" : 2)", "}"})},
        FormatCase{
            "SameNameInSiblingObjects", R"([{"a":1},{"a":2}])",
            Lines({"[", "  {", R"(    "a" : 1)", "  },", "  {", R"(    "a" : 2)", "  }", "]"})},
        FormatCase{"SameNameInNestedObject", R"({"a":{"a":1}})",
                   Lines({"{", R"(  "a" : {)", R"(    "a" : 1)", "  }", "}"})},
        FormatCase{"NamesDifferingInCase", "{a:1,A:2}",
                   Lines({"{", R"(  "a" : 1,)", R"(  "A" : 2)", "}"})}),
    CaseName);

struct NumberCase {
    const char* name;
    std::string text;
};

void PrintTo(const NumberCase& numberCase, std::ostream* os) {
    *os << numberCase.name;
}

class NumberTest : public testing::TestWithParam<NumberCase> {};

// Inside an array, so that a number shown unchanged is told apart from a body refused.
TEST_P(NumberTest, KeepsTheNumberAsWritten) {
    const std::string& number = GetParam().text;
    EXPECT_EQ(FormatResponseBody("[" + number + "]"), Lines({"[", "  " + number, "]"}));
    EXPECT_EQ(FormatResponseBody(number), number);
}

INSTANTIATE_TEST_SUITE_P(
    ResponseFormat, NumberTest,
    testing::Values(
        NumberCase{"Zero", "0"}, NumberCase{"MinusZero", "-0"}, NumberCase{"LeadingZeros", "007"},
        NumberCase{"NegativeLeadingZeros", "-007"},
        NumberCase{"ManyLeadingZeros", "000000000000000000000000001"},
        NumberCase{"Int64Max", "9223372036854775807"},
        NumberCase{"Int64Min", "-9223372036854775808"},
        NumberCase{"UInt64Max", "18446744073709551615"},
        NumberCase{"BelowInt64Min", "-9223372036854775809"},
        NumberCase{"AboveUInt64Max", "18446744073709551616"},
        NumberCase{"TwentyTwoDigits", "1000000000000000000000"}, NumberCase{"OneAndAHalf", "1.5"},
        NumberCase{"OneTenth", "0.1"}, NumberCase{"Price", "19.99"},
        NumberCase{"NegativeWithExponent", "-2.5e2"}, NumberCase{"ZeroPointZero", "0.0"},
        NumberCase{"MinusZeroPointZero", "-0.0"}, NumberCase{"ExponentOnly", "1e5"},
        NumberCase{"UpperCaseExponentWithPlus", "1E+2"}, NumberCase{"NegativeExponent", "1e-2"},
        NumberCase{"ExponentWithLeadingZeros", "1e0001"},
        NumberCase{"ThreeDigitExponent", "1.7976931348623157e308"},
        NumberCase{"Subnormal", "4.9e-324"}, NumberCase{"UnderflowIsZero", "1e-400"},
        NumberCase{"NegativeUnderflowIsZero", "-1e-400"},
        NumberCase{"UnderflowWithLongMantissa", "123456789e-999999999999999999999999"},
        NumberCase{"PointBeforeExponent", "1.e5"}, NumberCase{"StartsWithPoint", ".5"},
        NumberCase{"MoreDigitsThanADoubleHolds", "3.14159265358979323846"},
        NumberCase{"UnderflowWithoutExponent", "0." + std::string(400, '0') + "1"},
        NumberCase{"ManyDigitsWithNegativeExponent", "1" + std::string(400, '0') + "e-399"}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

class StringTest : public testing::TestWithParam<FormatCase> {};

TEST_P(StringTest, WritesString) {
    EXPECT_EQ(FormatResponseBody(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ResponseFormat, StringTest,
    testing::Values(
        FormatCase{"SimpleEscapes", R"("\"\'\/\\\b\f\n\r\t")", R"("\"'/\\\b\f\n\r\t")"},
        FormatCase{"DoubleQuoteInSingleQuotes", R"('say "hi"')", R"("say \"hi\"")"},
        FormatCase{"SingleQuoteInDoubleQuotes", R"("it's")", R"("it's")"},
        FormatCase{"UpperCaseHexInEscape", R"("\u00E9")", "\"\xC3\xA9\""},
        FormatCase{"EscapeCharacter", R"("\u001b")", R"("\u001B")"},
        FormatCase{"NulEscape", R"("a\u0000b")", R"("a\u0000b")"},
        FormatCase{"ShortEscapeFromUnicode", R"("\u0008\u000a\u000C")", R"("\b\n\f")"},
        FormatCase{"QuoteAndBackslashFromUnicode", R"("\u0022\u005c\u002F")", R"("\"\\/")"},
        FormatCase{"RawControlCharacters",
                   "\"a\x01"
                   "b\tc\x1B"
                   "d\x7F\"",
                   "\"a\\u0001b\\tc\\u001Bd\x7F\""},
        FormatCase{"SurrogatePair", R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        FormatCase{"SurrogatePairUpperCase", R"("\uD83D\uDE00!")", "\"\xF0\x9F\x98\x80!\""},
        FormatCase{"LoneHighSurrogate", R"("\ud83dx")", "\"\xEF\xBF\xBDx\""},
        FormatCase{"LoneLowSurrogate", R"("\ude00")", "\"\xEF\xBF\xBD\""},
        FormatCase{"HighSurrogateBeforeOtherEscape", R"("\ud83d\u0041")",
                   "\"\xEF\xBF\xBD"
                   "A\""},
        FormatCase{"HighSurrogateBeforePair", R"("\ud83d\ud83d\ude00")",
                   "\"\xEF\xBF\xBD\xF0\x9F\x98\x80\""},
        FormatCase{"ThreeByteCharacter", R"("\u2028\u20AC")", "\"\xE2\x80\xA8\xE2\x82\xAC\""},
        FormatCase{"TwoByteCharacter", R"("\u0080\u07ff")", "\"\xC2\x80\xDF\xBF\""},
        FormatCase{"RawNonAscii", "\"\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9\"",
                   "\"\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9\""},
        FormatCase{"InvalidUtf8CopiedAsBytes", "[\"\xFF\xFE\xC3\", '\xC0\x80']",
                   Lines({"[", "  \"\xFF\xFE\xC3\",", "  \"\xC0\x80\"", "]"})},
        FormatCase{"EscapedName", R"({"a\tb":1,'\u0041':2})",
                   Lines({"{", R"(  "a\tb" : 1,)", R"(  "A" : 2)", "}"})}),
    CaseName);

class RejectionTest : public testing::TestWithParam<FormatCase> {};

TEST_P(RejectionTest, ReturnsBodyUnchanged) {
    const std::string& body = GetParam().body;
    EXPECT_EQ(FormatResponseBody(body), body);
}

INSTANTIATE_TEST_SUITE_P(
    ResponseFormat, RejectionTest,
    testing::Values(
        FormatCase{"Empty", "", ""}, FormatCase{"BlanksAndLineBreaks", " \r\n\t \r\n", ""},
        FormatCase{"PlainText", "Hello, world.\r\nSecond line\n", ""},
        FormatCase{"Html", "<!DOCTYPE html>\r\n<html><body>{\"a\":1}</body></html>\r\n", ""},
        FormatCase{"Xml", "<?xml version=\"1.0\"?>\n<a>1</a>", ""},
        FormatCase{"ByteOrderMark", "\xEF\xBB\xBF{\"a\":1}", ""},
        FormatCase{"FormFeedBeforeValue", "\f{}", ""},
        FormatCase{"NonBreakingSpaceBeforeValue", "\xC2\xA0{}", ""},
        FormatCase{"TrailingCommaInObject", R"({"a":1,})", ""},
        FormatCase{"TrailingCommaInArray", "[1,]", ""},
        FormatCase{"LeadingCommaInArray", "[,1]", ""},
        FormatCase{"DuplicateName", R"({"a":1,"a":2})", ""},
        FormatCase{"DuplicateNameAcrossQuoting", "{a:1,'a':2}", ""},
        FormatCase{"DuplicateNameThroughEscape", R"({"\u0061":1,"a":2})", ""},
        FormatCase{"DuplicateNameWithQuote", R"({"a\"":1,'a"':2})", ""},
        FormatCase{"DuplicateNameInNestedObject", R"({"x":{"b":1,"c":2,"b":3},"y":1})", ""},
        FormatCase{"DuplicateNameAfterNestedObject", R"({"a":{"b":1},"c":2,"a":3})", ""},
        FormatCase{"LineComment", "// list\n[1]", ""},
        FormatCase{"BlockCommentInside", "[1 /* one */]", ""},
        FormatCase{"BareWordValue", "[abc]", ""}, FormatCase{"BareWordMemberValue", "{a:b}", ""},
        FormatCase{"LiteralWithSuffix", "truex", ""}, FormatCase{"LiteralWithDigit", "[null1]", ""},
        FormatCase{"ShortLiteral", "[nul]", ""}, FormatCase{"UnderscoreValue", "[_]", ""},
        FormatCase{"NumberAsName", "{1:2}", ""}, FormatCase{"NameWithoutColon", R"({"a" 1})", ""},
        FormatCase{"NameWithoutValue", R"({"a":})", ""}, FormatCase{"MissingComma", "[1 2]", ""},
        FormatCase{"WrongCloser", "[1}", ""}, FormatCase{"UnclosedArray", "[1", ""},
        FormatCase{"UnclosedObject", "{\"a\":1", ""}, FormatCase{"OpenBracketOnly", "[", ""},
        FormatCase{"UnclosedString", R"("abc)", ""},
        FormatCase{"RawLineFeedInString", "\"a\nb\"", ""},
        FormatCase{"RawCarriageReturnInString", "['a\rb']", ""},
        FormatCase{"RawNulInString", "\"a\0b\""s, ""}, FormatCase{"UnknownEscape", R"("\x41")", ""},
        FormatCase{"ShortUnicodeEscape", R"("\u12")", ""},
        FormatCase{"NonHexUnicodeEscape", R"("\u12G4")", ""},
        FormatCase{"BackslashAtEnd", "\"\\", ""},
        FormatCase{"BrokenEscapeAfterHighSurrogate", R"("\ud83d\uZZZZ")", ""},
        FormatCase{"PointAtEnd", "1.", ""}, FormatCase{"PointBeforeComma", "[1.,2]", ""},
        FormatCase{"PointBeforeLetter", "1.x", ""}, FormatCase{"PointAlone", ".", ""},
        FormatCase{"PointBeforeExponentOnly", ".e5", ""}, FormatCase{"MinusAlone", "-", ""},
        FormatCase{"MinusBeforeLetter", "[-x]", ""}, FormatCase{"ExponentWithoutDigits", "1e", ""},
        FormatCase{"SignedExponentWithoutDigits", "[1e+]", ""}, FormatCase{"PlusSign", "+1", ""},
        FormatCase{"LetterAfterNumber", "1x", ""}, FormatCase{"SecondPoint", "1.5.3", ""},
        FormatCase{"ColonAfterNumber", "[1:2]", ""}, FormatCase{"QuoteAfterNumber", "[1\"a\"]", ""},
        FormatCase{"HexNumber", "0x10", ""}, FormatCase{"Overflow", "1e400", ""},
        FormatCase{"TextAfterValue", "[1] trailing words", ""},
        FormatCase{"CommentAfterValue", "{}//done", ""},
        FormatCase{"NumberThenBlankThenText", "42 abc", ""},
        FormatCase{"LiteralThenBrace", "true}", ""},
        FormatCase{"CommaSeparatedValues", "1,2,3", ""},
        FormatCase{"SentenceStartingWithANumber", "42 is the answer", ""},
        FormatCase{"SentenceStartingWithALiteral", "true story", ""},
        FormatCase{"SecondValueIncomplete", "{\"a\":1}\n{\"b\":", ""},
        FormatCase{"SecondValueNestedTooDeeply",
                   "[]\n" + std::string(10001, '[') + std::string(10001, ']'), ""},
        FormatCase{"OverflowInArray", "[1,-1e400]", ""},
        FormatCase{"OverflowWithoutExponent", "1" + std::string(400, '0') + ".0", ""}),
    CaseName);

// Lines of n nested arrays, the innermost one empty.
void ExpectNestedArrays(const std::string& text, std::size_t n) {
    std::size_t pos = 0;
    auto expectLine = [&](std::size_t depth, char bracket) {
        const std::string line = std::string(2 * depth, ' ') + bracket;
        ASSERT_EQ(text.compare(pos, line.size(), line), 0) << "at depth " << depth;
        pos += line.size();
        if (pos != text.size()) {
            ASSERT_EQ(text.compare(pos, 2, "\r\n"), 0) << "at depth " << depth;
            pos += 2;
        }
    };
    for (std::size_t depth = 0; depth < n; ++depth) {
        expectLine(depth, '[');
    }
    for (std::size_t depth = n; depth-- > 0;) {
        expectLine(depth, ']');
    }
    EXPECT_EQ(pos, text.size());
}

// Runs work on a thread whose stack is far too small for a call frame per nesting level.
void RunOnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(ResponseFormat, LaysOutNestingUpToTheLimitOnASmallStack) {
    // Arrays this deep lay out to 200 MB of indentation; the blanks inside make the body
    // large enough for a layout of that size to be made.
    const std::size_t depth = 10000;
    const std::string body =
        std::string(depth, '[') + std::string(std::size_t{10} << 20, ' ') + std::string(depth, ']');
    std::string formatted;
    RunOnSmallStack([&] { formatted = FormatResponseBody(body); });
    ExpectNestedArrays(formatted, depth);
}

TEST(ResponseFormat, LayoutFarLargerThanTheBodyIsNotMade) {
    // 4,000 levels lay out to 32 MB, within 16 times the body and 64 MB; 9,000 levels would
    // lay out to 162 MB from 18 KB.
    const std::string fits = std::string(4000, '[') + std::string(4000, ']');
    const std::string tooLarge = std::string(9000, '[') + std::string(9000, ']');
    ExpectNestedArrays(FormatResponseBody(fits), 4000);
    EXPECT_EQ(FormatResponseBody(tooLarge), tooLarge);
}

TEST(ResponseFormat, LayoutSeveralTimesTheBodyIsStillMade) {
    // Each control character grows sixfold, past what ordinary JSON needs and within the
    // limit; so does an array of small numbers eight levels deep.
    const std::string controls = "\"" + std::string(std::size_t{1} << 20, '\x01') + "\"";
    std::string expected = "\"";
    for (std::size_t i = 0; i < (std::size_t{1} << 20); ++i) {
        expected += "\\u0001";
    }
    EXPECT_EQ(FormatResponseBody(controls), expected + "\"");

    std::string numbers = std::string(8, '[') + "0";
    for (int i = 0; i < 100000; ++i) {
        numbers += ",1";
    }
    numbers += std::string(8, ']');
    const std::string formatted = FormatResponseBody(numbers);
    EXPECT_NE(formatted, numbers);
    EXPECT_NE(formatted.find("\r\n                1,\r\n"), std::string::npos);
}

TEST(ResponseFormat, ReturnsBodyNestedBeyondTheLimitUnchanged) {
    const std::size_t depth = 10001;
    const std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) {
        objects += "{\"a\":";
    }
    objects += "1" + std::string(depth, '}');
    std::string formattedArrays;
    std::string formattedObjects;
    RunOnSmallStack([&] {
        formattedArrays = FormatResponseBody(arrays);
        formattedObjects = FormatResponseBody(objects);
    });
    EXPECT_EQ(formattedArrays, arrays);
    EXPECT_EQ(formattedObjects, objects);
}

TEST(ResponseFormat, FindsDuplicateAmongManyMembers) {
    std::string body = "{";
    std::string expected = "{";
    for (int i = 0; i < 100000; ++i) {
        body += "k" + std::to_string(i) + ":" + std::to_string(i) + ",";
        expected += "\r\n  \"k" + std::to_string(i) + "\" : " + std::to_string(i) + ",";
    }
    const std::string unique = body + "last:0}";
    const std::string duplicate = body + "k99:0}";
    expected += "\r\n  \"last\" : 0\r\n}";
    EXPECT_EQ(FormatResponseBody(unique), expected);
    EXPECT_EQ(FormatResponseBody(duplicate), duplicate);
}

// Takes the pieces as a reader on another thread would, and gives back the buffer of the
// piece before, its bytes overwritten, so that a writer reusing it must not rely on them.
class PieceCollector : public LayoutOutput {
public:
    std::string takePiece(std::string piece, std::size_t inputBytesRead) override {
        Text += piece;
        PieceStarts.push_back(piece.substr(0, 2));
        InputRead.push_back(inputBytesRead);
        std::string used = std::exchange(Previous, std::move(piece));
        used.assign(used.capacity(), '#');
        return used;
    }

    std::string Text;
    std::vector<std::string> PieceStarts;
    std::vector<std::size_t> InputRead;

private:
    std::string Previous;
};

std::string ManyMembers(const std::string& last) {
    std::string body = "{";
    for (int i = 0; i < 100000; ++i) {
        body += "k" + std::to_string(i) + ":" + std::to_string(i) + ",";
    }
    return body + last + ":0}";
}

TEST(ResponseFormat, PiecesMakeTheSameTextAsTheWholeLayout) {
    std::string records = "[";
    for (int i = 0; i < 40000; ++i) {
        records += R"({"id":)" + std::to_string(i) +
                   R"(,"name":"caf\u00e9 \"x\"",'tags':[1.50,-0,true,null],"more":{}},)";
    }
    records += "[]]\n" + ManyMembers("last");
    PieceCollector pieces;
    ASSERT_EQ(FormatJsonBodyInPieces(records, pieces), PiecewiseLayout::Done);
    EXPECT_EQ(pieces.Text, FormatResponseBody(records));
    ASSERT_GE(pieces.PieceStarts.size(), 3u);
    for (std::size_t i = 1; i < pieces.PieceStarts.size(); ++i) {
        EXPECT_EQ(pieces.PieceStarts[i], "\r\n") << "piece " << i;
    }
    EXPECT_TRUE(std::is_sorted(pieces.InputRead.begin(), pieces.InputRead.end()));
    EXPECT_EQ(pieces.InputRead.back(), records.size());
}

TEST(ResponseFormat, PiecesTellHowTheLayoutEnded) {
    // A name repeated two megabytes of layout after its first use; nesting laid out far
    // beyond twice the body; no JSON at all.
    const std::string cases[] = {ManyMembers("k99"), ManyMembers("last"),
                                 std::string(4000, '[') + std::string(4000, ']'), "<html>"};
    const PiecewiseLayout expected[] = {PiecewiseLayout::AsReceived, PiecewiseLayout::Done,
                                        PiecewiseLayout::Whole, PiecewiseLayout::AsReceived};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        PieceCollector pieces;
        EXPECT_EQ(FormatJsonBodyInPieces(cases[i], pieces), expected[i]) << "case " << i;
    }
}

TEST(ResponseFormat, PartsOfALargeBodyMakeTheSameText) {
    // Large enough to be laid out on two threads: a long string, then many small items.
    std::string body = "[\"" + std::string(std::size_t{6} << 20, 'a') + "\"";
    while (body.size() < (std::size_t{9} << 20)) {
        body += ",{\"n\":1}";
    }
    body += "]";
    const std::optional<std::vector<std::string>> parts = FormatJsonBodyInParts(body);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->size(), 2u);
    std::string joined;
    for (const std::string& part : *parts) {
        joined += part;
    }
    EXPECT_TRUE(joined == FormatResponseBody(body));
    EXPECT_FALSE(FormatJsonBodyInParts(body + "x").has_value()) << "not JSON after the split";
}

TEST(ResponseFormat, ReturnsHugeUnclosedNestingUnchanged) {
    const std::string body(1'000'000, '[');
    EXPECT_EQ(FormatResponseBody(body), body);
}

} // namespace
