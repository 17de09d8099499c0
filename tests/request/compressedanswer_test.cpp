// Answers in content codings: decoded as they arrive, within a limit, with the bytes as received
// kept for saving; codings that are not decoded leave the body as it came.

#include "request/exchangetext.h"
#include "support/compressedbodies.h"
#include "support/loopbackanswers.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Two hundred nearly identical lines, so the text compresses well and is long enough that one-byte
// chunks feed a decoder many times.
const std::string Plain = [] {
    std::string text;
    for (int line = 0; line < 200; ++line) {
        text.append("line ").append(std::to_string(line)).append(" of an answer that repeats\n");
    }
    return text;
}();

// `body` in chunks of `size` bytes and the last chunk.
std::string Chunked(std::string_view body, std::size_t size) {
    std::string chunks;
    for (std::size_t at = 0; at < body.size(); at += size) {
        const std::string_view piece = body.substr(at, size);
        char line[32];
        // The chunk size goes out in hex with no leading zeros, so a 26-byte piece gets the line
        // "1a\r\n".
        std::snprintf(line, sizeof line, "%zx\r\n", piece.size());
        chunks.append(line).append(piece).append("\r\n");
    }
    // The chunk of size zero with an empty trailer ends the body; without it the answer would
    // never finish.
    return chunks.append("0\r\n\r\n");
}

// The caller sets up the server's answers in the order the calls to Get use them.
RequestOutcomeParts Get(LoopbackServer& server, const RequestOptions& options = {}) {
    return ExecuteRequestParts(WithHost("GET http://{host}/", server), options);
}

struct CodingCase {
    const char* Name;
    // The Content-Encoding lines, and the body as the server sends it.
    std::string Headers;
    std::string Coded;
    // The codings decoded, as the exchange names them.
    std::string From;
};

// A positive MAX_WBITS gives a zlib-wrapped deflate stream and a negative one gives raw deflate,
// so both forms of "deflate" are covered. Codings are listed in the order they were applied, so
// "gzip, br" is undone by decoding br first. "identity" adds nothing to From, and codings split
// over two header lines join in order. Two gzip members placed back to back must decode as one
// body.
std::vector<CodingCase> CodingCases() {
    return {
        {"Gzip", "Content-Encoding: gzip\r\n", Gzipped(Plain), "gzip"},
        {"XGzipInAnyCase", "Content-Encoding: X-Gzip\r\n", Gzipped(Plain), "X-Gzip"},
        {"ZlibDeflate", "Content-Encoding: deflate\r\n", Deflated(Plain, MAX_WBITS), "deflate"},
        {"RawDeflate", "Content-Encoding: deflate\r\n", Deflated(Plain, -MAX_WBITS), "deflate"},
        {"Brotli", "Content-Encoding: br\r\n", BrotliCompressed(Plain), "br"},
        {"GzipThenBrotliUndoneLastFirst", "Content-Encoding: gzip, br\r\n",
         BrotliCompressed(Gzipped(Plain)), "gzip, br"},
        {"CodingsOnTwoLinesIdentityIgnored",
         "Content-Encoding: identity, deflate\r\ncontent-encoding: gzip\r\n",
         Gzipped(Deflated(Plain, -MAX_WBITS)), "deflate, gzip"},
        {"GzipOfTwoMembers", "Content-Encoding: gzip\r\n",
         Gzipped(Plain.substr(0, 1000)) + Gzipped(Plain.substr(1000)), "gzip"},
    };
}

class CodingTest : public testing::TestWithParam<CodingCase> {};

// One-byte chunks hand the decoder its bytes one at a time.
TEST_P(CodingTest, DecodedAsItArrivesWithALengthOrInChunks) {
    const CodingCase& c = GetParam();
    const std::string head = "HTTP/1.1 200 OK\r\n" + c.Headers;
    // Answer one gives the coded body with a Content-Length; answer two gives it in one-byte
    // chunks. The loop below asks for them in that same order.
    LoopbackServer server(
        {head + "Content-Length: " + std::to_string(c.Coded.size()) + "\r\n\r\n" + c.Coded,
         head + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(c.Coded, 1)});
    for (const char* framing : {"length", "chunked"}) {
        const RequestOutcomeParts outcome = Get(server);
        ASSERT_EQ(outcome.ErrorText, "") << framing;
        EXPECT_TRUE(outcome.ResultBody.View() == Plain) << framing;
        // ReceivedBody keeps the coded bytes that arrived on the wire, while ResultBody holds the
        // decoded text.
        EXPECT_TRUE(outcome.ReceivedBody == c.Coded) << framing;
        EXPECT_NE(outcome.ResultHead.find("\r\n" + c.Headers), std::string::npos)
            << "the head shows the codings as received";
        // Decoding facts are kept per hop, and the last hop is the one whose answer became the
        // result.
        const BodyDecoding& decoding = outcome.Hops.back().Decoding;
        EXPECT_EQ(decoding.From, c.From);
        EXPECT_EQ(decoding.ReceivedBytes, c.Coded.size());
        EXPECT_EQ(decoding.DecodedBytes, Plain.size());
        EXPECT_EQ(decoding.NotDecoded, "");
    }
}

// Test names come from Name, so each Name must be a valid test name: letters and digits only.
INSTANTIATE_TEST_SUITE_P(Cases, CodingTest, testing::ValuesIn(CodingCases()),
                         [](const testing::TestParamInfo<CodingCase>& info) {
                             return std::string(info.param.Name);
                         });

struct BrokenCase {
    const char* Name;
    std::string Codings;
    std::string Coded;
    std::string Error;
};

// After a complete gzip member, any further bytes are read as the header of another member, so
// stray bytes fail with "incorrect header check". After deflate or br, the same kind of bytes fail
// with "data after its end". In InnerCodingCutShort the br layer is whole and the gzip inside it
// is cut short, so the error names gzip. Five codings are refused before anything is decoded,
// because at most four are decoded.
std::vector<BrokenCase> BrokenCases() {
    const std::string gzip = Gzipped(Plain);
    const std::string br = BrotliCompressed(Plain);
    return {
        {"NotGzip", "gzip", "plain text, not gzip",
         "Error: Could not decode the gzip body: incorrect header check"},
        {"GzipCutShort", "gzip", gzip.substr(0, gzip.size() / 2),
         "Error: Could not decode the gzip body: it ends early"},
        {"GzipFollowedByOtherBytes", "gzip", gzip + "stray",
         "Error: Could not decode the gzip body: incorrect header check"},
        {"DeflateFollowedByMoreBytes", "deflate", Deflated(Plain, MAX_WBITS) + "x",
         "Error: Could not decode the deflate body: data after its end"},
        {"OneByteOfDeflate", "deflate", "x",
         "Error: Could not decode the deflate body: it ends early"},
        {"NotBrotli", "br", "plain text, not brotli",
         "Error: Could not decode the br body: invalid data"},
        {"BrotliCutShort", "br", br.substr(0, br.size() / 2),
         "Error: Could not decode the br body: it ends early"},
        {"BrotliFollowedByMoreBytes", "br", br + "x",
         "Error: Could not decode the br body: data after its end"},
        {"InnerCodingCutShort", "gzip, br", BrotliCompressed(gzip.substr(0, 100)),
         "Error: Could not decode the gzip body: it ends early"},
        {"TooManyCodings", "gzip, gzip, gzip, gzip, gzip", "x",
         "Error: Too many content codings for one body: 5, at most 4 are decoded"},
    };
}

class BrokenCodingTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenCodingTest, FailsTheRequest) {
    const BrokenCase& c = GetParam();
    LoopbackServer server({OkAnswer(c.Coded, "Content-Encoding: " + c.Codings + "\r\n")});
    const RequestOutcomeParts outcome = Get(server);
    EXPECT_EQ(outcome.ErrorText, c.Error);
    // A failed decode leaves no partial body in the result.
    EXPECT_EQ(outcome.ResultBody.Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenCodingTest, testing::ValuesIn(BrokenCases()),
                         [](const testing::TestParamInfo<BrokenCase>& info) {
                             return std::string(info.param.Name);
                         });

struct UndecodedCase {
    const char* Name;
    std::string Answer;
    std::string Body;
    // The exchange's note on why the body is as received; empty for none.
    std::string Note;
};

// An unknown coding anywhere in the list leaves the whole body undecoded, even when the other
// codings are known. A 206 part of a gzip body is not decoded either, since a slice of a stream
// cannot be decoded alone. An empty body has nothing to decode and gets no note.
std::vector<UndecodedCase> UndecodedCases() {
    const std::string gzip = Gzipped(Plain);
    return {
        {"UnknownCoding", OkAnswer("zstd bytes", "Content-Encoding: zstd\r\n"), "zstd bytes",
         "no decoder for zstd"},
        {"UnknownAmongKnownOnes", OkAnswer(gzip, "Content-Encoding: gzip, compress\r\n"), gzip,
         "no decoder for compress"},
        {"PartOfACodedBody",
         "HTTP/1.1 206 Partial Content\r\nContent-Encoding: gzip\r\nContent-Range: bytes "
         "0-9/99\r\nContent-Length: 10\r\n\r\n" +
             gzip.substr(0, 10),
         gzip.substr(0, 10), "a part (206) of a body in gzip"},
        {"EmptyBody", OkAnswer("", "Content-Encoding: gzip\r\n"), "", ""},
    };
}

class UndecodedTest : public testing::TestWithParam<UndecodedCase> {};

TEST_P(UndecodedTest, BodyStaysAsReceivedWithANote) {
    const UndecodedCase& c = GetParam();
    LoopbackServer server({c.Answer});
    const RequestOutcomeParts outcome = Get(server);
    ASSERT_EQ(outcome.ErrorText, "");
    EXPECT_TRUE(outcome.ResultBody.View() == c.Body);
    // ReceivedBody is filled only when decoding changed the body. Here ResultBody already holds
    // the bytes as received.
    EXPECT_EQ(outcome.ReceivedBody, std::nullopt) << "the body is the bytes as received";
    EXPECT_EQ(outcome.Hops.back().Decoding.From, "");
    EXPECT_EQ(outcome.Hops.back().Decoding.NotDecoded, c.Note);
    // The exchange text carries the "Body left as received" line exactly when there is a note, and
    // not for the empty body.
    const std::string exchange = ExchangeText(outcome.Hops, outcome.Total, false);
    EXPECT_EQ(exchange.find("* Body left as received: " + c.Note + "\r\n") != std::string::npos,
              !c.Note.empty())
        << exchange;
}

INSTANTIATE_TEST_SUITE_P(Cases, UndecodedTest, testing::ValuesIn(UndecodedCases()),
                         [](const testing::TestParamInfo<UndecodedCase>& info) {
                             return std::string(info.param.Name);
                         });

// A few kilobytes that decode into a megabyte more than the limit fail where they reach it;
// a body of the limit exactly is taken.
TEST(CompressedAnswerTest, DecodingStopsAtTheLimit) {
    // The limit is 1 MiB. The bomb is 2 MiB of zeros, so decoding must stop after the first 1 MiB,
    // well before the end. The error names the limit as "1.0 MB".
    constexpr std::size_t Limit = std::size_t{1} << 20;
    const std::string atLimit(Limit, '\0');
    const std::string beyond(Limit + (std::size_t{1} << 20), '\0');
    const std::pair<const char*, std::string (*)(std::string_view)> codings[] = {
        {"gzip", Gzipped}, {"br", BrotliCompressed}};
    for (const auto& [coding, encode] : codings) {
        const std::string header = std::string("Content-Encoding: ") + coding + "\r\n";
        const std::string bomb = encode(beyond);
        // A coded body this small makes sure the request fails because of the decode limit and not
        // because of how many bytes were sent.
        ASSERT_LT(bomb.size(), std::size_t{8} << 10) << coding;
        // The body exactly at the limit is served first and the bomb second, matching the two Get
        // calls below.
        LoopbackServer server({OkAnswer(encode(atLimit), header), OkAnswer(bomb, header)});

        const RequestOutcomeParts taken = Get(server, {.MaxDecodedBody = Limit});
        EXPECT_EQ(taken.ErrorText, "") << coding;
        EXPECT_EQ(taken.ResultBody.Size(), Limit) << coding;

        const RequestOutcomeParts refused = Get(server, {.MaxDecodedBody = Limit});
        EXPECT_EQ(refused.ErrorText, std::string("Error: Body decoded from ") + coding +
                                         " exceeds the limit of 1.0 MB");
    }
}

// Saving the answer offers the bytes as they came; the decoded ones are at hand as well, in
// the result text or, when that shows them re-indented, beside it.
TEST(CompressedAnswerTest, TheOutcomeKeepsTheBytesAsReceivedAndDecoded) {
    const std::string json = R"({"a":[1,2]})";
    const std::string codedJson = Gzipped(json);
    const std::string codedText = BrotliCompressed("plain text");
    LoopbackServer server(
        {OkAnswer(codedJson, "Content-Type: application/json\r\nContent-Encoding: gzip\r\n"),
         OkAnswer(codedText, "Content-Encoding: br\r\n")});

    // JSON is shown re-indented, so the result text differs from both the received bytes and the
    // decoded bytes. That is why DecodedBody is also given beside it.
    const RequestOutcome laidOut = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_EQ(laidOut.ResultText,
              ResultText("HTTP 200\r\n\r\nContent-Type: application/json\r\nContent-Encoding: "
                         "gzip\r\nContent-Length: " +
                             std::to_string(codedJson.size()) + "\r\n",
                         "{\r\n  \"a\" : [\r\n    1,\r\n    2\r\n  ]\r\n}"));
    EXPECT_TRUE(laidOut.BodyReformatted);
    EXPECT_TRUE(laidOut.OriginalBody == codedJson);
    EXPECT_EQ(laidOut.DecodedBody, json);
    EXPECT_EQ(laidOut.BodyBytes, json.size());

    // The br answer is not JSON and is shown as decoded, which still differs from what arrived, so
    // BodyReformatted is set. ResultText sliced from HeadBytes for BodyBytes gives the decoded
    // text.
    const RequestOutcome asDecoded = ExecuteRequest(WithHost("GET http://{host}/", server));
    EXPECT_TRUE(asDecoded.BodyReformatted) << "the result does not show the bytes as received";
    EXPECT_TRUE(asDecoded.OriginalBody == codedText);
    EXPECT_EQ(asDecoded.DecodedBody, "plain text");
    EXPECT_EQ(asDecoded.ResultText.substr(asDecoded.HeadBytes, asDecoded.BodyBytes), "plain text");
}

} // namespace
