// The worker body: one outcome, the result text and the status line byte for byte.

#include "support/loopbackanswers.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(WorkerTest, ResultTextAndStatusLineByteForByte) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Id: 7\r\n"
                           "Content-Length: 13\r\n\r\n{\"a\":[1,2]}\r\n"});
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("  post   http://{host}/items?x=1#top  \n\n{}", server));
    EXPECT_EQ(outcome.ResultText, "HTTP 200\r\n"
                                  "\r\n"
                                  "Content-Type: application/json\r\n"
                                  "X-Id: 7\r\n"
                                  "Content-Length: 13\r\n"
                                  "\r\n"
                                  "--- Body ---\r\n"
                                  "\r\n"
                                  "{\r\n"
                                  "  \"a\" : [\r\n"
                                  "    1,\r\n"
                                  "    2\r\n"
                                  "  ]\r\n"
                                  "}\r\n");
    EXPECT_EQ(outcome.StatusText,
              WithHost("HTTP 200  |  POST http://{host}/items?x=1#top", server));
    EXPECT_EQ(outcome.ErrorText, "");
}

TEST(WorkerTest, AnswerWithoutHeadersKeepsBothEmptyLines) {
    LoopbackServer server({"HTTP/1.1 204 No Content\r\n\r\n"});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(outcome.ResultText, "HTTP 204\r\n\r\n\r\n--- Body ---\r\n\r\n\r\n");
}

TEST(WorkerTest, ErrorStatusIsAResult) {
    LoopbackServer server({"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/gone", server));
    EXPECT_EQ(outcome.ResultText,
              "HTTP 404\r\n\r\nContent-Length: 0\r\n\r\n--- Body ---\r\n\r\n\r\n");
    EXPECT_EQ(outcome.StatusText, WithHost("HTTP 404  |  GET http://{host}/gone", server));
    EXPECT_EQ(outcome.ErrorText, "");
}

TEST(WorkerTest, TextThatDoesNotParseConnectsNowhere) {
    LoopbackServer server({OkAnswer("")});
    for (const char* text : {"", "\r\n", "GET"}) {
        const RequestOutcome outcome = ExecuteRequest(text);
        EXPECT_TRUE(outcome.ErrorText == "Error: Empty request" ||
                    outcome.ErrorText == "Error: First line must be \"METHOD URL\"")
            << outcome.ErrorText;
        EXPECT_EQ(outcome.ResultText, "");
        EXPECT_EQ(outcome.StatusText, "");
    }
    EXPECT_EQ(server.StopAndCountConnections(), 0u);
}

TEST(WorkerTest, FailedExchangeLeavesOnlyTheErrorText) {
    const std::string port = std::to_string(ClosedPort());
    const RequestOutcome outcome = ExecuteRequest("GET http://127.0.0.1:" + port + "/");
    EXPECT_EQ(outcome.ErrorText, "Error: Connect to 127.0.0.1:" + port + " failed.");
    EXPECT_EQ(outcome.ResultText, "");
    EXPECT_EQ(outcome.StatusText, "");
}

TEST(WorkerTest, StatusLineHidesAPasswordOnly) {
    LoopbackServer server({OkAnswer("")});
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("GET http://ann:s3cret@{host}/p?q=s3", server));
    EXPECT_EQ(outcome.StatusText,
              WithHost("HTTP 200  |  GET http://ann:***@{host}/p?q=s3", server));
}

TEST(WorkerTest, PartsJoinToTheResultText) {
    LoopbackServer server({OkAnswer("two\r\nlines", "A: 1\r\n")});
    const std::string text = WithHost("GET http://{host}/", server);
    const RequestOutcome whole = ExecuteRequest(text);
    const RequestOutcomeParts parts = ExecuteRequestParts(text);
    const std::string body = parts.FormattedBody.value_or(std::string(parts.ResultBody.View()));
    EXPECT_EQ(parts.ResultHead + body + "\r\n", whole.ResultText);
    EXPECT_EQ(parts.StatusText, whole.StatusText);
    EXPECT_EQ(parts.ErrorText, "");
}

} // namespace
