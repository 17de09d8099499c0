// Sending requests of a .http file against loopback servers: chaining, file variables, bodies
// read from files, and the requests that fail with a message naming their line.
#include "httpfile/httpfilesession.h"

#include "request/cookiejar.h"
#include "support/forwardproxy.h"
#include "support/loopbackanswers.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string LoginAnswer =
    OkAnswer("{\"token\": \"abc\",\n \"items\": [{\"id\": 7}], \"trap\": \"{{$processEnv HOME}}\"}",
             "Location: /users/7\r\n");

class HttpFileSessionTest : public testing::Test {
protected:
    HttpFileOutcome Send(const std::string& text, std::size_t index) {
        File = ParseHttpFile(text);
        return SendHttpFileRequest(File, index, Session, Context);
    }

    TempFolder Temp;
    HttpFile File;
    HttpFileSession Session;
    HttpFileSendContext Context{Temp.Path(), nullptr, {}, Temp.Path(), nullptr, nullptr, {}};
};

TEST_F(HttpFileSessionTest, ALoginAnswersTokenGoesIntoTheNextRequestsHeader) {
    LoopbackServer server({LoginAnswer, OkAnswer("profile")});
    const std::string text = WithHost("### Log in\n"
                                      "# @name login\n"
                                      "POST http://{host}/login\n"
                                      "Content-Type: application/json\n"
                                      "\n"
                                      "{\"user\": \"a\"}\n"
                                      "\n"
                                      "### Profile\n"
                                      "GET http://{host}{{login.response.headers.location}}\n"
                                      "Authorization: Bearer {{login.response.body.$.token}}\n"
                                      "X-Item: {{login.response.body.$.items[0]['id']}}\n",
                                      server);

    const HttpFileOutcome profile = Send(text, 1);

    EXPECT_EQ(profile.Parts.ErrorText, "");
    EXPECT_EQ(profile.Label, "Profile");
    EXPECT_EQ(profile.StatusCode, 200);
    EXPECT_EQ(profile.Parts.ResultBody.View(), "profile");
    EXPECT_TRUE(server.Request(0).starts_with("POST /login HTTP/1.1\r\n")) << "login sent first";
    EXPECT_TRUE(server.Request(0).ends_with("\r\n\r\n{\"user\": \"a\"}"));
    const std::string second = server.Request(1);
    EXPECT_TRUE(second.starts_with("GET /users/7 HTTP/1.1\r\n")) << second;
    EXPECT_NE(second.find("\r\nAuthorization: Bearer abc\r\n"), std::string::npos) << second;
    EXPECT_NE(second.find("\r\nX-Item: 7\r\n"), std::string::npos) << second;
    ASSERT_NE(Session.Find("login"), nullptr);
    EXPECT_EQ(Session.Find("login")->StatusCode, 200);

    EXPECT_EQ(SendHttpFileRequest(File, 1, Session, Context).StatusCode, 200);
    EXPECT_EQ(server.StopAndCountConnections(), 3u) << "the kept answer is used again";
}

TEST_F(HttpFileSessionTest, ARequestMarkedNoCookieJarSendsAndKeepsNoCookie) {
    LoopbackServer server({OkAnswer("in", "Set-Cookie: a=1\r\n"),
                           OkAnswer("quiet", "Set-Cookie: a=2\r\n"), OkAnswer("me")});
    CookieJar jar;
    Context.Options.Cookies = &jar;
    const std::string text = WithHost("GET http://{host}/login\n"
                                      "###\n"
                                      "# @no-cookie-jar\n"
                                      "GET http://{host}/quiet\n"
                                      "###\n"
                                      "GET http://{host}/me\n",
                                      server);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(Send(text, index).Parts.ErrorText, "") << index;
    }
    EXPECT_EQ(server.Request(1).find("Cookie:"), std::string::npos);
    EXPECT_NE(server.Request(2).find("\r\nCookie: a=1\r\n"), std::string::npos)
        << "the marked request's answer set nothing";
}

TEST_F(HttpFileSessionTest, AFileVariableMayHoldAChainedValue) {
    LoopbackServer server({LoginAnswer, OkAnswer("me"), LoginAnswer});
    const std::string text = WithHost("@token = {{login.response.body.$.token}}\n"
                                      "@auth = Bearer {{token}}\n"
                                      "@unused = {{nobody.response.body}} {{undefined}}\n"
                                      "###\n"
                                      "# @name login\n"
                                      "POST http://{host}/login\n"
                                      "###\n"
                                      "GET http://{host}/me\n"
                                      "Authorization: {{auth}}\n",
                                      server);

    const HttpFileOutcome me = Send(text, 1);

    EXPECT_EQ(me.Parts.ErrorText, "") << "an unused variable cannot fail the request";
    EXPECT_TRUE(server.Request(0).starts_with("POST /login HTTP/1.1\r\n"));
    EXPECT_NE(server.Request(1).find("\r\nAuthorization: Bearer abc\r\n"), std::string::npos)
        << server.Request(1);
    Session.Clear();
    EXPECT_EQ(Send(text + "X-Unused: {{unused}}\n", 1).Parts.ErrorText,
              "Error: Line 3: no request is named \"nobody\" in this file");
}

TEST_F(HttpFileSessionTest, FileVariablesWinOverTheEnvironmentAndNeedNone) {
    LoopbackServer server({OkAnswer("ok")});
    const std::string text = WithHost("@base = http://{host}\n"
                                      "@who = {{name}}-file\n"
                                      "GET {{base}}/{{who}}/{{envOnly}}\n",
                                      server);
    const VariableSet dev{{"base", {"http://wrong.invalid", false}},
                          {"name", {"env", false}},
                          {"envOnly", {"e", false}}};
    Context.Environment = &dev;
    Context.EnvironmentName = "dev";
    EXPECT_EQ(Send(text, 0).Parts.ErrorText, "");
    EXPECT_TRUE(server.Request(0).starts_with("GET /env-file/e HTTP/1.1\r\n")) << server.Request(0);

    Context.Environment = nullptr;
    Context.EnvironmentName.clear();
    EXPECT_EQ(Send(WithHost("@base = http://{host}\nGET {{base}}/plain", server), 0).StatusCode,
              200);
    EXPECT_TRUE(server.Request(1).starts_with("GET /plain HTTP/1.1\r\n"));
    EXPECT_EQ(
        Send("GET http://{{nope}}/", 0).Parts.ErrorText,
        "Error: {{nope}} is not defined: choose an environment (or define @nope in the file)");
    EXPECT_EQ(Send("@a = {{nope}}\nGET http://{{a}}/", 0).Parts.ErrorText,
              "Error: Line 1: {{nope}} is not defined: choose an environment (or define @nope in "
              "the file)");
}

TEST_F(HttpFileSessionTest, EveryRequestGoesThroughTheEnvironmentsProxy) {
    LoopbackServer server({LoginAnswer, OkAnswer("profile")});
    ForwardProxy proxy;
    Context.Options.Connection.Proxy = proxy.Url();
    const std::string text =
        WithHost("# @name login\nPOST http://{host}/login\n\n###\n"
                 "GET http://{host}/me\nX-Token: {{login.response.body.$.token}}",
                 server);
    ASSERT_EQ(Send(text, 1).Parts.ErrorText, "");
    EXPECT_TRUE(proxy.ReceivedHead(0).starts_with(WithHost("POST http://{host}/login ", server)));
    EXPECT_TRUE(proxy.ReceivedHead(1).starts_with(WithHost("GET http://{host}/me ", server)));
}

TEST_F(HttpFileSessionTest, ABodyFileIsSentRelativeToTheFilesFolderByteForByte) {
    LoopbackServer server({OkAnswer("ok")});
    // A NUL, a byte that is no UTF-8, braces and line feeds all go out as they are.
    const std::string bytes("{\"id\": 1}\n\0\xFF{{x}}\n\n", 19);
    Temp.Write("data/item.json", bytes);
    const HttpFileOutcome sent =
        Send(WithHost("POST http://{host}/\nContent-Type: application/json\n\n< data/item.json\n",
                      server),
             0);
    EXPECT_EQ(sent.Parts.ErrorText, "");
    EXPECT_TRUE(server.Request(0).ends_with("\r\n\r\n" + bytes)) << server.Request(0);
    EXPECT_NE(server.Request(0).find("Content-Length: 19\r\n"), std::string::npos);
}

struct BadCase {
    const char* Name;
    std::string Text;
    std::size_t Index;
    std::string Error;
};

class HttpFileBadInputTest : public HttpFileSessionTest,
                             public testing::WithParamInterface<BadCase> {};

TEST_P(HttpFileBadInputTest, FailsTheRequestNamingTheLine) {
    LoopbackServer server({LoginAnswer});
    const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
    std::string text = WithHost(GetParam().Text, server);
    std::string error = GetParam().Error;
    for (std::string* replaced : {&text, &error}) {
        for (std::size_t at; (at = replaced->find("{closed}")) != std::string::npos;) {
            replaced->replace(at, 8, closed);
        }
    }
    const HttpFileOutcome outcome = Send(text, GetParam().Index);
    EXPECT_EQ(outcome.Parts.ErrorText, error);
    EXPECT_EQ(outcome.StatusCode, 0);
    EXPECT_EQ(outcome.Parts.ResultHead, "");
}

const std::string Login = "# @name login\nPOST http://{host}/login\n###\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFileBadInputTest,
    testing::Values(
        BadCase{"UnterminatedPlaceholder", "GET http://h/\nX-A: {{token\n", 0,
                "Error: Line 2: a placeholder opened with {{ is not closed with }}"},
        BadCase{"UnknownRequestName", "###\nGET http://h/{{nobody.response.body.$.x}}\n", 0,
                "Error: Line 2: no request is named \"nobody\" in this file"},
        BadCase{"JsonPathFindsNothing", Login + "GET http://{host}/{{login.response.body.$.nope}}",
                1, "Error: Line 4: JSONPath \"$.nope\" finds nothing in the answer of \"login\""},
        BadCase{"JsonPathNotUnderstood",
                Login + "GET http://{host}/\n\n{{login.response.body.$.items[first]}}", 1,
                "Error: Line 6: JSONPath \"$.items[first]\" is not understood (use $, .name, "
                "['name'] and [index])"},
        BadCase{"MissingHeader", Login + "GET http://{host}/{{login.response.headers.X-None}}", 1,
                "Error: Line 4: the answer of \"login\" has no header \"X-None\""},
        BadCase{"NeitherBodyNorHeaders", Login + "GET http://{host}/{{login.response.status}}", 1,
                "Error: Line 4: {{login.response.status}} must go on with response.body, "
                "response.body.$... or response.headers.NAME"},
        BadCase{"LineBreakInTheUrl", Login + "GET http://h/{{login.response.body}}", 1,
                "Error: Line 4: the value of {{login.response.body}} holds a line break and "
                "cannot go into the URL"},
        BadCase{"BadHeaderNameNamesTheFilesLine",
                "### one\nGET http://h/\n# a comment\nX-Ok: 1\n// another\nBad Name: 2\n", 0,
                "Error: Header name on line 6 must not contain blanks or control characters: "
                "\"Bad Name\""},
        BadCase{"AnAnswerCannotUseOurVariables",
                Login + "GET http://{host}/\nX-Home: {{login.response.body.$.trap}}", 1,
                "Error: Line 5: the value of {{login.response.body.$.trap}} holds a placeholder of "
                "its own and is not sent"},
        BadCase{"MissingBodyFile", "POST http://h/\n\n< missing.json\n", 0,
                "Error: Line 3: cannot read the body file \"missing.json\""},
        BadCase{"BodyFileIsAFolder", "POST http://h/\n\n< .\n", 0,
                "Error: Line 3: cannot read the body file \".\""},
        BadCase{"DependencyFails",
                "# @name login\nPOST http://{closed}/\n###\nGET http://h/{{login.response.body}}",
                1, "Error: Line 4: request \"login\" failed: Connect to {closed} failed."},
        BadCase{"RequestsDependOnEachOther",
                "# @name a\nGET http://h/{{b.response.body}}\n###\n# @name b\nGET "
                "http://h/{{a.response.body}}",
                0,
                "Error: Line 2: request \"b\" failed: Line 5: requests depend on each other: "
                "\"a\" -> \"b\" -> \"a\""},
        BadCase{"RequestDependsOnItself", "# @name a\nGET http://h/{{a.response.body}}", 0,
                "Error: Line 2: requests depend on each other: \"a\" -> \"a\""}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.Name); });

TEST(OutcomeStatusCode, ReadsTheResultHead) {
    RequestOutcomeParts outcome;
    EXPECT_EQ(OutcomeStatusCode(outcome), 0);
    outcome.ResultHead = "HTTP 404\r\n\r\n";
    EXPECT_EQ(OutcomeStatusCode(outcome), 404);
}

} // namespace
