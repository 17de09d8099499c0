// A chunked body taken apart as its bytes arrive, in pieces of any size.

#include "echo/chunkedbodyreader.h"

#include <gtest/gtest.h>

namespace {

TEST(ChunkedBodyReaderTest, ReadsTheSameBodyWhateverPiecesItArrivesIn) {
    const std::string data = "hello" + std::string(26, 'z');
    const std::string next = "GET /get HTTP/1.1\r\n";
    const std::string sent = "5;note=\"a b\"\r\nhello\r\n01A\r\n" + std::string(26, 'z') +
                             "\r\n0\r\nX-Sum: 1\r\n\r\n" + next;
    // Every piece size from one byte up to the whole message is tried, so a boundary falls inside
    // each size line, extension, data run, line end and trailer; 01A is hex for the 26 z's.
    for (std::size_t piece = 1; piece <= sent.size(); ++piece) {
        SCOPED_TRACE(piece);
        ChunkedBodyReader reader(data.size(), 100);
        std::string received;
        for (std::size_t at = 0; at < sent.size(); at += piece) {
            received.append(sent, at, piece);
            // Only as many leading bytes as Read reports taken are dropped, so an unfinished line
            // is offered again together with the next piece.
            received.erase(0, reader.Read(received));
        }
        EXPECT_EQ(reader.ErrorStatus(), 0) << reader.Problem();
        EXPECT_TRUE(reader.Complete());
        EXPECT_EQ(reader.Body(), data);
        EXPECT_EQ(received, next) << "what follows the body is left for the next request";
    }
}

} // namespace
