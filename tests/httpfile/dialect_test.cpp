// Request files written for other tools, sent against a loopback recorder: each construct is
// honoured byte for byte, or the request stops before anything is sent, naming the line.
#include "httpfile/httpfilesession.h"

#include "support/loopbackanswers.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// One file sent once, and the exact bytes the recorder must then hold. Files, Given and NotRun
// default to empty or zero, so most cases give only the first three fields.
struct DialectCase {
    const char* Name;
    // "{host}" stands for the recorder's 127.0.0.1:PORT.
    std::string FileText;
    // The bytes the recorder receives.
    std::string Wire;
    // Files next to the request file, by name.
    std::map<std::string, std::string> Files = {};
    // What the run gives: --var values, answers to "# @prompt".
    VariableSet Given = {};
    // How many notes say which scripts were not run.
    std::size_t NotRun = 0;
};

// Builds the start of an expected wire text that the caller finishes with its own headers and the
// closing blank line. For example, Head("GET /a", "Accept: x\r\n") gives "GET /a HTTP/1.1\r\nHost:
// {host}\r\nAccept: x\r\n". The {host} here is swapped for the real address by WithHost, just as
// it is in FileText.
std::string Head(std::string_view requestLine, std::string_view headers = "") {
    return std::string(requestLine) + " HTTP/1.1\r\nHost: {host}\r\n" + std::string(headers);
}

class DialectOnTheWireTest : public testing::TestWithParam<DialectCase> {};

// The error text must be empty, and the first request the recorder saw must match Wire byte for
// byte. The number of notes must also equal NotRun, so a script that is skipped is reported rather
// than silently dropped.
TEST_P(DialectOnTheWireTest, ServerReceivesWhatTheFileMeans) {
    const DialectCase& test = GetParam();
    TempFolder folder;
    for (const auto& [name, bytes] : test.Files) {
        folder.Write(name, bytes);
    }
    // The recorder has one empty OK answer, which is enough because each case sends a single
    // request.
    LoopbackServer server({OkAnswer("")});
    const HttpFile file = ParseHttpFile(WithHost(test.FileText, server));
    ASSERT_EQ(file.Requests.size(), 1u);
    HttpFileSession session;
    // The fifth field carries the run's given values (--var and @prompt answers), so a prompt can
    // be answered and a file variable can be overridden.
    const HttpFileSendContext context{folder.Path(), nullptr, {}, folder.Path(),
                                      &test.Given,   nullptr, {}};

    const HttpFileOutcome outcome = SendHttpFileRequest(file, 0, session, context);

    EXPECT_EQ(outcome.Parts.ErrorText, "");
    EXPECT_EQ(server.Request(0), WithHost(test.Wire, server));
    EXPECT_EQ(outcome.Notes.size(), test.NotRun);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialectOnTheWireTest,
    testing::Values(
        DialectCase{"ResponseHandlerAndChecksAreNotSent",
                    "GET http://{host}/a\n\n> {%\n  client.test('ok', () => {});\n%}\n"
                    "?? status == 200\n<> ./previous.200.json\n",
                    Head("GET /a", "Connection: close\r\n\r\n"),
                    {},
                    {},
                    1},
        DialectCase{"HandlerFileRightAfterTheHeaders",
                    "GET http://{host}/a\nAccept: x\n> ./check.js\n",
                    Head("GET /a", "Accept: x\r\nConnection: close\r\n\r\n"),
                    {},
                    {},
                    1},
        DialectCase{
            "PreRequestScriptAboveTheRequestLine",
            "< {%\n  request.variables.set('a', 1);\n%}\n< ./setup.js\nGET http://{host}/a\n",
            Head("GET /a", "Connection: close\r\n\r\n"),
            {},
            {},
            2},
        DialectCase{
            "UrlContinuedOnIndentedLines",
            "GET http://{host}/comments\n    ?page=2\n    &limit=10\nAccept: a\n",
            Head("GET /comments?page=2&limit=10", "Accept: a\r\nConnection: close\r\n\r\n")},
        DialectCase{"UrlPathOnAnIndentedLine", "GET http://{host}\n    /api/html HTTP/1.1\n",
                    Head("GET /api/html", "Connection: close\r\n\r\n")},
        DialectCase{"RawFileInAMultipartPart",
                    "POST http://{host}/up\nContent-Type: multipart/form-data; boundary=B\n\n--B\n"
                    "Content-Disposition: form-data; name=\"f\"; filename=\"a.png\"\n\n"
                    "< ./a.png\n--B--\n",
                    Head("POST /up", "Content-Type: multipart/form-data; boundary=B\r\n"
                                     "Content-Length: 80\r\nConnection: close\r\n\r\n") +
                        "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.png\"\r\n"
                        "\r\n\x89PNG\r\n\r\n--B--",
                    {{"a.png", "\x89PNG\r\n"}}},
        DialectCase{
            "FileWithVariablesInLatin1",
            "@who = w\xC3\xB6rld\nPOST http://{host}/\nContent-Length: 1\n\n<@latin1 ./t.txt\n",
            Head("POST /", "Content-Length: 12\r\nConnection: close\r\n\r\n") +
                "caf\xC3\xA9 w\xC3\xB6rld",
            {{"t.txt", "caf\xE9 {{who}}"}}},
        DialectCase{"ByteOrderMarkIsNoPartOfTheMethod", "\xEF\xBB\xBFGET http://{host}/\n",
                    Head("GET /", "Connection: close\r\n\r\n")},
        DialectCase{"FormBodyOverSeveralLinesIsOneLine",
                    "POST http://{host}/login\nContent-Type: application/x-www-form-urlencoded\n\n"
                    "user=foo\n  &password=bar\n",
                    Head("POST /login", "Content-Type: application/x-www-form-urlencoded\r\n"
                                        "Content-Length: 21\r\nConnection: close\r\n\r\n") +
                        "user=foo&password=bar"},
        DialectCase{
            "BasicCredentialsWithAColonAreEncoded",
            "GET http://{host}/\nAuthorization: Basic user:passwd\n",
            Head("GET /", "Authorization: Basic dXNlcjpwYXNzd2Q=\r\nConnection: close\r\n\r\n")},
        DialectCase{
            "BasicCredentialsWithABlankAreEncoded",
            "GET http://{host}/\nAuthorization: Basic {{user}} passwd\n",
            Head("GET /", "Authorization: Basic dXNlcjpwYXNzd2Q=\r\nConnection: close\r\n\r\n"),
            {},
            {{"user", {"user", false}}}},
        DialectCase{
            "BasicCredentialsInBase64AreLeftAlone",
            "GET http://{host}/\nAuthorization: Basic dXNlcjpwYXNzd2Q=\n",
            Head("GET /", "Authorization: Basic dXNlcjpwYXNzd2Q=\r\nConnection: close\r\n\r\n")},
        DialectCase{"OriginFormTakesTheHostHeader", "GET /api HTTP/1.1\nHost: {host}\nX: 1\n",
                    Head("GET /api", "X: 1\r\nConnection: close\r\n\r\n")},
        DialectCase{"UrlWithoutSchemeIsHttp", "GET {host}/api\n",
                    Head("GET /api", "Connection: close\r\n\r\n")},
        DialectCase{"GraphQlMethodWrapsQueryAndVariables",
                    "GRAPHQL http://{host}/graphql\n\nquery Me($a: Int) {\n  me(a: $a) { id }\n}\n"
                    "\n{\"a\": 1}\n",
                    Head("POST /graphql", "Content-Type: application/json\r\n"
                                          "Content-Length: 78\r\nConnection: close\r\n\r\n") +
                        "{\"query\":\"query Me($a: Int) {\\r\\n  me(a: $a) { id }\\r\\n}\","
                        "\"variables\":{\"a\":1}}"},
        DialectCase{"GraphQlHeaderWrapsTheQuery",
                    "POST http://{host}/graphql\nX-REQUEST-TYPE: GraphQL\n\n{ me { id } }\n",
                    Head("POST /graphql", "Content-Type: application/json\r\n"
                                          "Content-Length: 40\r\nConnection: close\r\n\r\n") +
                        "{\"query\":\"{ me { id } }\",\"variables\":{}}"},
        DialectCase{"DynamicVariableOfTheOtherDialect",
                    "GET http://{host}/{{$randomInt 3 4}}/{{$random.integer(5, 6)}}\n",
                    Head("GET /3/5", "Connection: close\r\n\r\n")},
        DialectCase{"PromptAnsweredByTheRun",
                    "# @prompt id Which item?\nGET http://{host}/{{id}}\n",
                    Head("GET /7", "Connection: close\r\n\r\n"),
                    {},
                    {{"id", {"7", false}}}},
        DialectCase{"GivenValueWinsOverTheFilesVariable",
                    "@id = 1\n@path = items/{{id}}\nGET http://{host}/{{path}}\n",
                    Head("GET /items/2", "Connection: close\r\n\r\n"),
                    {},
                    {{"id", {"2", false}}}},
        DialectCase{"VariableDefinedBelowItsUser",
                    "@url = http://{{hostPort}}/x\n@hostPort = {host}\nGET {{url}}\n",
                    Head("GET /x", "Connection: close\r\n\r\n")}),
    [](const testing::TestParamInfo<DialectCase>& info) { return std::string(info.param.Name); });

// A file that must be refused before any connection is made, together with the exact error the
// send gives.
struct StopCase {
    const char* Name;
    std::string FileText;
    // The error text; nothing reaches the recorder.
    std::string Error;
};

class DialectStopsTest : public testing::TestWithParam<StopCase> {};

// The given-values slot is null here, so a "# @prompt" has no answer. The test passes only if the
// error matches and the recorder counts zero connections, which shows the check ran before
// sending.
TEST_P(DialectStopsTest, NothingIsSentAndTheLineIsNamed) {
    TempFolder folder;
    LoopbackServer server({OkAnswer("")});
    const HttpFile file = ParseHttpFile(WithHost(GetParam().FileText, server));
    ASSERT_EQ(file.Requests.size(), 1u);
    HttpFileSession session;
    const HttpFileSendContext context{folder.Path(), nullptr, {}, folder.Path(),
                                      nullptr,       nullptr, {}};

    const HttpFileOutcome outcome = SendHttpFileRequest(file, 0, session, context);

    EXPECT_EQ(outcome.Parts.ErrorText, GetParam().Error);
    EXPECT_EQ(server.StopAndCountConnections(), 0u);
}

// 40 variables, each its predecessor twice: a trillion bytes if nothing stopped it.
std::string DoublingVariables() {
    std::string text = "@v0 = ab\n";
    for (int level = 1; level <= 40; ++level) {
        const std::string previous = "{{v" + std::to_string(level - 1) + "}}";
        text += "@v" + std::to_string(level) + " = " + previous + previous + "\n";
    }
    // The last variable is used in the body, so expanding the POST needs the whole chain.
    return text + "POST http://{host}/\n\n{{v40}}\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialectStopsTest,
    testing::Values(
        StopCase{"UnknownDynamicVariable", "GET http://{host}/{{$nope 1}}\n",
                 "Error: {{$nope 1}} is not a known dynamic variable"},
        StopCase{"MissingBodyFile", "POST http://{host}/\n\n--B\n< ./missing.bin\n--B--\n",
                 "Error: Line 4: cannot read the body file \"./missing.bin\""},
        StopCase{"DigestWithoutPassword", "GET http://{host}/\nAuthorization: Digest ann\n",
                 "Error: Line 2: Digest sign-in is written \"Authorization: Digest USER "
                 "PASSWORD\""},
        StopCase{"AwsWithAnUnknownOption",
                 "GET http://{host}/\nAuthorization: AWS AKID secret colour:red\n",
                 "Error: Line 2: \"colour:red\" is not an AWS sign-in option; AWS sign-in is "
                 "written \"Authorization: AWS KEY_ID SECRET_KEY [token:TOKEN] [region:REGION] "
                 "[service:SERVICE]\""},
        StopCase{"DirectiveOfAnotherTool", "# @proxy http://127.0.0.1:9\nGET http://{host}/\n",
                 "Error: Line 1: \"@proxy\" is not supported here; remove the line to send the "
                 "request without it"},
        StopCase{"BadTimeout", "# @timeout soon\nGET http://{host}/\n",
                 "Error: Line 1: \"@timeout\" takes a time: a number of seconds, or a number and "
                 "ms, s or m"},
        StopCase{"HeaderWithoutColon", "GET http://{host}/\nAccept: a\nnot a header\n",
                 "Error: Line 3: a header is written \"Name: value\""},
        StopCase{"AnswerSavedToAFile", "GET http://{host}/\n\n>> ./out.json\n",
                 "Error: Line 3: saving the answer to a file (\">> path\") is not supported; use "
                 "Save Answer As"},
        StopCase{"ScriptNeverClosed", "GET http://{host}/\n\n> {%\n client.log(1);\n",
                 "Error: Line 3: a script opened with {% is not closed with %}"},
        StopCase{"TextAfterTheHandler", "POST http://{host}/\n\n> ./a.js\nmore body\n",
                 "Error: Line 4: only response handlers and checks may follow a response "
                 "handler; this line would not be sent"},
        StopCase{"PromptWithoutAValue", "# @prompt token\nGET http://{host}/\n",
                 "Error: Line 1: no value was given for {{token}}, which the request asks for "
                 "(@prompt)"},
        StopCase{"OriginFormWithoutHost", "GET /api\nAccept: a\n",
                 "Error: The request line gives a path only (/api); write the whole URL or add a "
                 "Host header"},
        StopCase{"VariablesInACycle",
                 "@a = x{{b}}\n@b = {{c}}\n@c = {{a}}\nGET http://{host}/{{a}}\n",
                 "Error: Line 1: file variables use each other in a cycle: @a -> @b -> @c -> @a"},
        StopCase{"VariablesThatDoubleEachOther", DoublingVariables(),
                 "Error: Line 20: the value of @v19 grows past 1 MB as its placeholders are "
                 "filled in"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.Name); });

// The 302 must come back as the result. Exactly one connection shows that the second answer,
// "followed", was never asked for.
TEST(DialectSettings, NoRedirectMakesTheRedirectTheResult) {
    LoopbackServer server({RedirectAnswer(302, "/elsewhere"), OkAnswer("followed")});
    TempFolder folder;
    const HttpFile file = ParseHttpFile(WithHost("# @no-redirect\nGET http://{host}/a\n", server));
    HttpFileSession session;
    const HttpFileSendContext context{folder.Path(), nullptr, {}, folder.Path(),
                                      nullptr,       nullptr, {}};

    const HttpFileOutcome outcome = SendHttpFileRequest(file, 0, session, context);

    EXPECT_EQ(outcome.StatusCode, 302);
    EXPECT_EQ(server.StopAndCountConnections(), 1u);
}

// The silent server never answers, so only the 200 ms read limit can end the wait.
TEST(DialectSettings, TimeoutLimitsTheWaitForTheAnswer) {
    const std::unique_ptr<LoopbackServer> silent = LoopbackServer::Silent();
    TempFolder folder;
    const HttpFile file =
        ParseHttpFile("# @timeout 200 ms\n# @connection-timeout 5\nGET " + silent->Url("/") + "\n");
    ASSERT_EQ(file.Requests.size(), 1u);
    EXPECT_EQ(file.Requests[0].Settings.ConnectTimeout, std::chrono::milliseconds(5000));
    HttpFileSession session;
    const HttpFileSendContext context{folder.Path(), nullptr, {}, folder.Path(),
                                      nullptr,       nullptr, {}};

    const HttpFileOutcome outcome = SendHttpFileRequest(file, 0, session, context);

    // 200 ms is shown as 0.2 s.
    EXPECT_EQ(outcome.Parts.ErrorText, "Error: Read timed out after 0.2 s");
}

// Index 1 is sent, but its URL refers to login's answer. Request(1) is the recorder's second
// request, so login goes out first and its id of 5 is put into the path. "login" works as a name
// only because a one-word ### title doubles as the name.
TEST(DialectSettings, AOneWordTitleNamesTheRequestForChaining) {
    LoopbackServer server({OkAnswer("{\"id\": 5}")});
    TempFolder folder;
    const HttpFile file = ParseHttpFile(
        WithHost("### login\nPOST http://{host}/login\n\n### next\nGET http://{host}/items/"
                 "{{login.response.body.$.id}}\n",
                 server));
    HttpFileSession session;
    const HttpFileSendContext context{folder.Path(), nullptr, {}, folder.Path(),
                                      nullptr,       nullptr, {}};

    const HttpFileOutcome outcome = SendHttpFileRequest(file, 1, session, context);

    EXPECT_EQ(outcome.Parts.ErrorText, "");
    EXPECT_TRUE(server.Request(1).starts_with("GET /items/5 HTTP/1.1\r\n")) << server.Request(1);
}

// The answer's id is 8. The first check (status 200) passes, while the second (id == 7) fails.
TEST(DialectChecks, ChecksRunOnTheAnswerInTheOrderWritten) {
    LoopbackServer server({OkAnswer("{\"id\": 8}", "Content-Type: application/json\r\n")});
    TempFolder folder;
    const HttpFile file = ParseHttpFile(
        WithHost("GET http://{host}/a\n\n?? status == 200\n?? body $.id == 7\n", server));
    HttpFileSession session;
    const HttpFileSendContext context{folder.Path(), nullptr, {}, folder.Path(),
                                      nullptr,       nullptr, {}};

    const HttpFileOutcome outcome = SendHttpFileRequest(file, 0, session, context);

    ASSERT_EQ(outcome.Tests.size(), 2u);
    EXPECT_TRUE(outcome.Tests[0].Passed);
    EXPECT_EQ(outcome.Tests[0].Line, 3);
    EXPECT_FALSE(outcome.Tests[1].Passed);
    EXPECT_NE(outcome.Tests[1].Message.find('8'), std::string::npos) << outcome.Tests[1].Message;
}

} // namespace
