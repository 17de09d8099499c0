// Servers reached over IPv6: by a bracketed literal, by a name that resolves to ::1, and
// through a proxy given as a literal; the address connected to is named in the exchange.

#include "request/exchangetext.h"
#include "support/loopbackanswers.h"

#include <gtest/gtest.h>
#include <netdb.h>
#include <string>
#include <sys/socket.h>

namespace {

std::string Port(const LoopbackServer& server) {
    return std::to_string(server.port());
}

// Whether this machine's resolver gives ::1 for "localhost" (its hosts file may not).
bool LocalhostHasIpv6() {
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo("localhost", nullptr, &hints, &found) != 0) {
        return false;
    }
    freeaddrinfo(found);
    return true;
}

class Ipv6Test : public testing::Test {
protected:
    void SetUp() override {
        if (!CanBindIpv6Loopback()) {
            GTEST_SKIP() << "no server can listen on ::1 here";
        }
    }
};

TEST_F(Ipv6Test, ABracketedLiteralReachesAServerOnIpv6AndIsTheHost) {
    const auto server = LoopbackServer::OnIpv6Loopback({OkAnswer("six")});
    const std::string authority = "[::1]:" + Port(*server);

    const RequestOutcome outcome = ExecuteRequest("GET " + server->Url("/path?q=1"));

    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 3\r\n", "six"));
    EXPECT_EQ(server->Request(0),
              "GET /path?q=1 HTTP/1.1\r\nHost: " + authority + "\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(outcome.Hops.size(), 1u);
    EXPECT_EQ(outcome.Hops[0].RemoteAddress, authority);
    EXPECT_NE(ExchangeText(outcome.Hops, outcome.Total, false)
                  .find("< Content-Length: 3\r\n* Connected to " + authority + "\r\n* lookup "),
              std::string::npos);
}

TEST_F(Ipv6Test, LocalhostReachesAServerListeningOnIpv6Only) {
    if (!LocalhostHasIpv6()) {
        GTEST_SKIP() << "localhost does not resolve to ::1 here";
    }
    const auto server = LoopbackServer::OnIpv6Loopback({OkAnswer("dev")});

    const RequestOutcome outcome = ExecuteRequest("GET http://localhost:" + Port(*server) + "/");

    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 3\r\n", "dev"));
    EXPECT_EQ(server->Request(0), "GET / HTTP/1.1\r\nHost: localhost:" + Port(*server) +
                                      "\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(outcome.Hops.size(), 1u);
    EXPECT_EQ(outcome.Hops[0].RemoteAddress, "[::1]:" + Port(*server));
}

TEST_F(Ipv6Test, ARefusedLiteralIsNamedWithItsBrackets) {
    const std::string closed = Port(*LoopbackServer::OnIpv6Loopback({OkAnswer("")}));
    EXPECT_EQ(ExecuteRequest("GET http://[::1]:" + closed + "/").ErrorText,
              "Error: Connect to [::1]:" + closed + " failed.");
}

TEST_F(Ipv6Test, AProxyGivenAsABracketedLiteralIsReached) {
    // The scripted server stands in for the proxy; the origin's name is never looked up.
    const auto proxy = LoopbackServer::OnIpv6Loopback({OkAnswer("proxied")});
    ConnectionSettings settings;
    settings.Proxy = "http://u:p@[::1]:" + Port(*proxy);

    const RequestOutcome outcome =
        ExecuteRequest("GET http://origin.example/x", {.Connection = settings});

    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 7\r\n", "proxied"));
    EXPECT_EQ(proxy->Request(0), "GET http://origin.example/x HTTP/1.1\r\nHost: origin.example\r\n"
                                 "Proxy-Authorization: Basic dTpw\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(outcome.Hops.size(), 1u);
    EXPECT_EQ(outcome.Hops[0].RemoteAddress, "[::1]:" + Port(*proxy));
}

} // namespace
