// Following redirects: counting, methods and bodies, cookies, and what another server gets;
// and not following them when the options say so.

#include "request/connectionpool.h"
#include "support/keepaliveserver.h"
#include "support/loopbackanswers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string Port(const LoopbackServer& server) {
    return std::to_string(server.port());
}

TEST(RedirectTest, SixteenAreFollowedAndOnlyTheLastAnswerCounts) {
    std::vector<ScriptedAnswer> answers;
    for (int i = 1; i <= 16; ++i) {
        answers.emplace_back(RedirectAnswer(302, "/r" + std::to_string(i), "X-Step: 1\r\n"));
    }
    answers.emplace_back(OkAnswer("done", "X-Final: 1\r\n"));
    LoopbackServer server(answers);

    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/r0", server));

    EXPECT_EQ(outcome.ResultText,
              ResultText("HTTP 200\r\n\r\nX-Final: 1\r\nContent-Length: 4\r\n", "done"));
    EXPECT_EQ(outcome.StatusText, WithHost("HTTP 200  |  GET http://{host}/r0", server));
    for (int i = 0; i <= 16; ++i) {
        EXPECT_TRUE(server.Request(i).starts_with("GET /r" + std::to_string(i) + " HTTP/1.1\r\n"))
            << server.Request(i);
    }
}

TEST(RedirectTest, SeventeenthFails) {
    LoopbackServer server({RedirectAnswer(301, "/again")});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(outcome.ErrorText, "Error: Maximum allowed redirects reached : 17");
    EXPECT_EQ(outcome.ResultText, "");
    EXPECT_EQ(outcome.StatusText, "");
    EXPECT_EQ(server.StopAndCountConnections(), 17u);
}

TEST(RedirectTest, RelativeLocationsAreResolvedAgainstTheLastUrl) {
    LoopbackServer server({ScriptedAnswer("")});
    LoopbackServer redirects({RedirectAnswer(302, "  d?x=1"), RedirectAnswer(302, "../e"),
                              RedirectAnswer(302, WithHost("//{host}/f#frag", server))});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/a/b/c", redirects));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_TRUE(redirects.Request(1).starts_with("GET /a/b/d?x=1 HTTP/1.1\r\n"));
    EXPECT_TRUE(redirects.Request(2).starts_with("GET /a/e HTTP/1.1\r\n"));
    EXPECT_TRUE(server.Request(0).starts_with("GET /f HTTP/1.1\r\n"));
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 0\r\n\r\n", ""));
}

TEST(RedirectTest, SeeOtherContinuesAsGetWithoutBody) {
    LoopbackServer server({RedirectAnswer(303, "/next"), OkAnswer("")});
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("POST http://{host}/\nX: 1\nContent-Length: 4\n\ndata", server));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(server.Request(0),
              WithHost("POST / HTTP/1.1\r\nHost: {host}\r\nX: 1\r\nContent-Length: 4\r\n"
                       "Connection: close\r\n\r\ndata",
                       server));
    EXPECT_EQ(server.Request(1),
              WithHost("GET /next HTTP/1.1\r\nHost: {host}\r\nX: 1\r\nConnection: close\r\n\r\n",
                       server));
}

class MethodKeepingRedirectTest : public testing::TestWithParam<int> {};

TEST_P(MethodKeepingRedirectTest, SendsMethodAndBodyAgain) {
    LoopbackServer server({RedirectAnswer(GetParam(), "/next"), OkAnswer("")});
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("POST http://{host}/\nX: 1\n\ndata", server));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(server.Request(0),
              WithHost("POST / HTTP/1.1\r\nHost: {host}\r\nX: 1\r\nContent-Length: 4\r\n"
                       "Connection: close\r\n\r\ndata",
                       server));
    // Connection keeps the place the first request gave it; the length follows it.
    EXPECT_EQ(server.Request(1),
              WithHost("POST /next HTTP/1.1\r\nHost: {host}\r\nX: 1\r\nConnection: close\r\n"
                       "Content-Length: 4\r\n\r\ndata",
                       server));
}

INSTANTIATE_TEST_SUITE_P(Statuses, MethodKeepingRedirectTest, testing::Values(301, 302, 307, 308));

TEST(RedirectTest, CookiesGoOnlyToTheNextRequestToTheSameHost) {
    LoopbackServer server({RedirectAnswer(302, "/1",
                                          "Set-Cookie: a=1; Path=/; HttpOnly\r\n"
                                          "set-cookie:  b=2 \r\n"),
                           RedirectAnswer(302, "/2"), OkAnswer("")});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/\nX: 1", server));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(
        server.Request(0),
        WithHost("GET / HTTP/1.1\r\nHost: {host}\r\nX: 1\r\nConnection: close\r\n\r\n", server));
    EXPECT_EQ(server.Request(1),
              WithHost("GET /1 HTTP/1.1\r\nHost: {host}\r\nX: 1\r\nConnection: close\r\n"
                       "Cookie: a=1; b=2\r\n\r\n",
                       server));
    EXPECT_EQ(
        server.Request(2),
        WithHost("GET /2 HTTP/1.1\r\nHost: {host}\r\nX: 1\r\nConnection: close\r\n\r\n", server));
}

TEST(RedirectTest, NoCookieGoesToAnotherHost) {
    LoopbackServer target({OkAnswer("")});
    LoopbackServer server(
        {RedirectAnswer(302, "http://localhost:" + Port(target) + "/", "Set-Cookie: a=1\r\n")});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(target.Request(0), "GET / HTTP/1.1\r\nHost: localhost:" + Port(target) +
                                     "\r\nConnection: close\r\n\r\n");
}

const char* const CredentialRequestText = "GET {url}\nAuthorization: Bearer t\nX-Keep: 1\n"
                                          "Proxy-Authorization: Basic p\nCookie: c=1";

std::string CredentialText(const std::string& url) {
    std::string text = CredentialRequestText;
    return text.replace(text.find("{url}"), 5, url);
}

TEST(RedirectTest, CredentialsOfTheTextStayWithTheirServer) {
    LoopbackServer target({OkAnswer("")});
    LoopbackServer server(
        {RedirectAnswer(307, "/same"), RedirectAnswer(307, target.Url("/other"))});
    const RequestOutcome outcome = ExecuteRequest(CredentialText(server.Url("/")));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(server.Request(1),
              WithHost("GET /same HTTP/1.1\r\nHost: {host}\r\nAuthorization: Bearer t\r\n"
                       "X-Keep: 1\r\nProxy-Authorization: Basic p\r\nCookie: c=1\r\n"
                       "Connection: close\r\n\r\n",
                       server));
    EXPECT_EQ(target.Request(0),
              WithHost("GET /other HTTP/1.1\r\nHost: {host}\r\nX-Keep: 1\r\nConnection: close\r\n"
                       "\r\n",
                       target));
}

TEST(RedirectTest, UrlCredentialsFollowOnlyARelativeLocation) {
    LoopbackServer target({OkAnswer("")});
    LoopbackServer server({RedirectAnswer(302, "/same"), RedirectAnswer(302, target.Url("/"))});
    const std::string url = "http://u:p@127.0.0.1:" + Port(server) + "/";
    const RequestOutcome outcome = ExecuteRequest("GET " + url);
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_TRUE(
        server.Request(1).starts_with("GET /same HTTP/1.1\r\nAuthorization: Basic dTpw\r\n"));
    EXPECT_EQ(target.Request(0),
              WithHost("GET / HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n", target));
    EXPECT_EQ(outcome.StatusText, "HTTP 200  |  GET http://u:***@127.0.0.1:" + Port(server) + "/");
}

TEST(RedirectTest, RedirectWithoutLocationIsTheAnswer) {
    LoopbackServer server({"HTTP/1.1 302 Found\r\nContent-Length: 2\r\n\r\nhi"});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 302\r\n\r\nContent-Length: 2\r\n", "hi"));
}

TEST(RedirectTest, LocationIsCheckedLikeTheRequestUrl) {
    LoopbackServer server({RedirectAnswer(302, "ftp://host.example/")});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(outcome.ErrorText, "Error: Invalid protocol : \"ftp\"");
}

TEST(RedirectTest, CookieWithLineBreakOrNulIsNotCarriedOn) {
    using namespace std::string_literals;
    LoopbackServer server({RedirectAnswer(302, "/1",
                                          "Set-Cookie: a=1\rX-Admin: yes\r\n"
                                          "Set-Cookie: n=\0x\r\n"
                                          "Set-Cookie: b=2; Path=/\r\n"s),
                           OkAnswer("")});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(server.Request(1), WithHost("GET /1 HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n"
                                          "Cookie: b=2\r\n\r\n",
                                          server));
}

TEST(RedirectTest, ControlBytesOfALocationAreShownEscaped) {
    LoopbackServer server({RedirectAnswer(302, "http://host.example/\x1B[2J")});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(outcome.ErrorText, "Error: URL must not contain blanks or control characters: "
                                 "\"http://host.example/\\x1B[2J\"");
}

TEST(RedirectTest, NotFollowedWhenTurnedOffTheRedirectIsTheAnswer) {
    LoopbackServer target({OkAnswer("target")});
    const std::string location = target.Url("/there");
    LoopbackServer server({"HTTP/1.1 301 Moved Permanently\r\nLocation: " + location +
                           "\r\nContent-Length: 5\r\n\r\nmoved"});
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("GET http://{host}/here", server), {.FollowRedirects = false});
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(
        outcome.ResultText,
        ResultText("HTTP 301\r\n\r\nLocation: " + location + "\r\nContent-Length: 5\r\n", "moved"));
    EXPECT_EQ(outcome.StatusText, WithHost("HTTP 301  |  GET http://{host}/here", server));
    ASSERT_EQ(outcome.Hops.size(), 1u);
    EXPECT_EQ(outcome.Hops[0].StatusLine, "HTTP/1.1 301 Moved Permanently");
    EXPECT_EQ(server.StopAndCountConnections(), 1u);
    EXPECT_EQ(target.StopAndCountConnections(), 0u) << "the target is never asked";
}

// The redirect's body is read to its end like any answer's, so that its connection can carry
// the run's next request.
TEST(RedirectTest, NotFollowedTheRedirectsConnectionServesTheNextRequest) {
    KeepAliveServer server({"HTTP/1.1 307 Temporary Redirect\r\nLocation: /elsewhere\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n4\r\nmove\r\n0\r\n\r\n",
                            OkAnswer("next")});
    ConnectionPool pool;
    const RequestOutcome first = ExecuteRequest("POST " + server.Url("/form") + "\n\ndata",
                                                {.FollowRedirects = false, .Pool = &pool});
    const RequestOutcome second =
        ExecuteRequest("GET " + server.Url("/next"), {.FollowRedirects = false, .Pool = &pool});

    EXPECT_EQ(first.ErrorText, "");
    EXPECT_EQ(first.ResultText, ResultText("HTTP 307\r\n\r\nLocation: /elsewhere\r\n"
                                           "Transfer-Encoding: chunked\r\n",
                                           "move"));
    EXPECT_EQ(second.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 4\r\n", "next"));
    EXPECT_TRUE(second.Hops.at(0).ReusedConnection);
    EXPECT_EQ(server.Connections(), 1u);
    const std::vector<ServedRequest> served = server.Requests();
    ASSERT_EQ(served.size(), 2u);
    EXPECT_TRUE(served[0].Bytes.starts_with("POST /form HTTP/1.1\r\n"));
    EXPECT_TRUE(served[1].Bytes.starts_with("GET /next HTTP/1.1\r\n")) << "not /elsewhere";
}

} // namespace
