/*
 * Tests that turn request-file text into a list of requests, each with its title, name, line span,
 * request text, body-file paths, variables, HTTP version, chain references and any problem found
 * while reading it. The table-driven cases pass raw text to ParseHttpFile and compare fields one
 * by one. The standalone tests cover the helpers that work on a parsed file: RequestAtLine maps a
 * caret line to a request, RequestLabel and FindRequest label and look up requests, and
 * IsHttpFileName checks the file extension. Nothing is sent over the network.
 */
#include "httpfile/httpfile.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a test expects of one request; Problem empty when it can be sent.
struct Expected {
    // The ### title, trimmed, or empty.
    std::string Title;
    // Set by "@name" or by a one-word title.
    std::string Name;
    int FirstLine;
    // Line of the method and URL.
    int RequestLine;
    // The last line of the block, including blank lines before the next ###, even though those
    // blank lines are left out of RequestText.
    int LastLine;
    // Header and request lines each end in CRLF, with the version word dropped. A body has no
    // trailing line end.
    std::string RequestText;
    // The paths of the body's "< path" lines.
    std::vector<std::string> BodyFiles = {};
    // The text has no "Error: " prefix, which the send step adds.
    std::string Problem = {};
};

struct ParseCase {
    const char* Name;
    std::string Text;
    std::vector<Expected> Requests;
};

class ParseHttpFileTest : public testing::TestWithParam<ParseCase> {};

// The counts must match first, because the loop indexes the expected list by the position of each
// parsed request.
TEST_P(ParseHttpFileTest, FindsEachRequest) {
    const HttpFile file = ParseHttpFile(GetParam().Text);
    ASSERT_EQ(file.Requests.size(), GetParam().Requests.size());
    for (std::size_t i = 0; i < file.Requests.size(); ++i) {
        const HttpFileRequest& got = file.Requests[i];
        const Expected& want = GetParam().Requests[i];
        SCOPED_TRACE("request " + std::to_string(i));
        EXPECT_EQ(got.Title, want.Title);
        EXPECT_EQ(got.Name, want.Name);
        EXPECT_EQ(got.FirstLine, want.FirstLine);
        EXPECT_EQ(got.RequestLine, want.RequestLine);
        EXPECT_EQ(got.LastLine, want.LastLine);
        EXPECT_EQ(got.RequestText, want.RequestText);
        std::vector<std::string> bodyFiles;
        for (const BodyFileLine& line : got.BodyFiles) {
            bodyFiles.push_back(line.Path);
        }
        EXPECT_EQ(bodyFiles, want.BodyFiles);
        EXPECT_EQ(got.Problem, want.Problem);
    }
}

// A one-word title such as "   Third  " is trimmed and becomes the name, while "First one" gives
// no name. ### blocks with no request line, including one after the last request, are not
// requests. Among name comments, the last "@name" wins: "#@name=other" replaces "login", "@names"
// is ignored, and a bare "# @name" gives an empty name. Comments are skipped in headers, even when
// indented, but kept in the body. "HTTP/1.1" and "HTTP/2" are dropped and the method keeps its
// case, but a bare "HTTP/" stays in the URL. "<root/>" is not a body file. "{{{{a}}" closes and
// passes. A variable line with no "=" puts its problem on the request below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHttpFileTest,
    testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"OnlyCommentsAndVariables", "# notes\n@host = x\n// more\n", {}},
        ParseCase{"OneRequestWithoutSeparator",
                  "GET http://h/a\nAccept: */*\n",
                  {{"", "", 1, 1, 2, "GET http://h/a\r\nAccept: */*\r\n"}}},
        ParseCase{"SeparatorsAndTitlesAOneWordTitleNamesTheRequest",
                  "### First one\nGET http://h/1\n\n###\nGET http://h/2\n###   Third  \r\n"
                  "GET http://h/3",
                  {{"First one", "", 1, 2, 3, "GET http://h/1\r\n"},
                   {"", "", 4, 5, 5, "GET http://h/2\r\n"},
                   {"Third", "Third", 6, 7, 7, "GET http://h/3\r\n"}}},
        ParseCase{"EmptyBlocksAreNoRequests",
                  "###\n###\n\n### x\nGET http://h/\n###\n",
                  {{"x", "x", 4, 5, 5, "GET http://h/\r\n"}}},
        ParseCase{"CommentsAndNames",
                  "# a comment\n// @name first\nGET http://h/1\n### t\n# @name  login  \n"
                  "# @names not\n#@name=other\nPOST http://h/2\n###\n# @name\nGET http://h/3\n",
                  {{"", "first", 1, 3, 3, "GET http://h/1\r\n"},
                   {"t", "other", 4, 8, 8, "POST http://h/2\r\n"},
                   {"", "", 9, 11, 11, "GET http://h/3\r\n"}}},
        ParseCase{
            "CommentsInTheHeaderPartAreSkippedNotInTheBody",
            "POST http://h/\nAccept: a\n# skipped\n  // skipped\nX-B: b\n\n# kept\n// kept",
            {{"", "", 1, 1, 8, "POST http://h/\r\nAccept: a\r\nX-B: b\r\n\r\n# kept\r\n// kept"}}},
        ParseCase{"VersionWordDropped",
                  "GET http://h/a HTTP/1.1\n###\npost  http://h/b   HTTP/2\n###\nGET http://h/c "
                  "HTTP/\n",
                  {{"", "", 1, 1, 1, "GET http://h/a\r\n"},
                   {"", "", 2, 3, 3, "post http://h/b\r\n"},
                   {"", "", 4, 5, 5, "GET http://h/c HTTP/\r\n"}}},
        ParseCase{
            "UrlOnlyLineMeansGet",
            "http://h/a\n###\n  https://h/b HTTP/1.1\n",
            {{"", "", 1, 1, 1, "GET http://h/a\r\n"}, {"", "", 2, 3, 3, "GET https://h/b\r\n"}}},
        ParseCase{
            "BodyToTheSeparatorWithoutTrailingBlankLines",
            "POST http://h/\nContent-Type: text/plain\n\none\n\ntwo\n\n\n### next\nGET "
            "http://h/\n",
            {{"", "", 1, 1, 8, "POST http://h/\r\nContent-Type: text/plain\r\n\r\none\r\n\r\ntwo"},
             {"next", "next", 9, 10, 10, "GET http://h/\r\n"}}},
        ParseCase{"OnlyBlankLinesAfterTheHeadersIsNoBody",
                  "POST http://h/\nX: 1\n\n\n\n",
                  {{"", "", 1, 1, 5, "POST http://h/\r\nX: 1\r\n"}}},
        ParseCase{"BodyFile",
                  "POST http://h/\nContent-Type: application/json\n\n< ./data/item.json\n\n",
                  {{"",
                    "",
                    1,
                    1,
                    5,
                    "POST http://h/\r\nContent-Type: application/json\r\n\r\n< ./data/item.json",
                    {"./data/item.json"}}}},
        ParseCase{
            "BodyFilesAnywhereInTheBodyNotMarkup",
            "POST http://h/\n\n< a.json\nmore\n<@latin1 b.txt\n###\nPOST http://h/\n\n<root/>",
            {{"",
              "",
              1,
              1,
              5,
              "POST http://h/\r\n\r\n< a.json\r\nmore\r\n<@latin1 b.txt",
              {"a.json", "b.txt"}},
             {"", "", 6, 7, 9, "POST http://h/\r\n\r\n<root/>"}}},
        ParseCase{"UnterminatedPlaceholderNamesItsLine",
                  "GET http://h/\nX-A: {{token\n###\nGET {{base}}/x\n\n{{{{a}}\n### \nGET "
                  "http://{{host/\n",
                  {{"",
                    "",
                    1,
                    1,
                    2,
                    "GET http://h/\r\nX-A: {{token\r\n",
                    {},
                    "Line 2: a placeholder opened with {{ is not closed with }}"},
                   {"", "", 3, 4, 6, "GET {{base}}/x\r\n\r\n{{{{a}}"},
                   {"",
                    "",
                    7,
                    8,
                    8,
                    "GET http://{{host/\r\n",
                    {},
                    "Line 8: a placeholder opened with {{ is not closed with }}"}}},
        ParseCase{"VariableWithoutEqualsSign",
                  "@host\nGET http://h/\n",
                  {{"",
                    "",
                    1,
                    2,
                    2,
                    "GET http://h/\r\n",
                    {},
                    "Line 1: a file variable is written \"@name = value\""}}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.Name); });

TEST(ParseHttpFile, FileVariablesHoldForTheRequestsBelowThem) {
    const HttpFile file = ParseHttpFile("@host = http://h\n@port=80\nGET {{host}}/1\n"
                                        "###\n@ port = 8080 \nGET {{host}}:{{port}}/2\n"
                                        "###\nGET {{host}}/3\n@after = body\n");
    ASSERT_EQ(file.Requests.size(), 3u);
    EXPECT_EQ(*file.Requests[0].Variables,
              (std::vector<FileVariable>{{"host", "http://h", 1}, {"port", "80", 2}}));
    const std::vector<FileVariable> redefined{{"host", "http://h", 1}, {"port", "8080", 5}};
    EXPECT_EQ(*file.Requests[1].Variables, redefined);
    // "@after = body" comes after the request line, so it is read as a header and leaves request
    // 2's variables the same as request 1's.
    EXPECT_EQ(*file.Requests[2].Variables, redefined)
        << "a line after the request line is a header";
    // Variables is a pointer. The pointers are equal, so both requests hold the same list object.
    EXPECT_EQ(file.Requests[1].Variables, file.Requests[2].Variables) << "shared, not copied";
}

TEST(ParseHttpFile, TheVersionWordSaysWhichHttpTheRequestGoesOutIn) {
    const HttpFile file = ParseHttpFile("GET http://h/a HTTP/2\n###\nGET http://h/b\n  /c "
                                        "http/1.1\n###\nGET http://h/d\n###\nGET http://h/e "
                                        "HTTP/3\n");
    ASSERT_EQ(file.Requests.size(), 4u);
    EXPECT_EQ(file.Requests[0].Settings.Version, HttpVersion::Http2);
    EXPECT_EQ(file.Requests[1].Settings.Version, HttpVersion::Http1);
    EXPECT_EQ(file.Requests[1].RequestText, "GET http://h/b/c\r\n");
    EXPECT_EQ(file.Requests[2].Settings.Version, std::nullopt);
    EXPECT_EQ(file.Requests[3].Problem, "Line 8: \"HTTP/3\" is not supported; write HTTP/1.1 or "
                                        "HTTP/2, or leave the version out");
}

TEST(ParseHttpFile, EachLineOfTheRequestTextKeepsItsLineInTheFile) {
    const HttpFile file = ParseHttpFile("### a\n# c\nPOST http://h/\n// c\nX: 1\n\n\nbody\n\n"
                                        "more\n\n###\nPOST http://h/\n\n< f.json\n");
    ASSERT_EQ(file.Requests.size(), 2u);
    EXPECT_EQ(file.Requests[0].TextLines, (std::vector<int>{3, 5, 6, 8, 9, 10}))
        << "blank lines before the body are no part of it";
    EXPECT_EQ(file.Requests[1].TextLines, (std::vector<int>{13, 14, 15}));
}

// Only name.response.path placeholders are noted. {{plain}}, {{$uuid}} and "a b.response.x" (a
// name with a space) are not. Text keeps the spaces inside the braces, while the name and path are
// trimmed.
TEST(ParseHttpFile, ChainedPlaceholdersAreNotedWithTheirLineAndPlace) {
    const HttpFile file =
        ParseHttpFile("GET http://h/{{login.response.body.$.id}}\n"
                      "Authorization: Bearer {{ login.response.body.$['token'] }}\n"
                      "X-Plain: {{plain}} {{$uuid}} {{a b.response.x}}\n\n"
                      "{{other.response.headers.Location}}\n");
    ASSERT_EQ(file.Requests.size(), 1u);
    EXPECT_EQ(
        file.Requests[0].References,
        (std::vector<ChainReference>{
            {"login.response.body.$.id", "login", "body.$.id", 1, ChainPlace::Url},
            {" login.response.body.$['token'] ", "login", "body.$['token']", 2, ChainPlace::Header},
            {"other.response.headers.Location", "other", "headers.Location", 5,
             ChainPlace::Body}}));
}

TEST(RequestAtLine, FindsTheRequestUnderTheCaret) {
    const HttpFile file = ParseHttpFile("@v = 1\n\n### a\nGET http://h/a\n\n\n### b\n"
                                        "GET http://h/b\n###\n### c\nGET http://h/c\n");
    const std::vector<std::pair<int, std::optional<std::size_t>>> cases{
        {0, std::nullopt}, {1, std::nullopt}, {2, std::nullopt}, {3, 0u},
        {4, 0u},           {6, 0u},           {7, 1u},           {8, 1u},
        {9, std::nullopt}, {10, 2u},          {11, 2u},          {12, std::nullopt}};
    for (const auto& [line, index] : cases) {
        EXPECT_EQ(RequestAtLine(file, line), index) << "line " << line;
    }
}

// A title takes priority over a name. With neither, the label is "Request" and the 1-based
// position, so index 2 becomes "Request 3". FindRequest matches names and returns nullopt when no
// request has the name.
TEST(RequestLabel, TitleThenNameThenNumber) {
    const HttpFile file = ParseHttpFile("### Title\n# @name a\nGET http://h/\n###\n# @name b\n"
                                        "GET http://h/\n###\nGET http://h/\n");
    EXPECT_EQ(RequestLabel(file, 0), "Title");
    EXPECT_EQ(RequestLabel(file, 1), "b");
    EXPECT_EQ(RequestLabel(file, 2), "Request 3");
    EXPECT_EQ(FindRequest(file, "b"), 1u);
    EXPECT_EQ(FindRequest(file, "c"), std::nullopt);
}

// Only ".http" is accepted, in any case. ".rest" is rejected, and so is ".https", which only
// starts with ".http".
TEST(IsHttpFileName, ExtensionIgnoringCase) {
    EXPECT_TRUE(IsHttpFileName("api.http"));
    EXPECT_TRUE(IsHttpFileName("API.HTTP"));
    EXPECT_FALSE(IsHttpFileName("api.rest"));
    EXPECT_FALSE(IsHttpFileName("api.https"));
}

} // namespace
