#include "format/responseformat.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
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
                                            R"(    1.5000000000000000E+000,)",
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
        FormatCase{"BareDouble", "3.0", "3.0000000000000000E+000"},
        FormatCase{"EmptyObject", "{}", "{}"}, FormatCase{"EmptyArray", "[]", "[\r\n]"},
        FormatCase{"OnlyFirstOfTwoValues", "{\"a\":1}\n{\"b\":2}\n",
                   Lines({"{", R"(  "a" : 1)", "}"})},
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
        FormatCase{"TextAfterValueIgnored", "[1] trailing words", Lines({"[", "  1", "]"})},
        FormatCase{"CommentAfterValueIgnored", "{}//done", "{}"},
        FormatCase{"NumberThenBlankThenText", "42 abc", "42"},
        FormatCase{"LiteralThenBrace", "true}", "true"},
        FormatCase{"LiteralsInAnyCase", "[TRUE,False,nUlL]",
                   Lines({"[", "  true,", "  false,", "  null", "]"})},
        FormatCase{"LenientNumbers", "[007,.5,1.e5,-.25]",
                   Lines({"[", "  7,", "  5.0000000000000000E-001,", "  1.0000000000000000E+005,",
                          "  -2.5000000000000000E-001", "]"})},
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

class NumberTest : public testing::TestWithParam<FormatCase> {};

TEST_P(NumberTest, WritesNumber) {
    EXPECT_EQ(FormatResponseBody(GetParam().body), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    ResponseFormat, NumberTest,
    testing::Values(
        FormatCase{"Zero", "0", "0"}, FormatCase{"MinusZero", "-0", "0"},
        FormatCase{"LeadingZeros", "007", "7"}, FormatCase{"NegativeLeadingZeros", "-007", "-7"},
        FormatCase{"ManyLeadingZeros", "000000000000000000000000001", "1"},
        FormatCase{"Int64Max", "9223372036854775807", "9223372036854775807"},
        FormatCase{"Int64Min", "-9223372036854775808", "-9223372036854775808"},
        FormatCase{"UInt64Max", "18446744073709551615", "18446744073709551615"},
        FormatCase{"BelowInt64Min", "-9223372036854775809", "-9.2233720368547758E+018"},
        FormatCase{"AboveUInt64Max", "18446744073709551616", "1.8446744073709552E+019"},
        FormatCase{"TwentyTwoDigits", "1000000000000000000000", "1.0000000000000000E+021"},
        FormatCase{"OneAndAHalf", "1.5", "1.5000000000000000E+000"},
        FormatCase{"OneTenth", "0.1", "1.0000000000000001E-001"},
        FormatCase{"NegativeWithExponent", "-2.5e2", "-2.5000000000000000E+002"},
        FormatCase{"ZeroPointZero", "0.0", "0.0000000000000000E+000"},
        FormatCase{"MinusZeroPointZero", "-0.0", "0.0000000000000000E+000"},
        FormatCase{"ExponentOnly", "1e5", "1.0000000000000000E+005"},
        FormatCase{"UpperCaseExponentWithPlus", "1E+2", "1.0000000000000000E+002"},
        FormatCase{"NegativeExponent", "1e-2", "1.0000000000000000E-002"},
        FormatCase{"ExponentWithLeadingZeros", "1e0001", "1.0000000000000000E+001"},
        FormatCase{"ThreeDigitExponent", "1.7976931348623157e308", "1.7976931348623157E+308"},
        FormatCase{"Subnormal", "4.9e-324", "4.9406564584124654E-324"},
        FormatCase{"UnderflowIsZero", "1e-400", "0.0000000000000000E+000"},
        FormatCase{"NegativeUnderflowIsZero", "-1e-400", "0.0000000000000000E+000"},
        FormatCase{"UnderflowWithLongMantissa", "123456789e-999999999999999999999999",
                   "0.0000000000000000E+000"},
        FormatCase{"UnderflowWithoutExponent", "0." + std::string(400, '0') + "1",
                   "0.0000000000000000E+000"},
        FormatCase{"ManyDigitsWithNegativeExponent", "1" + std::string(400, '0') + "e-399",
                   "1.0000000000000000E+001"},
        FormatCase{"PointBeforeExponent", "1.e5", "1.0000000000000000E+005"},
        FormatCase{"StartsWithPoint", ".5", "5.0000000000000000E-001"},
        FormatCase{"RoundsToSeventeenDigits", "3.14159265358979323846", "3.1415926535897931E+000"}),
    CaseName);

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
    const std::size_t depth = 10000;
    const std::string body = std::string(depth, '[') + std::string(depth, ']');
    std::string formatted;
    RunOnSmallStack([&] { formatted = FormatResponseBody(body); });
    ExpectNestedArrays(formatted, depth);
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

TEST(ResponseFormat, ReturnsHugeUnclosedNestingUnchanged) {
    const std::string body(1'000'000, '[');
    EXPECT_EQ(FormatResponseBody(body), body);
}

} // namespace
