// HTTP/2: with prior knowledge over plain http, through ALPN over TLS, back to HTTP/1.1 when
// the server does not agree; the request as frames carry it, the answer as HTTP/1.1's is shown,
// and a run's requests as streams of one connection.

#include "request/connectionpool.h"
#include "request/exchangetext.h"
#include "request/httpexchange.h"
#include "support/compressedbodies.h"
#include "support/forwardproxy.h"
#include "support/http2testserver.h"
#include "support/loopbackserver.h"
#include "support/tempfolder.h"
#include "support/testcertificates.h"
#include "text/failure.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

ParsedRequest RequestOf(std::string method, std::string url, HeaderList headers = {},
                        const char* body = nullptr) {
    return {std::move(method), std::move(url), std::move(headers), body != nullptr,
            body != nullptr ? body : ""};
}

ExchangeResponse Exchange(const ParsedRequest& request, RequestOptions options = {}) {
    options.Version = HttpVersion::Http2;
    return PerformExchange(request, options);
}

std::vector<std::string> Lines(const HeaderList& headers) {
    return headers.Entries();
}

TEST(Http2ExchangeTest, GetWithPriorKnowledge) {
    Http2TestServer server({Http2Answer::Reply(
        200, {{"content-type", "text/plain"}, {"x-answer", "1"}}, "hello over h2")});
    const ExchangeResponse response =
        Exchange(RequestOf("GET", server.Url("/a/b?c=d"),
                           {"User-Agent: probe", "Connection: keep-alive", "Host: other.example",
                            "X-Mixed: Case", "Keep-Alive: 5", "Upgrade: h2c",
                            "Transfer-Encoding: chunked", "Proxy-Connection: x", "TE: trailers"}));

    EXPECT_EQ(response.StatusCode, 200);
    EXPECT_EQ(Lines(response.HeaderLines),
              (std::vector<std::string>{"content-type: text/plain", "x-answer: 1"}));
    EXPECT_EQ(response.Body.View(), "hello over h2");
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());
    const std::vector<Http2Header> expected = {{":method", "GET"},        {":scheme", "http"},
                                               {":authority", authority}, {":path", "/a/b?c=d"},
                                               {"user-agent", "probe"},   {"x-mixed", "Case"},
                                               {"te", "trailers"}};
    EXPECT_EQ(server.Requests(1).at(0).Headers, expected);
    ASSERT_EQ(response.Hops.size(), 1u);
    const ExchangeHop& hop = response.Hops[0];
    EXPECT_EQ(hop.Protocol, "HTTP/2");
    EXPECT_EQ(hop.StatusLine, "HTTP/2 200");
    EXPECT_TRUE(hop.RequestHead.starts_with(
        ":method: GET\r\n:scheme: http\r\n:authority: " + authority + "\r\n:path: /a/b?c=d\r\n"))
        << hop.RequestHead;
    EXPECT_TRUE(hop.FramesSent.starts_with("SETTINGS, ")) << hop.FramesSent;
    EXPECT_NE(hop.FramesReceived.find("HEADERS, DATA (13 B)"), std::string::npos)
        << hop.FramesReceived;
    EXPECT_EQ(server.StopAndCountConnections(), 1u);
}

TEST(Http2ExchangeTest, PostSendsTheBodyAsDataWithItsLength) {
    Http2TestServer server({Http2Answer::Reply(201, {}, "made")});
    const ExchangeResponse response = Exchange(RequestOf(
        "POST", server.Url("/items"), {"Content-Type: application/json"}, "{\"name\":\"x\"}"));
    EXPECT_EQ(response.StatusCode, 201);
    EXPECT_EQ(response.Body.View(), "made");
    const Http2ReceivedRequest request = server.Requests(1).at(0);
    EXPECT_EQ(request.Value(":method"), "POST");
    EXPECT_EQ(request.Value("content-type"), "application/json");
    EXPECT_EQ(request.Value("content-length"), "12");
    EXPECT_EQ(request.Body, "{\"name\":\"x\"}");
    EXPECT_EQ(response.Hops.at(0).RequestBodyBytes, 12u);
    const std::vector<std::string> frames = server.FramesOf(0);
    EXPECT_NE(std::find(frames.begin(), frames.end(), "DATA"), frames.end());
}

TEST(Http2ExchangeTest, GzipAnswerIsDecodedAndTrailersKept) {
    const std::string text(5000, 'z');
    Http2TestServer server({Http2Answer::Reply(200, {{"content-encoding", "gzip"}}, Gzipped(text),
                                               {{"x-checksum", "abc"}})});
    const ExchangeResponse response = Exchange(RequestOf("GET", server.Url("/")));
    EXPECT_EQ(response.Body.View(), text);
    EXPECT_EQ(response.Hops.at(0).Decoding.From, "gzip");
    EXPECT_EQ(Lines(response.Trailers), (std::vector<std::string>{"x-checksum: abc"}));
    EXPECT_EQ(Lines(response.Hops.at(0).ResponseTrailers), Lines(response.Trailers));
}

TEST(Http2ExchangeTest, DecodedBodyKeepsToItsLimit) {
    Http2TestServer server(
        {Http2Answer::Reply(200, {{"content-encoding", "gzip"}}, Gzipped(std::string(5000, 'z')))});
    RequestOptions options;
    options.MaxDecodedBody = 1000;
    EXPECT_THROW(Exchange(RequestOf("GET", server.Url("/")), options), Failure);
}

TEST(Http2ExchangeTest, ExchangeTextNamesTheProtocolAndTheFrames) {
    Http2TestServer server({Http2Answer::Reply(200, {}, "ok")});
    const ExchangeResponse response =
        Exchange(RequestOf("GET", server.Url("/"), {"Authorization: Bearer secret"}));
    const std::string text = ExchangeText(response.Hops, {}, false);
    EXPECT_NE(text.find("> :method: GET\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("> authorization: Bearer ***\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("< HTTP/2 200\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("* Protocol HTTP/2\r\n* Frames sent: SETTINGS"), std::string::npos) << text;
    EXPECT_NE(text.find("* Frames received: "), std::string::npos) << text;
}

TEST(Http2ExchangeTest, WithoutHttp2NothingChanges) {
    LoopbackServer plain({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    const ExchangeResponse response = PerformExchange(RequestOf("GET", plain.Url("/")), {});
    EXPECT_EQ(response.Hops.at(0).Protocol, "");
    EXPECT_EQ(ExchangeText(response.Hops, {}, false).find("Protocol"), std::string::npos);
}

TEST(Http2ExchangeTest, RunOpensOneStreamPerRequestOnOneConnection) {
    Http2TestServer server(
        {Http2Answer::Reply(200, {}, "first"), Http2Answer::Reply(200, {}, "second")});
    ConnectionPool pool;
    const ExchangeResponse first = Exchange(RequestOf("GET", server.Url("/1")), {.Pool = &pool});
    const ExchangeResponse second = Exchange(RequestOf("GET", server.Url("/2")), {.Pool = &pool});
    EXPECT_EQ(first.Body.View(), "first");
    EXPECT_EQ(second.Body.View(), "second");
    EXPECT_FALSE(first.Hops.at(0).ReusedConnection);
    EXPECT_TRUE(second.Hops.at(0).ReusedConnection);
    const std::vector<Http2ReceivedRequest> requests = server.Requests(2);
    EXPECT_EQ(requests[0].Connection, 0u);
    EXPECT_EQ(requests[1].Connection, 0u);
    EXPECT_EQ(requests[0].Stream, 1);
    EXPECT_EQ(requests[1].Stream, 3);
}

TEST(Http2ExchangeTest, RedirectGoesOnAsANewStream) {
    Http2TestServer server(
        {Http2Answer::Reply(302, {{"location", "/next"}, {"set-cookie", "a=1"}}, "moved away"),
         Http2Answer::Reply(200, {}, "arrived")});
    const ExchangeResponse response = Exchange(RequestOf("GET", server.Url("/start")));
    EXPECT_EQ(response.Body.View(), "arrived");
    ASSERT_EQ(response.Hops.size(), 2u);
    EXPECT_EQ(response.Hops[0].StatusLine, "HTTP/2 302");
    EXPECT_TRUE(response.Hops[1].ReusedConnection);
    const std::vector<Http2ReceivedRequest> requests = server.Requests(2);
    EXPECT_EQ(requests[1].Value(":path"), "/next");
    EXPECT_EQ(requests[1].Value("cookie"), "a=1");
    EXPECT_EQ(requests[1].Connection, 0u);
    EXPECT_EQ(requests[1].Stream, 3);
}

class Http2TlsTest : public testing::Test {
protected:
    TempFolder Folder;
    TestCertificateAuthority Authority;
    TrustStoreStandIn Store{Authority, Folder.Path() / "ca.pem"};
    ServerIdentity Identity = Authority.IssueServerCertificate({{"localhost"}, {"127.0.0.1"}});
};

TEST_F(Http2TlsTest, AlpnAgreesOnHttp2) {
    Http2TestServer server({Http2Answer::Reply(200, {}, "secure h2")}, Identity);
    const ExchangeResponse response = Exchange(RequestOf("GET", server.Url("/s")));
    EXPECT_EQ(response.Body.View(), "secure h2");
    EXPECT_EQ(response.Hops.at(0).Protocol, "HTTP/2");
    EXPECT_EQ(server.Requests(1).at(0).Value(":scheme"), "https");
}

TEST_F(Http2TlsTest, ThroughAProxysTunnel) {
    Http2TestServer server({Http2Answer::Reply(200, {}, "tunnelled h2")}, Identity);
    ForwardProxy proxy;
    RequestOptions options;
    options.Connection.Proxy = proxy.Url();
    const ExchangeResponse response = Exchange(RequestOf("GET", server.Url("/t")), options);
    EXPECT_EQ(response.Body.View(), "tunnelled h2");
    EXPECT_EQ(response.Hops.at(0).Protocol, "HTTP/2");
    EXPECT_TRUE(proxy.ReceivedHead(0).starts_with("CONNECT 127.0.0.1:"));
}

TEST_F(Http2TlsTest, ServerWithoutHttp2GetsHttp11OnTheSameConnection) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nplain!"}, Identity);
    const ExchangeResponse response = Exchange(RequestOf("GET", server.Url("/f")));
    EXPECT_EQ(response.Body.View(), "plain!");
    EXPECT_EQ(response.Hops.at(0).Protocol, "HTTP/1.1");
    EXPECT_EQ(response.Hops.at(0).StatusLine, "HTTP/1.1 200 OK");
    EXPECT_TRUE(server.Request(0).starts_with("GET /f HTTP/1.1\r\n"));
    EXPECT_EQ(server.StopAndCountConnections(), 1u);
}

} // namespace
