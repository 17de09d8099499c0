// Several requests on one connection, sent one after the other or all at once.

#include "echoclient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

// headers must end each of its lines with CRLF; the CRLF appended last closes the head.
std::string Get(std::string_view target, std::string_view headers = "") {
    std::string request = "GET ";
    request.append(target).append(" HTTP/1.1\r\nHost: x\r\n").append(headers).append("\r\n");
    return request;
}

// The status lines of the answers a client gets until the service closes the connection.
std::vector<std::string> StatusLines(RawClient& client) {
    std::vector<std::string> lines;
    // ReadAnswer gives an empty string only when the connection has ended with nothing left, which
    // ends the loop.
    for (std::string answer; !(answer = client.ReadAnswer()).empty();) {
        lines.push_back(answer.substr(0, answer.find("\r\n")));
    }
    return lines;
}

TEST(EchoPipeliningTest, AnswersRequestsSentAllAtOnceInTheirOrder) {
    EchoService service;
    RawClient client(service.Start(0));
    const std::string big(40000, 'b');
    // All five go out in one send: a 40000-byte sized body, a chunked body followed by a stray
    // CRLF that must be passed over before the next request line, a 204, and a last GET.
    client.Send(Get("/get?n=1") +
                "POST /post HTTP/1.1\r\nHost: x\r\nContent-Length: 40000\r\n\r\n" + big +
                "POST /post HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                "2\r\nth\r\n3\r\nree\r\n0\r\n\r\n\r\n" +
                Get("/status/204") + Get("/get?n=5"));
    const struct {
        std::string StatusLine;
        std::string BodyEnd;
    } answers[] = {
        {"HTTP/1.1 200 OK", R"("args":{"n":"1"},"headers":{"Host":"x"},"data":"","json":null})"
                            "\n"},
        {"HTTP/1.1 200 OK", R"("data":")" + big +
                                R"(","json":null})"
                                "\n"},
        {"HTTP/1.1 200 OK", R"("data":"three","json":null})"
                            "\n"},
        {"HTTP/1.1 204 No Content", "\r\n\r\n"},
        {"HTTP/1.1 200 OK", R"("args":{"n":"5"},"headers":{"Host":"x"},"data":"","json":null})"
                            "\n"},
    };
    for (const auto& expected : answers) {
        SCOPED_TRACE(expected.BodyEnd.substr(0, 40));
        const std::string answer = client.ReadAnswer();
        EXPECT_THAT(answer, StartsWith(expected.StatusLine + "\r\n"));
        EXPECT_THAT(answer, EndsWith(expected.BodyEnd));
        // None of these answers says close, since no request asked for it and all are HTTP/1.1.
        EXPECT_THAT(answer, Not(HasSubstr("Connection: close")));
    }
    // A request asking for close gets its answer and the connection then ends, so ReadToEnd
    // returns.
    client.Send(Get("/get?n=6", "Connection: close\r\n"));
    const std::string last = client.ReadToEnd();
    EXPECT_THAT(last, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(last, HasSubstr("Connection: close\r\n"));
    EXPECT_THAT(last, HasSubstr(R"("args":{"n":"6"})"));
}

TEST(EchoPipeliningTest, EndsTheConnectionAfterTheAnswerThatClosesIt) {
    EchoLimits limits;
    // This limit makes the 2000-byte body in the last case too large.
    limits.MaxBodyBytes = 1000;
    EchoService service(limits);
    const std::uint16_t port = service.Start(0);
    // Each case lists only the answers given before the close: close found in a list in any case,
    // HTTP/1.0 without keep-alive, a target lacking its leading slash (400), and a body over the
    // limit (413). The request after each is never answered.
    const struct {
        std::string Requests;
        std::vector<std::string> StatusLines;
    } cases[] = {
        {Get("/get", "Connection: close\r\n") + Get("/get"), {"HTTP/1.1 200 OK"}},
        {Get("/get", "Connection: keep-alive, Close\r\n") + Get("/get"), {"HTTP/1.1 200 OK"}},
        {"GET /get HTTP/1.0\r\n\r\n" + Get("/get"), {"HTTP/1.1 200 OK"}},
        {Get("/get") + Get("/get", "Connection: close\r\n") + Get("/get"),
         {"HTTP/1.1 200 OK", "HTTP/1.1 200 OK"}},
        {Get("/get") + "GET get HTTP/1.1\r\nHost: x\r\n\r\n" + Get("/get"),
         {"HTTP/1.1 200 OK", "HTTP/1.1 400 Bad Request"}},
        {Get("/get") + "POST /post HTTP/1.1\r\nHost: x\r\nContent-Length: 2000\r\n\r\n" +
             std::string(2000, 'b') + Get("/get"),
         {"HTTP/1.1 200 OK", "HTTP/1.1 413 Content Too Large"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Requests);
        RawClient client(port);
        client.Send(c.Requests);
        EXPECT_EQ(StatusLines(client), c.StatusLines);
    }
}

} // namespace
