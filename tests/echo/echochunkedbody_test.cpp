// Request bodies sent in chunks, as a client sends them over a plain socket.

#include "echoclient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// The request says Connection: close, so the service ends the connection after its answer and the
// read to the end in Exchange returns.
std::string ChunkedPost(std::string_view chunks) {
    std::string request = "POST /post HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
    request.append(chunks);
    return request;
}

EchoLimits SmallLimits() {
    EchoLimits limits;
    limits.MaxHeadBytes = 1024;
    // With 1000, a chunk of 3e8 hex, which is 1000 bytes, fits exactly, while the refusal cases go
    // one byte past it.
    limits.MaxBodyBytes = 1000;
    return limits;
}

class EchoChunkedBodyTest : public testing::Test {
protected:
    void SetUp() override { Port = Service.Start(0); }

    // Each exchange opens a fresh connection and reads until the service closes it; an answer that
    // left it open would wait out the client's 30 s read bound.
    std::string Exchange(const std::string& request) {
        RawClient client(Port);
        client.Send(request);
        return client.ReadToEnd();
    }

    EchoService Service{SmallLimits()};
    std::uint16_t Port = 0;
};

// The cases cover an extension, including a quoted one holding a semicolon; a last chunk written
// 00 with trailers after it; JSON split over three chunks; a chunk whose data is itself CRLF; an
// empty body; and a body of exactly the 1000-byte limit.
TEST_F(EchoChunkedBodyTest, EchoesTheDecodedBodyAsOneSentWithContentLength) {
    const struct {
        std::string Chunks;
        // The end of the echo: the body as data, and as JSON when it is JSON.
        std::string Echo;
    } cases[] = {
        {"5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", R"("data":"hello world","json":null})"},
        {"A;name=value;quoted=\"a;b\"\r\n0123456789\r\n00\r\nX-Checksum: 1\r\nX-B: 2\r\n\r\n",
         R"("data":"0123456789","json":null})"},
        {"3\r\n{\"a\r\n4\r\n\": 1\r\n1\r\n}\r\n0\r\n\r\n",
         R"("data":"{\"a\": 1}","json":{"a": 1}})"},
        {"2\r\n\r\n\r\n0\r\n\r\n", R"("data":"\r\n","json":null})"},
        {"0\r\n\r\n", R"("data":"","json":null})"},
        {"3e8\r\n" + std::string(1000, 'b') + "\r\n0\r\n\r\n",
         R"("data":")" + std::string(1000, 'b') + R"(","json":null})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chunks.substr(0, 40));
        const std::string answer = Exchange(ChunkedPost(c.Chunks));
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_THAT(answer, EndsWith(c.Echo + "\n"));
    }
}

TEST_F(EchoChunkedBodyTest, RefusesAMalformedOrTooLargeChunkedBody) {
    std::string manyExtensions;
    // Twenty size lines of 62 bytes each, 1240 in all, carry only 20 bytes of data, and the
    // request is still refused as too large.
    for (int i = 0; i < 20; ++i) {
        manyExtensions.append("1;").append(60, 'e').append("\r\nx\r\n");
    }
    // A bad size, a 0x prefix, a sign, an empty size, text after a space, a bare LF, data longer
    // than its size, and a trailer without a colon or ended by a bare LF give 400. For 413, 3e9 is
    // 1001 bytes and is refused from its size line alone, 1f4 plus 1f5 is 500 plus 501, and 21 hex
    // digits exceed 64 bits. A 2000-byte extension is refused though its line never ends, as is a
    // 2000-byte trailer.
    const struct {
        std::string Chunks;
        std::string StatusLine;
    } cases[] = {
        {"zz\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"0x5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"-5\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"5 x\r\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"5\nhello\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"5\r\nhelloX\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"5\r\nhello\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"5\r\nhello\r\n0\r\nNo colon\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"5\r\nhello\r\n0\r\nX-Trailer: 1\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"3e9\r\n", "HTTP/1.1 413 Content Too Large"},
        {"1f4\r\n" + std::string(500, 'b') + "\r\n1f5\r\n", "HTTP/1.1 413 Content Too Large"},
        {"fffffffffffffffffffff\r\n", "HTTP/1.1 413 Content Too Large"},
        {manyExtensions + "0\r\n\r\n", "HTTP/1.1 413 Content Too Large"},
        {"1;" + std::string(2000, 'e'), "HTTP/1.1 413 Content Too Large"},
        {"0\r\nX-Big: " + std::string(2000, 't') + "\r\n\r\n", "HTTP/1.1 413 Content Too Large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chunks.substr(0, 40));
        const std::string answer = Exchange(ChunkedPost(c.Chunks));
        EXPECT_THAT(answer, StartsWith(c.StatusLine + "\r\n"));
        // Every refusal also ends the connection, which lets ReadToEnd return.
        EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
    }
}

// A length that two readers could take in two ways is refused, so that nothing is guessed.
TEST_F(EchoChunkedBodyTest, AcceptsOnlyChunkedAsTheLastAndOnlyTransferCoding) {
    // Chunked in capitals is accepted; that case asks for close because a success would otherwise
    // keep the connection open. Content-Length beside chunked in either order, codings not ending
    // in chunked, a repeated chunked and an empty value give 400. Chunked last after another
    // coding, in one header or two, gives 501.
    const struct {
        std::string Head;
        std::string StatusLine;
    } cases[] = {
        {"Transfer-Encoding: Chunked\r\nConnection: close\r\n", "HTTP/1.1 200 OK"},
        {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "HTTP/1.1 400 Bad Request"},
        {"Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: gzip\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: chunked, gzip\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n",
         "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding:\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: gzip, chunked\r\n", "HTTP/1.1 501 Not Implemented"},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
         "HTTP/1.1 501 Not Implemented"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Head);
        const std::string answer =
            Exchange("POST /post HTTP/1.1\r\nHost: x\r\n" + c.Head + "\r\n5\r\nhello\r\n0\r\n\r\n");
        EXPECT_THAT(answer, StartsWith(c.StatusLine + "\r\n"));
        EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
    }
    // Under HTTP/1.0 the chunked framing is refused, though the answer's status line still says
    // HTTP/1.1.
    EXPECT_THAT(Exchange("POST /post HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"),
                StartsWith("HTTP/1.1 400 Bad Request\r\n"))
        << "chunked is HTTP/1.1's";
}

} // namespace
