// Requests through a forward proxy: plain HTTP with the whole URL as the request target, HTTPS
// through a CONNECT tunnel with TLS to the origin, the proxy's credentials on the proxy's hop
// only, and a clear error for every way a proxy lets a request down.

#include "request/exchangetext.h"
#include "support/forwardproxy.h"
#include "support/loopbackanswers.h"
#include "support/tempfolder.h"
#include "support/testcertificates.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace {

ConnectionSettings Through(const std::string& proxy) {
    ConnectionSettings settings;
    settings.Proxy = proxy;
    return settings;
}

std::string Port(std::uint16_t port) {
    return std::to_string(port);
}

TEST(ProxyTest, PlainRequestNamesTheWholeUrlToTheProxy) {
    LoopbackServer server({OkAnswer("via proxy")});
    ForwardProxy proxy;
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("GET http://{host}/path?q=1#part\nAccept: */*", server),
                       {.Connection = Through(proxy.Url())});
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 9\r\n", "via proxy"));
    EXPECT_EQ(proxy.ReceivedHead(0), WithHost("GET http://{host}/path?q=1 HTTP/1.1\r\n"
                                              "Host: {host}\r\n"
                                              "Accept: */*\r\n"
                                              "Connection: close\r\n\r\n",
                                              server));
    EXPECT_EQ(server.Request(0), WithHost("GET /path?q=1 HTTP/1.1\r\nHost: {host}\r\n"
                                          "Accept: */*\r\nConnection: close\r\n\r\n",
                                          server));
}

TEST(ProxyTest, ProxyCredentialsGoToTheProxyOnly) {
    LoopbackServer server({OkAnswer("ok")});
    ForwardProxy proxy;
    const RequestOutcome outcome =
        ExecuteRequest("GET " + server.Url("/"), {.Connection = Through(proxy.Url("u:p"))});
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(proxy.ReceivedHead(0), WithHost("GET http://{host}/ HTTP/1.1\r\nHost: {host}\r\n"
                                              "Proxy-Authorization: Basic dTpw\r\n"
                                              "Connection: close\r\n\r\n",
                                              server));
    const std::string exchange = ExchangeText(outcome.Hops, outcome.Total, false);
    EXPECT_NE(exchange.find("> Proxy-Authorization: Basic ***\r\n"), std::string::npos);
    EXPECT_EQ(exchange.find("dTpw"), std::string::npos);
}

TEST(ProxyTest, AProxyAuthorizationOfTheRequestTextIsSentAsWritten) {
    LoopbackServer server({OkAnswer("ok")});
    ForwardProxy proxy;
    ExecuteRequest("GET " + server.Url("/") + "\nProxy-Authorization: Bearer own",
                   {.Connection = Through(proxy.Url("u:p"))});
    EXPECT_EQ(proxy.ReceivedHead(0), WithHost("GET http://{host}/ HTTP/1.1\r\nHost: {host}\r\n"
                                              "Proxy-Authorization: Bearer own\r\n"
                                              "Connection: close\r\n\r\n",
                                              server));
}

TEST(ProxyTest, EveryHopOfARedirectGoesThroughTheProxy) {
    LoopbackServer target({OkAnswer("landed")});
    LoopbackServer server({RedirectAnswer(302, target.Url("/there"))});
    ForwardProxy proxy;
    const RequestOutcome outcome =
        ExecuteRequest("GET " + server.Url("/here"), {.Connection = Through(proxy.Url("u:p"))});
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 6\r\n", "landed"));
    EXPECT_EQ(proxy.ReceivedHead(1), WithHost("GET http://{host}/there HTTP/1.1\r\n"
                                              "Host: {host}\r\n"
                                              "Proxy-Authorization: Basic dTpw\r\n"
                                              "Connection: close\r\n\r\n",
                                              target));
}

class HttpsProxyTest : public testing::Test {
protected:
    TempFolder Folder;
    TestCertificateAuthority Authority;
    TrustStoreStandIn Store{Authority, Folder.Path() / "ca.pem"};
};

TEST_F(HttpsProxyTest, HttpsGoesThroughATunnelWithTlsToTheOrigin) {
    LoopbackServer server({OkAnswer("tunnelled")},
                          Authority.IssueServerCertificate({{"localhost"}, {}}));
    ForwardProxy proxy;
    const std::string origin = "localhost:" + Port(server.port());
    const RequestOutcome outcome =
        ExecuteRequest("GET https://" + origin + "/secret\nProxy-Authorization: Bearer own",
                       {.Connection = Through(proxy.Url("user:pw"))});
    EXPECT_EQ(outcome.ResultText, ResultText("HTTP 200\r\n\r\nContent-Length: 9\r\n", "tunnelled"));
    EXPECT_EQ(proxy.ReceivedHead(0), "CONNECT " + origin + " HTTP/1.1\r\nHost: " + origin +
                                         "\r\nProxy-Authorization: Basic dXNlcjpwdw==\r\n\r\n");
    EXPECT_EQ(server.ServerName(0), "localhost");
    EXPECT_EQ(server.Request(0), "GET /secret HTTP/1.1\r\nHost: " + origin +
                                     "\r\nProxy-Authorization: Bearer own\r\n"
                                     "Connection: close\r\n\r\n");
    const std::string exchange = ExchangeText(outcome.Hops, outcome.Total, false);
    EXPECT_TRUE(exchange.starts_with("> CONNECT " + origin + " HTTP/1.1\r\n> Host: " + origin +
                                     "\r\n> Proxy-Authorization: Basic ***\r\n"
                                     "< HTTP/1.1 200 Connection established\r\n"
                                     "> GET /secret HTTP/1.1\r\n"))
        << exchange;
}

TEST_F(HttpsProxyTest, TheOriginIsVerifiedNotTheProxy) {
    LoopbackServer server({OkAnswer("x")}, MakeSelfSignedIdentity({{"localhost"}, {}}));
    ForwardProxy proxy;
    const RequestOutcome outcome = ExecuteRequest(
        "GET https://localhost:" + Port(server.port()) + "/", {.Connection = Through(proxy.Url())});
    EXPECT_EQ(outcome.ErrorText, "Error: Connect to localhost:" + Port(server.port()) + " failed.");
    EXPECT_EQ(outcome.FailureReason, "TLS: self-signed certificate");
}

struct RefusedTunnel {
    const char* Name;
    const char* Answer;
    const char* Refusal;
};

class RefusedTunnelTest : public testing::TestWithParam<RefusedTunnel> {};

TEST_P(RefusedTunnelTest, IsAClearError) {
    ForwardProxy proxy(ForwardProxy::Behaviour::Answer, GetParam().Answer);
    const RequestOutcome outcome =
        ExecuteRequest("GET https://localhost:8443/", {.Connection = Through(proxy.Url())});
    EXPECT_EQ(outcome.ErrorText,
              "Error: Proxy 127.0.0.1:" + Port(proxy.port()) +
                  " refused the tunnel to localhost:8443: " + GetParam().Refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTunnelTest,
    testing::Values(RefusedTunnel{"AuthenticationRequired",
                                  "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                  "Proxy-Authenticate: Basic realm=\"corp\"\r\n"
                                  "Content-Length: 0\r\n\r\n",
                                  "407 Proxy Authentication Required"},
                    RefusedTunnel{"BadGateway", "HTTP/1.1 502 Bad Gateway\r\n\r\n",
                                  "502 Bad Gateway"}),
    [](const testing::TestParamInfo<RefusedTunnel>& info) { return std::string(info.param.Name); });

TEST(ProxyErrorTest, AProxyThatClosesAtOnceIsNamed) {
    ForwardProxy proxy(ForwardProxy::Behaviour::CloseAtOnce, {});
    const std::string closed = "Error: Proxy 127.0.0.1:" + Port(proxy.port()) +
                               " closed the connection without answering.";
    EXPECT_EQ(ExecuteRequest("GET https://localhost:8443/", {.Connection = Through(proxy.Url())})
                  .ErrorText,
              closed);
    EXPECT_EQ(ExecuteRequest("POST http://localhost:8080/\n\n" + std::string(1 << 20, 'b'),
                             {.Connection = Through(proxy.Url())})
                  .ErrorText,
              closed);
    EXPECT_EQ(ExecuteRequest("GET http://localhost:8080/", {.Connection = Through(proxy.Url())})
                  .ErrorText,
              closed);
}

TEST(ProxyErrorTest, AProxyThatDoesNotAnswerTheConnectTimesOutLikeAConnect) {
    const auto proxy = LoopbackServer::Silent();
    const RequestOutcomeParts outcome =
        ExecuteRequestParts("GET https://localhost:8443/",
                            {.ConnectTimeout = std::chrono::milliseconds(200),
                             .Connection = Through("http://127.0.0.1:" + Port(proxy->port()))});
    EXPECT_EQ(outcome.ErrorText,
              "Error: Connection to 127.0.0.1:" + Port(proxy->port()) + " timed out.");
}

TEST(ProxyErrorTest, AProxyUrlOfAnotherSchemeIsRefusedBeforeConnecting) {
    EXPECT_EQ(
        ExecuteRequest("GET http://localhost/",
                       {.Connection = Through("socks5://user:secret@127.0.0.1:1080")})
            .ErrorText,
        "Error: Proxy URL must start with http:// (got \"socks5://user:***@127.0.0.1:1080\")");
    EXPECT_EQ(ExecuteRequest("GET http://localhost/", {.Connection = Through("127.0.0.1:3128")})
                  .ErrorText,
              "Error: Proxy URL must start with http:// (got \"127.0.0.1:3128\")");
    EXPECT_EQ(
        ExecuteRequest("GET http://localhost/", {.Connection = Through("http://127.0.0.1:99999")})
            .ErrorText,
        "Error: Proxy URL has an invalid port: \"http://127.0.0.1:99999\"");
    EXPECT_EQ(ExecuteRequest("GET http://localhost/",
                             {.Connection = Through("http://u:secret@[fe80::1%25eth0]:3128")})
                  .ErrorText,
              "Error: Proxy URL has an IPv6 zone id, which is not supported: "
              "\"http://u:***@[fe80::1%25eth0]:3128\"");
}

TEST(ProxyErrorTest, AProxyThatCannotBeReachedFailsLikeAServer) {
    const std::uint16_t closed = ClosedPort();
    EXPECT_EQ(ExecuteRequest("GET http://localhost/",
                             {.Connection = Through("http://127.0.0.1:" + Port(closed))})
                  .ErrorText,
              "Error: Connect to 127.0.0.1:" + Port(closed) + " failed.");
}

} // namespace
