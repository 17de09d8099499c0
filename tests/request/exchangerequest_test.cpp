// What goes on the wire: the request bytes the server receives.

#include "request/requestbytes.h"
#include "request/url.h"
#include "support/loopbackanswers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct WireCase {
    const char* Name;
    // "{host}" stands for 127.0.0.1 and the server's port.
    std::string RequestText;
    std::string Expected;
};

std::vector<WireCase> WireCases() {
    return {
        {"PathAndQueryWithoutFragment", "GET http://{host}/a/b?x=1&y=%20#frag",
         "GET /a/b?x=1&y=%20 HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n"},
        {"EmptyPathIsSlash", "get http://{host}",
         "GET / HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n"},
        {"QueryWithoutPath", "GET http://{host}?q",
         "GET /?q HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n"},
        {"UpperCaseSchemeAccepted", "DELETE HTTP://{host}/x",
         "DELETE /x HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n"},
        {"HeadersInOrderThenLengthThenConnection", "POST http://{host}/items\nB: 2\nA: 1\n\nbody",
         "POST /items HTTP/1.1\r\nHost: {host}\r\nB: 2\r\nA: 1\r\nContent-Length: 4\r\n"
         "Connection: close\r\n\r\nbody"},
        {"ConnectionReplacedWhereItStands", "GET http://{host}/\nconnection: keep-alive\nX: 1",
         "GET / HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\nX: 1\r\n\r\n"},
        {"HostHeaderSentAfterTheClientsOwn", "GET http://{host}/\nHost: other.example",
         "GET / HTTP/1.1\r\nHost: {host}\r\nHost: other.example\r\nConnection: close\r\n\r\n"},
        {"ContentLengthAsWritten", "POST http://{host}/\ncontent-length: 2\n\nhello",
         "POST / HTTP/1.1\r\nHost: {host}\r\ncontent-length: 2\r\nConnection: close\r\n\r\nhello"},
        {"BlankLineAfterSeparatorSendsLengthZero", "PUT http://{host}/\nX: 1\n\n\n",
         "PUT / HTTP/1.1\r\nHost: {host}\r\nX: 1\r\nContent-Length: 0\r\nConnection: "
         "close\r\n\r\n"},
        {"TextEndingAtSeparatorSendsNoLength", "PUT http://{host}/\nX: 1\n\n",
         "PUT / HTTP/1.1\r\nHost: {host}\r\nX: 1\r\nConnection: close\r\n\r\n"},
        {"BodyLinesJoinedWithCrLf", "POST http://{host}/\n\n  {\n\"a\": \"\xc3\xa4\"\r}\n\n",
         "POST / HTTP/1.1\r\nHost: {host}\r\nContent-Length: 15\r\nConnection: close\r\n\r\n"
         "{\r\n\"a\": \"\xc3\xa4\"\r\n}"},
        {"UserInfoBecomesAuthorizationAndReplacesTheTextsOwn",
         "GET http://Aladdin:open%20sesame@{host}/\nX: 1\nAuthorization: Bearer t\nY: 2",
         "GET / HTTP/1.1\r\nAuthorization: Basic QWxhZGRpbjpvcGVuJTIwc2VzYW1l\r\nHost: {host}\r\n"
         "X: 1\r\nY: 2\r\nConnection: close\r\n\r\n"},
        {"UserWithoutPassword", "GET http://user@{host}/",
         "GET / HTTP/1.1\r\nAuthorization: Basic dXNlcjo=\r\nHost: {host}\r\n"
         "Connection: close\r\n\r\n"},
        {"NothingIsEncoded", "GET http://{host}/\xc3\xa4%zz?\xc3\xb6=[]",
         "GET /\xc3\xa4%zz?\xc3\xb6=[] HTTP/1.1\r\nHost: {host}\r\nConnection: close\r\n\r\n"},
    };
}

class RequestOnTheWireTest : public testing::TestWithParam<WireCase> {};

TEST_P(RequestOnTheWireTest, ServerReceivesExactlyTheseBytes) {
    LoopbackServer server({OkAnswer("")});
    const RequestOutcome outcome = ExecuteRequest(WithHost(GetParam().RequestText, server));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(server.Request(0), WithHost(GetParam().Expected, server));
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestOnTheWireTest, testing::ValuesIn(WireCases()),
                         [](const testing::TestParamInfo<WireCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST(RequestBytesTest, HostCarriesAPortOnlyWhenTheUrlStatesOne) {
    const HeaderList headers{"Connection: close"};
    const Url withoutPort = SplitUrl("https://Host.Example/x");
    EXPECT_EQ(BuildRequestBytes({"GET", withoutPort, headers, "", nullptr}),
              "GET /x HTTP/1.1\r\nHost: Host.Example\r\nConnection: close\r\n\r\n");
    const Url withPort = SplitUrl("http://host.example:80/x");
    EXPECT_EQ(BuildRequestBytes({"GET", withPort, headers, "", nullptr}),
              "GET /x HTTP/1.1\r\nHost: host.example:80\r\nConnection: close\r\n\r\n");
    const Url literal = SplitUrl("http://[::1]/x");
    EXPECT_EQ(BuildRequestBytes({"GET", literal, headers, "", nullptr}),
              "GET /x HTTP/1.1\r\nHost: [::1]\r\nConnection: close\r\n\r\n");
}

TEST(RequestOnTheWireTest, HugeHeaderLineGoesOutWhole) {
    LoopbackServer server({OkAnswer("")});
    const std::string value(1 << 20, 'h');
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("GET http://{host}/\nX-Big: " + value, server));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(server.Request(0), WithHost("GET / HTTP/1.1\r\nHost: {host}\r\nX-Big: " + value +
                                              "\r\nConnection: close\r\n\r\n",
                                          server));
}

TEST(RequestOnTheWireTest, LargeBodyGoesOutWhole) {
    LoopbackServer server({OkAnswer("")});
    std::string body(8 << 20, 'b');
    body.back() = 'e';
    const RequestOutcome outcome =
        ExecuteRequest(WithHost("POST http://{host}/\n\n" + body, server));
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(server.Request(0),
              WithHost("POST / HTTP/1.1\r\nHost: {host}\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
                       server));
}

} // namespace
