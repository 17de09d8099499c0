// How answers are read: status line, header lines, and the body in its different framings.

#include "support/loopbackanswers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct AnswerCase {
    const char* Name;
    std::string Method;
    std::string Answer;
    // The result text, or the error text when it begins with "Error: ".
    std::string Expected;
};

std::vector<AnswerCase> AnswerCases() {
    return {
        {"HeadersAsReceivedInOrder", "GET",
         "HTTP/1.1 200 OK\r\nX-B: 2\r\nx-a:1 \r\nContent-Length: 5\r\n\r\nhello",
         ResultText("HTTP 200\r\n\r\nX-B: 2\r\nx-a:1 \r\nContent-Length: 5\r\n", "hello")},
        {"NotFoundIsAResult", "GET", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope",
         ResultText("HTTP 404\r\n\r\nContent-Length: 4\r\n", "nope")},
        {"NoHeaders", "GET", "HTTP/1.0 200 OK\r\n\r\n", ResultText("HTTP 200\r\n\r\n", "")},
        {"BareLineFeeds", "GET", "HTTP/1.1 201 Created\nA: 1\n\nbody",
         ResultText("HTTP 201\r\n\r\nA: 1\r\n", "body")},
        {"LowerCaseVersionAccepted", "GET", "http/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         ResultText("HTTP 200\r\n\r\nContent-Length: 2\r\n", "ok")},
        {"StatusLineWithoutReason", "GET", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok",
         ResultText("HTTP 200\r\n\r\nContent-Length: 2\r\n", "ok")},
        {"HeadGetsNoBody", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n",
         ResultText("HTTP 200\r\n\r\nContent-Length: 5\r\n", "")},
        {"NoContentHasNoBody", "GET", "HTTP/1.1 204 No Content\r\n\r\nstray",
         ResultText("HTTP 204\r\n\r\n", "")},
        {"NotModifiedHasNoBody", "GET", "HTTP/1.1 304 Not Modified\r\nETag: x\r\n\r\nstray",
         ResultText("HTTP 304\r\n\r\nETag: x\r\n", "")},
        {"InterimAnswerPassedOver", "GET",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         ResultText("HTTP 200\r\n\r\nContent-Length: 2\r\n", "ok")},
        {"SwitchingProtocolsIsFinal", "GET", "HTTP/1.1 101 Switching\r\nUpgrade: x\r\n\r\nraw",
         ResultText("HTTP 101\r\n\r\nUpgrade: x\r\n", "")},
        {"ReadUntilClosedWithoutLength", "GET", "HTTP/1.1 200 OK\r\n\r\nall\r\nof it",
         ResultText("HTTP 200\r\n\r\n", "all\r\nof it")},
        {"InvalidLengthReadsUntilClosed", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\nabcdef",
         ResultText("HTTP 200\r\n\r\nContent-Length: -3\r\n", "abcdef")},
        {"BodyEndsAtItsLength", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef",
         ResultText("HTTP 200\r\n\r\nContent-Length: 3\r\n", "abc")},
        {"BodyShorterThanItsLengthFails", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\ntwelve bytes",
         "Error: Connection closed after 12 of 100 body bytes"},
        {"BodyMissingEntirelyFails", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n",
         "Error: Connection closed after 0 of 30 body bytes"},
        {"HugeLengthIsNotTakenOnTrust", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 9999999999999\r\n\r\nabc",
         "Error: Connection closed after 3 of 9999999999999 body bytes"},
        {"LengthBeyondAnyIntegerReadsUntilClosed", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabc",
         ResultText("HTTP 200\r\n\r\nContent-Length: 99999999999999999999\r\n", "abc")},
        {"BinaryBodyKept", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n" + std::string("\0\xff\r\x01", 4),
         ResultText("HTTP 200\r\n\r\nContent-Length: 4\r\n", std::string("\0\xff\r\x01", 4))},
        {"ClosedWithoutAnswer", "GET", "", ResultText("HTTP 0\r\n\r\n", "")},
        {"StatusLineOnlyThenClosed", "GET", "HTTP/1.1 503 Busy",
         ResultText("HTTP 503\r\n\r\n", "")},
        {"ChunkedWithTrailersAfterTheBody", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\n\r\n5\r\nhello\r\n6;ext=1\r\n "
         "world\r\n0\r\nTrailer: t\r\nX-Sum:  5 \r\n\r\n",
         ResultText("HTTP 200\r\n\r\nTransfer-Encoding: CHUNKED\r\n", "hello world") +
             "\r\n--- Trailers ---\r\n\r\nTrailer: t\r\nX-Sum:  5 \r\n"},
        {"LastChunkThenClosed", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n",
         ResultText("HTTP 200\r\n\r\nTransfer-Encoding: chunked\r\n", "ab")},
        {"TrailersBeyondTheHeadLimitFail", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\nX-Big: " +
             std::string(std::size_t{1} << 20, 't') + "\r\n\r\n",
         "Error: Response trailers too large"},
        {"ChunkSizeWithLeadingZeros", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0000000000000000000A\r\n"
         "abcdefghij\r\n0\r\n\r\n",
         ResultText("HTTP 200\r\n\r\nTransfer-Encoding: chunked\r\n", "abcdefghij")},
        {"ChunkedBodyWithoutLastChunkFails", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n",
         "Error: Connection closed before the last chunk"},
        {"ChunkedBodyWithoutAnyChunkFails", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "Error: Connection closed before the last chunk"},
        {"ChunkSizeNotHexadecimal", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n",
         "Error: Chunk size line invalid"},
        {"ChunkSizeLineEmpty", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n\r\n0\r\n\r\n",
         "Error: Chunk size line invalid"},
        {"ChunkSizeLineTooLong", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;" + std::string(70000, 'x') +
             "\r\nab\r\n0\r\n\r\n",
         "Error: Chunk size line too long"},
        {"ChunkedInALaterTransferEncoding", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\ntransfer-encoding: Chunked\r\n\r\n"
         "2\r\nab\r\n0\r\n\r\n",
         ResultText("HTTP 200\r\n\r\nTransfer-Encoding: identity\r\ntransfer-encoding: Chunked\r\n",
                    "ab")},
        {"ChunkedLastInAListOfCodings", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip , chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         ResultText("HTTP 200\r\n\r\nTransfer-Encoding: gzip , chunked\r\n", "ab")},
        {"ChunkWithoutLineEnd", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
         "Error: Chunk line end missing"},
        {"ChunkCutShort", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc",
         "Error: Chunk line end missing"},
        {"ChunkTooBig", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000\r\n",
         "Error: Chunk too big: Got 268435456, maximum allowed size: 268435455"},
        {"ChunkSizeFarBeyondTheLimitShownWhole", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\n",
         "Error: Chunk too big: Got 1152921504606846976, maximum allowed size: 268435455"},
        {"ChunkSizeOfTwentyHexDigits", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n",
         "Error: Chunk too big: Got more than 18446744073709551615, maximum allowed size: "
         "268435455"},
        {"RepeatedEqualLengthsTaken", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 3, 03\r\n\r\nabcdef",
         ResultText("HTTP 200\r\n\r\nContent-Length: 3\r\nContent-Length: 3, 03\r\n", "abc")},
        {"DifferentLengthsOnTwoLinesFail", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcdef",
         "Error: Content-Length given with different values: 3 and 4"},
        {"DifferentLengthsInAListFail", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 3, 3, x4\r\n\r\nabcdef",
         "Error: Content-Length given with different values: 3 and x4"},
        {"LengthWithChunkedFails", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n"
         "2\r\nab\r\n0\r\n\r\n",
         "Error: Content-Length given together with Transfer-Encoding: chunked"},
        {"GarbageStatusLine", "GET", "garbage here\r\n\r\n",
         "Error: Invalid protocol version in response: \"GARBAGE\""},
        {"EmptyStatusLine", "GET", "\r\nHTTP/1.1 200 OK\r\n\r\n",
         "Error: Invalid protocol version in response: \"\""},
        {"StatusCodeNotANumber", "GET", "HTTP/1.1 2OO OK\r\n\r\n",
         "Error: Invalid response status code: 2OO"},
        {"StatusCodeMissing", "GET", "HTTP/1.1\r\n\r\n", "Error: Invalid response status code: "},
        {"StatusCodeTooLarge", "GET", "HTTP/1.1 99999999999999999999 OK\r\n\r\n",
         "Error: Invalid response status code: 99999999999999999999"},
        {"ControlBytesInStatusCodeEscaped", "GET", "HTTP/1.1 2\x1B[2J\0\x7F\tx OK\r\n\r\n"s,
         "Error: Invalid response status code: 2\\x1B[2J\\x00\\x7F\tx"},
        {"ControlBytesInProtocolEscaped", "GET", "\x1B]0;title\aHTTP/1.1 200 OK\r\n\r\n",
         "Error: Invalid protocol version in response: \"\\x1B]0;TITLE\\x07HTTP/1.1\""},
    };
}

class AnswerTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, GivesThisResultOrError) {
    const AnswerCase& c = GetParam();
    LoopbackServer server({c.Answer});
    const RequestOutcome outcome = ExecuteRequest(WithHost(c.Method + " http://{host}/", server));
    if (c.Expected.starts_with("Error: ")) {
        EXPECT_EQ(outcome.ErrorText, c.Expected);
        EXPECT_EQ(outcome.ResultText, "");
    } else {
        EXPECT_EQ(outcome.ErrorText, "");
        EXPECT_EQ(outcome.ResultText, c.Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerTest, testing::ValuesIn(AnswerCases()),
                         [](const testing::TestParamInfo<AnswerCase>& info) {
                             return std::string(info.param.Name);
                         });

// The head of a response, status line and line ends included, may take up to 1 MiB.
constexpr std::size_t HeadLimit = std::size_t{1} << 20;

TEST(AnswerTest, HeaderLineFillingTheWholeHeadIsKept) {
    const std::string start = "HTTP/1.1 200 OK\r\nX-Big: ";
    const std::string end = "\r\nContent-Length: 2\r\n\r\n";
    const std::string value(HeadLimit - start.size() - end.size(), 'v');
    LoopbackServer server({start + value + end + "ok"});
    const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(outcome.ResultText,
              ResultText("HTTP 200\r\n\r\nX-Big: " + value + "\r\nContent-Length: 2\r\n", "ok"));
}

TEST(AnswerTest, HeadBeyondTheLimitFails) {
    std::string manyLines = "HTTP/1.1 200 OK\r\n";
    while (manyLines.size() <= HeadLimit) {
        manyLines += "X-Filler: " + std::string(100, 'f') + "\r\n";
    }
    const std::string interimThenFinal =
        "HTTP/1.1 100 Continue\r\nX-A: " + std::string(HeadLimit / 2, 'a') +
        "\r\n\r\nHTTP/1.1 200 OK\r\nX-B: " + std::string(HeadLimit / 2, 'b') + "\r\n\r\n";
    LoopbackServer server({manyLines + "\r\n",
                           "HTTP/1.1 200 OK\r\nX-Endless: " + std::string(3 * HeadLimit, 'e'),
                           interimThenFinal});
    for (int answer = 0; answer < 3; ++answer) {
        const RequestOutcome outcome = ExecuteRequest(WithHost("GET http://{host}/", server));
        EXPECT_EQ(outcome.ErrorText, "Error: Response header too large") << "answer " << answer;
    }
}

TEST(AnswerTest, LargeBodiesArriveWholeInEveryFraming) {
    std::string body(5 << 20, 'x');
    for (std::size_t i = 0; i < body.size(); i += 4093) {
        body[i] = static_cast<char>('a' + i % 26);
    }
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (std::size_t at = 0; at < body.size(); at += 300000) {
        const std::string piece = body.substr(at, 300000);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", piece.size());
        chunked += std::string(size) + "\r\n" + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    LoopbackServer server({OkAnswer(body), "HTTP/1.1 200 OK\r\n\r\n" + body, chunked});
    for (int framing = 0; framing < 3; ++framing) {
        const RequestOutcomeParts outcome =
            ExecuteRequestParts(WithHost("GET http://{host}/", server));
        EXPECT_EQ(outcome.ErrorText, "");
        EXPECT_TRUE(outcome.ResultBody.View() == body) << "framing " << framing;
    }
}

} // namespace
