#include "request/requesttext.h"

#include "text/asciitext.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace {

struct RefusedCase {
    const char* Name;
    std::string Text;
    std::string Error;
};

const char* const FirstLineError = "Error: First line must be \"METHOD URL\"";

class RefusedTextTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTextTest, GivesTheErrorText) {
    const auto parsed = ParseRequestText(GetParam().Text);
    ASSERT_TRUE(std::holds_alternative<RequestTextError>(parsed));
    EXPECT_EQ(std::get<RequestTextError>(parsed).Text, GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTextTest,
    testing::Values(RefusedCase{"EmptyText", "", "Error: Empty request"},
                    RefusedCase{"OneEmptyLine", "\r\n", FirstLineError},
                    RefusedCase{"MethodAlone", "GET", FirstLineError},
                    RefusedCase{"TabIsNoBlank", "GET\thttps://host.example/", FirstLineError},
                    RefusedCase{"LeadingBlankLineIsNotSkipped", "\nGET https://host.example/",
                                FirstLineError},
                    RefusedCase{"CommentPastedAsHeader", "GET u\nAccept: x\n# note: x",
                                "Error: Header name on line 3 must not contain blanks or control "
                                "characters: \"# note\""},
                    RefusedCase{"ControlCharacterInHeaderName",
                                "GET u\r\nX-\x01"
                                "A: 1\r\n\r\nbody",
                                "Error: Header name on line 2 must not contain blanks or control "
                                "characters: \"X-\\x01A\""},
                    RefusedCase{"TabInHeaderName", "GET u\nX\tA: 1",
                                "Error: Header name on line 2 must not contain blanks or control "
                                "characters: \"X\tA\""},
                    RefusedCase{"ControlCharacterInMethod",
                                "G\x1B"
                                "ET u",
                                "Error: Method on line 1 must not contain control characters: "
                                "\"G\\x1BET\""},
                    RefusedCase{"TabInMethod", "GE\tT u",
                                "Error: Method on line 1 must not contain control characters: "
                                "\"GE\tT\""}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.Name); });

struct ParseCase {
    const char* Name;
    std::string Text;
    std::string Method;
    std::string Url;
    std::vector<std::string> Headers;
    bool HasBody;
    std::string Body;
};

std::vector<ParseCase> ParseCases() {
    return {
        {"TrimmedAndUpperCased",
         "  get   https://host.example/a?b=1  ",
         "GET",
         "https://host.example/a?b=1",
         {},
         false,
         ""},
        {"HeadersAndBody",
         "POST https://host.example/items\r\ncontent-type:application/json\r\nAccept: */*\r\n"
         "X-Note: a:b\r\nsome words\r\n\r\n{\r\n  \"a\": 1\r\n}",
         "POST",
         "https://host.example/items",
         {"content-type: application/json", "Accept: */*", "X-Note: a:b"},
         true,
         "{\r\n  \"a\": 1\r\n}"},
        {"RepeatedNameReplacesInPlace",
         "GET u\nAccept: text/plain\nX-A: 1\naccept: application/json",
         "GET",
         "u",
         {"accept: application/json", "X-A: 1"},
         false,
         ""},
        {"NoSeparatorMeansHeaders",
         "POST u\r\nContent-Type: application/json\r\n{\"a\":1}",
         "POST",
         "u",
         {"Content-Type: application/json", "{\"a\": 1}"},
         false,
         ""},
        {"BlankLineAfterSeparatorIsAnEmptyBody",
         "GET u\r\nAccept: x\r\n\r\n\r\n",
         "GET",
         "u",
         {"Accept: x"},
         true,
         ""},
        {"SeparatorAloneIsNoBody",
         "GET u\r\nAccept: x\r\n\r\n",
         "GET",
         "u",
         {"Accept: x"},
         false,
         ""},
        {"BodyTrimmedInnerBlankLinesKept",
         "GET u\r\n\r\n\r\nline one\r\n\r\nline two\r\n\r\n",
         "GET",
         "u",
         {},
         true,
         "line one\r\n\r\nline two"},
        {"EmptyValue", "GET u\nX-Empty:", "GET", "u", {"X-Empty: "}, false, ""},
        {"EmptyNamesReplaceEachOther",
         "GET u\n: value\n: other",
         "GET",
         "u",
         {": other"},
         false,
         ""},
        {"LoneCrAndLfBreakLines",
         "GET u\rA: 1\nB: 2\r\rbody\rmore",
         "GET",
         "u",
         {"A: 1", "B: 2"},
         true,
         "body\r\nmore"},
        {"FinalBreakStartsNoLine", "GET u\n", "GET", "u", {}, false, ""},
        {"UrlKeepsInnerBlanksAndFurtherWords",
         "GET https://host.example/a b HTTP/1.1",
         "GET",
         "https://host.example/a b HTTP/1.1",
         {},
         false,
         ""},
        {"ControlCharactersAreTrimmed",
         "\tGET\x01 u\x1f\nX:\t1\x7f",
         "GET",
         "u",
         {"X: 1\x7f"},
         false,
         ""},
        {"UnicodeIsNotTrimmedOrUpperCased",
         "p\xc3\xb6st \xc2\xa0u\xc3\xa9\xc2\xa0",
         "P\xc3\xb6ST",
         "\xc2\xa0u\xc3\xa9\xc2\xa0",
         {},
         false,
         ""},
        {"LineWithoutColonIgnored", "GET u\nno colon here\nA: 1", "GET", "u", {"A: 1"}, false, ""},
        {"BlanksAroundNameAndValueTrimmed",
         "GET u\n  X-A  :  v 1  ",
         "GET",
         "u",
         {"X-A: v 1"},
         false,
         ""},
    };
}

class ParseRequestTextTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseRequestTextTest, GivesTheseFields) {
    const ParseCase& c = GetParam();
    const auto parsed = ParseRequestText(c.Text);
    ASSERT_TRUE(std::holds_alternative<ParsedRequest>(parsed))
        << std::get<RequestTextError>(parsed).Text;
    const ParsedRequest& request = std::get<ParsedRequest>(parsed);
    EXPECT_EQ(request.Method, c.Method);
    EXPECT_EQ(request.Url, c.Url);
    EXPECT_EQ(request.Headers.Entries(), c.Headers);
    EXPECT_EQ(request.HasBody, c.HasBody);
    EXPECT_EQ(request.Body, c.Body);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseRequestTextTest, testing::ValuesIn(ParseCases()),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST(SetHeaderTest, AppendsANewName) {
    HeaderList headers{"Accept: x"};
    headers.SetHeader("X-A", "1");
    EXPECT_EQ(headers, (HeaderList{"Accept: x", "X-A: 1"}));
}

TEST(SetHeaderTest, ReplacesTheWholeNameOnly) {
    HeaderList headers{"Accept-Language: de", "ACCEPT: x", "Z: 1"};
    headers.SetHeader("accept", "y");
    EXPECT_EQ(headers, (HeaderList{"Accept-Language: de", "accept: y", "Z: 1"}));
}

TEST(SetHeaderTest, MatchesOnlyAsciiLettersIgnoringCase) {
    HeaderList headers{"X-\xc3\xa4: 1"};
    headers.SetHeader("x-\xc3\x84", "2");
    EXPECT_EQ(headers, (HeaderList{"X-\xc3\xa4: 1", "x-\xc3\x84: 2"}));
}

TEST(ParseRequestTextTest, BinaryTextDoesNotCrash) {
    std::string text;
    for (int i = 0; i < 4096; ++i) {
        text.push_back(static_cast<char>((i * 7919) % 256));
    }
    const auto parsed = ParseRequestText(text);
    EXPECT_TRUE(std::holds_alternative<ParsedRequest>(parsed) ||
                std::get<RequestTextError>(parsed).Text.starts_with("Error: "));
}

TEST(ParseRequestTextTest, HugeHeaderLineIsKeptWhole) {
    const std::string value(1 << 20, 'v');
    const auto parsed = ParseRequestText("GET u\nX-Big: " + value + "\n");
    ASSERT_TRUE(std::holds_alternative<ParsedRequest>(parsed));
    EXPECT_EQ(std::get<ParsedRequest>(parsed).Headers, (HeaderList{"X-Big: " + value}));
}

TEST(ParseRequestTextTest, AByteOrderMarkIsNoPartOfTheMethod) {
    const auto parsed = ParseRequestText("\xEF\xBB\xBFGET http://h/\n");
    ASSERT_TRUE(std::holds_alternative<ParsedRequest>(parsed));
    EXPECT_EQ(std::get<ParsedRequest>(parsed).Method, "GET");
}

TEST(SplitLinesTest, EveryLineEndEndsALine) {
    const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
        {"\n\r\n\r", {"", "", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"only\rcarriage\rreturns\r", {"only", "carriage", "returns"}},
        {"x\r\n\r\ny", {"x", "", "y"}},
    };
    for (const auto& [text, lines] : cases) {
        EXPECT_EQ(SplitLines(text), lines) << EscapeControlBytes(text);
    }
}

} // namespace
