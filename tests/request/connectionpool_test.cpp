// The connections of a run: kept open between its requests by origin, retried once when the
// server closed one meanwhile, closed after the idle limit; TLS contexts and sessions shared.
#include "request/connectionpool.h"
#include "request/exchangetext.h"
#include "support/keepaliveserver.h"
#include "support/loopbackanswers.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The host:port text that the request's Host header and the exchange text show for this server.
std::string Host(const KeepAliveServer& server) {
    return "127.0.0.1:" + std::to_string(server.port());
}

// The exact bytes of a GET sent inside a run: only a Host header, with no Connection: close.
std::string GetRequest(std::string_view path, const KeepAliveServer& server) {
    std::string request("GET ");
    request.append(path).append(" HTTP/1.1\r\nHost: ").append(Host(server)).append("\r\n\r\n");
    return request;
}

// Three answers, one of them chunked, must all pass over one kept-open connection. Only the first
// request opens it, and later hops report that they reused it.
TEST(ConnectionPool, TheRequestsOfARunGoOverOneConnection) {
    KeepAliveServer server(
        {OkAnswer("a"), "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nb\r\n0\r\n\r\n",
         OkAnswer("c")});
    ConnectionPool pool;
    std::vector<RequestOutcome> outcomes;
    for (const char* path : {"/1", "/2", "/3"}) {
        outcomes.push_back(ExecuteRequest("GET " + server.Url(path), {.Pool = &pool}));
    }

    EXPECT_EQ(server.Connections(), 1u);
    const std::vector<ServedRequest> served = server.Requests();
    ASSERT_EQ(served.size(), 3u);
    EXPECT_EQ(served[0].Bytes, GetRequest("/1", server)) << "no Connection: close in a run";
    EXPECT_EQ(served[2].Bytes, GetRequest("/3", server));
    EXPECT_EQ(outcomes[0].ErrorText, "");
    EXPECT_EQ(outcomes[2].ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 1\r\n", "c"));
    EXPECT_FALSE(outcomes[0].Hops.at(0).ReusedConnection);
    EXPECT_TRUE(outcomes[2].Hops.at(0).ReusedConnection);
    EXPECT_NE(ExchangeText(outcomes[2].Hops, {}, false)
                  .find("* Reused connection to " + Host(server) + "\r\n"),
              std::string::npos);
}

// Without a pool, each request asks the server to close and opens a connection of its own, so two
// requests mean two connections even though the server would keep them open.
TEST(ConnectionPool, ARequestAloneAsksForCloseAndOpensItsOwnConnection) {
    KeepAliveServer server({OkAnswer("a")});
    ExecuteRequest("GET " + server.Url("/1"));
    ExecuteRequest("GET " + server.Url("/1"));

    EXPECT_EQ(server.Connections(), 2u);
    const std::vector<ServedRequest> served = server.Requests();
    ASSERT_EQ(served.size(), 2u);
    EXPECT_EQ(served[0].Bytes,
              "GET /1 HTTP/1.1\r\nHost: " + Host(server) + "\r\nConnection: close\r\n\r\n");
}

// Connections is the count after two rounds: 1 when the second request reused the first
// connection, 2 when it had to open another.
struct KeepCase {
    const char* Name;
    KeepAliveAnswer Answer;
    const char* RequestHeaders;
    std::size_t Connections;
};

class ConnectionPoolKeepTest : public testing::TestWithParam<KeepCase> {};

// The server keeps every connection open unless the case's answer must end with it: a connection
// the client does not take again is the client's choice.
TEST_P(ConnectionPoolKeepTest, ReusesTheConnectionOnlyWhenBothSidesAllow) {
    const KeepCase& c = GetParam();
    KeepAliveServer server({c.Answer});
    ConnectionPool pool;
    for (int round = 0; round < 2; ++round) {
        const RequestOutcome outcome =
            ExecuteRequest("GET " + server.Url("/") + "\n" + c.RequestHeaders, {.Pool = &pool});
        ASSERT_EQ(outcome.ErrorText, "");
    }
    EXPECT_EQ(server.Connections(), c.Connections);
    EXPECT_EQ(server.Requests().size(), 2u);
}

// HTTP/1.0 keeps a connection only when the answer says keep-alive. A body without a length ends
// only when the connection closes, so that connection cannot be used again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionPoolKeepTest,
    testing::Values(
        KeepCase{"Http11", OkAnswer("x"), "", 1},
        KeepCase{"AnswerSaysClose", OkAnswer("x", "Connection: close\r\n"), "", 2},
        KeepCase{"RequestSaysClose", OkAnswer("x"), "Connection: close", 2},
        KeepCase{"Http10", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", "", 2},
        KeepCase{"Http10KeepAlive",
                 "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 1\r\n\r\nx", "", 1},
        KeepCase{"BodyToTheEnd", KeepAliveAnswer::ThenClose("HTTP/1.1 200 OK\r\n\r\nx"), "", 2}),
    [](const testing::TestParamInfo<KeepCase>& info) { return info.param.Name; });

// Requests counts the requests the server received, and Connections counts the connections it
// accepted, over both calls.
struct RetryCase {
    const char* Name;
    const char* Method;
    // What the server does with the second request, on the connection the first one left open.
    KeepAliveAnswer Second;
    bool Succeeds;
    std::size_t Requests;
    std::size_t Connections;
};

class ConnectionPoolRetryTest : public testing::TestWithParam<RetryCase> {};

TEST_P(ConnectionPoolRetryTest, RetriesOnceOnlyWhenNothingOfTheAnswerCame) {
    const RetryCase& c = GetParam();
    KeepAliveServer server({OkAnswer("first"), c.Second, OkAnswer("again")});
    ConnectionPool pool;
    // The text after the blank line is sent as the request body, so POST and GET carry the same
    // bytes.
    const std::string request = std::string(c.Method) + " " + server.Url("/") + "\n\nbody";
    ASSERT_EQ(ExecuteRequest(request, {.Pool = &pool}).ErrorText, "");

    const RequestOutcome outcome = ExecuteRequest(request, {.Pool = &pool});

    EXPECT_EQ(outcome.ResultText.starts_with("HTTP 200"), c.Succeeds) << outcome.ErrorText;
    EXPECT_EQ(server.Requests().size(), c.Requests);
    EXPECT_EQ(server.Connections(), c.Connections);
}

// Only a GET whose connection closed before any answer byte arrived is sent again, on a new
// connection: 3 requests over 2 connections. A POST is not sent again. Once part of an answer has
// come, neither method is retried.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionPoolRetryTest,
    testing::Values(
        RetryCase{"ClosedWithoutAWord", "GET", KeepAliveAnswer::ThenClose(""), true, 3, 2},
        RetryCase{"PostClosedWithoutAWord", "POST", KeepAliveAnswer::ThenClose(""), false, 2, 1},
        RetryCase{"GetCutShort", "GET",
                  KeepAliveAnswer::ThenClose("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"),
                  false, 2, 1},
        RetryCase{"PostCutShort", "POST",
                  KeepAliveAnswer::ThenClose("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"),
                  false, 2, 1}),
    [](const testing::TestParamInfo<RetryCase>& info) { return info.param.Name; });

// Closed right after answering: the next request finds the connection closed, or is written to
// it before the end arrives and retried.
TEST(ConnectionPool, AConnectionTheServerClosedWhileIdleIsReplaced) {
    // The server closes the first connection right after answering, so the second request has to
    // get its answer over a new connection.
    KeepAliveServer server({KeepAliveAnswer::ThenClose(OkAnswer("first")), OkAnswer("second")});
    ConnectionPool pool;
    ASSERT_EQ(ExecuteRequest("GET " + server.Url("/"), {.Pool = &pool}).ErrorText, "");

    const RequestOutcome outcome = ExecuteRequest("GET " + server.Url("/"), {.Pool = &pool});

    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 6\r\n", "second"));
    // The hop that produced the answer was on a new connection, so it does not count as reused.
    EXPECT_FALSE(outcome.Hops.at(0).ReusedConnection);
    EXPECT_EQ(server.Connections(), 2u);
}

// The pool reads the time from the lambda, so moving `now` ages the idle connection without any
// real waiting. Staying below the limit keeps one connection; reaching the limit makes the pool
// open another.
TEST(ConnectionPool, AnIdleConnectionClosesAtTheIdleLimit) {
    for (const auto& [idle, connections] :
         {std::pair{std::chrono::milliseconds(29999), 1u}, std::pair{DefaultIdleLimit, 2u}}) {
        KeepAliveServer server({OkAnswer("x")});
        ConnectionPool::Clock::time_point now{};
        ConnectionPool pool(DefaultIdleLimit, [&now] { return now; });
        ExecuteRequest("GET " + server.Url("/"), {.Pool = &pool});
        now += idle;
        ExecuteRequest("GET " + server.Url("/"), {.Pool = &pool});
        EXPECT_EQ(server.Connections(), connections) << idle.count() << " ms idle";
    }
}

// Alternating between the servers shows the pool keeps each origin's connection apart and reuses
// it on the return visit.
TEST(ConnectionPool, OriginsDoNotShareConnections) {
    KeepAliveServer first({OkAnswer("1")});
    KeepAliveServer second({OkAnswer("2")});
    ConnectionPool pool;
    for (const KeepAliveServer* server : {&first, &second, &first, &second}) {
        EXPECT_EQ(ExecuteRequest("GET " + server->Url("/"), {.Pool = &pool}).ErrorText, "");
    }
    EXPECT_EQ(first.Connections(), 1u);
    EXPECT_EQ(second.Connections(), 1u);
    EXPECT_EQ(first.Requests().size(), 2u);
}

class ConnectionPoolTlsTest : public testing::Test {
protected:
    TempFolder Folder;
    TestCertificateAuthority Authority;
    TrustStoreStandIn Store{Authority, Folder.Path() / "ca.pem"};
    ServerIdentity Identity = Authority.IssueServerCertificate({{}, {"127.0.0.1"}});
};

// Once the store file trusts only another authority, the pooled request still connects, because
// the run uses what it read at its first connection. A request without a pool reads the changed
// file and fails.
TEST_F(ConnectionPoolTlsTest, TheRunReadsTheTrustStoreOnce) {
    KeepAliveServer first({OkAnswer("1")}, Identity);
    KeepAliveServer second({OkAnswer("2")}, Identity);
    ConnectionPool pool;
    ASSERT_EQ(ExecuteRequest("GET " + first.Url("/"), {.Pool = &pool}).ErrorText, "");
    // From now on the trust store vouches for another authority only.
    TestCertificateAuthority("Another authority").WriteCaFile(Folder.Path() / "ca.pem");

    EXPECT_EQ(ExecuteRequest("GET " + second.Url("/"), {.Pool = &pool}).ErrorText, "");
    EXPECT_EQ(ExecuteRequest("GET " + second.Url("/")).ErrorText,
              "Error: Connect to " + Host(second) + " failed.")
        << "a request alone reads the store anew";
}

// Each answer closes its connection, so the second request must open a new one. The server then
// reports that the second handshake resumed the first connection's session.
TEST_F(ConnectionPoolTlsTest, ANewConnectionToTheOriginResumesTheSession) {
    KeepAliveServer server({OkAnswer("x", "Connection: close\r\n")}, Identity);
    ConnectionPool pool;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(ExecuteRequest("GET " + server.Url("/"), {.Pool = &pool}).ErrorText, "");
    }
    ASSERT_EQ(server.Connections(), 2u);
    EXPECT_FALSE(server.SessionResumed(0));
    EXPECT_TRUE(server.SessionResumed(1));
}

} // namespace
