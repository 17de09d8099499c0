// Answers read as they arrive: each piece of the body reaches the hook before the server has
// sent the next, whatever the framing or coding; an answer ended midway keeps what came; a
// body that is kept only by its tail says how much was dropped.

#include "request/cancelsignal.h"
#include "request/cutshortanswer.h"
#include "request/responsereader.h"
#include "request/tcpsocket.h"
#include "support/steppedserver.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

const std::vector<std::string> Events = {"data: one\n\n", "event: two\ndata: 2\n\n",
                                         "data: three\n\n"};

std::string Chunk(std::string_view bytes) {
    char line[32];
    std::snprintf(line, sizeof line, "%zx\r\n", bytes.size());
    return std::string(line).append(bytes).append("\r\n");
}

// Each event compressed so that it decodes whole as soon as it has arrived (a sync flush
// after it), as a server that streams gzip sends it; the last piece ends the gzip member.
std::vector<std::string> GzippedPieces(const std::vector<std::string>& events) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at <= events.size(); ++at) {
        const std::string_view event = at < events.size() ? events[at] : std::string_view();
        std::string coded(deflateBound(&stream, event.size()) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(event.data()));
        stream.avail_in = static_cast<uInt>(event.size());
        stream.next_out = reinterpret_cast<Bytef*>(coded.data());
        stream.avail_out = static_cast<uInt>(coded.size());
        deflate(&stream, at < events.size() ? Z_SYNC_FLUSH : Z_FINISH);
        coded.resize(coded.size() - stream.avail_out);
        pieces.push_back(coded);
    }
    deflateEnd(&stream);
    return pieces;
}

std::string Joined(const std::vector<std::string>& pieces, std::size_t count) {
    std::string joined;
    for (std::size_t at = 0; at < count; ++at) {
        joined.append(pieces[at]);
    }
    return joined;
}

class StreamedBodyTest : public testing::Test {
protected:
    void Connect(const CancelSignal* cancel = nullptr) {
        Socket = TcpSocket::Connect({"127.0.0.1", Server.port()}, cancel,
                                    std::chrono::milliseconds(3000));
        Server.Accept();
        Reader = std::make_unique<ResponseReader>(*Socket);
    }

    ResponseBody Read(const std::string& headers, BodyStreamSettings settings) {
        const ResponseHead head = Reader->ReadHead();
        EXPECT_EQ(head.StatusCode, 200) << headers;
        return Reader->ReadBody(head, "GET", settings);
    }

    static BodyStreamSettings Settings() {
        return {.MaxDecoded = 1 << 20, .KeptReceived = 1 << 20};
    }

    SteppedServer Server;
    std::unique_ptr<TcpSocket> Socket;
    std::unique_ptr<ResponseReader> Reader;
};

struct FramingCase {
    const char* Name;
    std::string Headers;
    // What carries each event on the wire, and what ends the body after the last one.
    std::vector<std::string> Pieces;
    std::string Ending;
    bool CloseAtEnd = false;
};

std::vector<FramingCase> FramingCases() {
    std::vector<std::string> chunks;
    for (const std::string& event : Events) {
        chunks.push_back(Chunk(event));
    }
    std::vector<std::string> gzipped = GzippedPieces(Events);
    const std::string gzipEnd = gzipped.back();
    gzipped.pop_back();
    std::vector<std::string> gzippedChunks;
    for (const std::string& piece : gzipped) {
        gzippedChunks.push_back(Chunk(piece));
    }
    return {
        {"Chunked", "Transfer-Encoding: chunked\r\n", chunks, "0\r\n\r\n"},
        {"UntilTheConnectionEnds", "", Events, "", true},
        {"WithContentLength",
         "Content-Length: " + std::to_string(Joined(Events, Events.size()).size()) + "\r\n", Events,
         ""},
        {"GzipUntilTheConnectionEnds", "Content-Encoding: gzip\r\n", gzipped, gzipEnd, true},
        {"GzipChunked", "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", gzippedChunks,
         Chunk(gzipEnd) + "0\r\n\r\n"},
    };
}

class StreamedFramingTest : public StreamedBodyTest,
                            public testing::WithParamInterface<FramingCase> {};

TEST_P(StreamedFramingTest, EachEventArrivesBeforeTheNextIsSent) {
    const FramingCase& framing = GetParam();
    Connect();
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n" + framing.Headers + "\r\n";
    Server.Send(head + framing.Pieces.front());
    std::string arrived;
    std::size_t sent = 1;
    std::vector<std::string> seenWhole;
    BodyStreamSettings settings = Settings();
    // The next event goes out only once the ones before it have arrived whole: a reader that
    // held bytes back would wait here for good.
    settings.OnBytes = [&](std::string_view bytes) {
        arrived.append(bytes);
        if (arrived != Joined(Events, sent)) {
            return;
        }
        seenWhole.push_back(arrived);
        if (sent < framing.Pieces.size()) {
            Server.Send(framing.Pieces[sent]);
        } else {
            Server.Send(framing.Ending);
        }
        if (sent == framing.Pieces.size() && framing.CloseAtEnd) {
            Server.Close();
        }
        ++sent;
    };
    const ResponseBody body = Read(framing.Headers, settings);
    EXPECT_EQ(body.Bytes.View(), Joined(Events, Events.size()));
    EXPECT_EQ(seenWhole,
              (std::vector<std::string>{Joined(Events, 1), Joined(Events, 2), Joined(Events, 3)}));
}

INSTANTIATE_TEST_SUITE_P(Framings, StreamedFramingTest, testing::ValuesIn(FramingCases()),
                         [](const auto& info) { return info.param.Name; });

TEST_F(StreamedBodyTest, AnAnswerEndedMidwayKeepsTheEventsThatCame) {
    CancelSignal signal;
    Connect(&signal);
    Server.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                "Transfer-Encoding: chunked\r\n\r\n" +
                Chunk(Events[0]));
    std::string arrived;
    BodyStreamSettings settings = Settings();
    settings.OnBytes = [&](std::string_view bytes) {
        arrived.append(bytes);
        if (arrived == Events[0]) {
            Server.Send(Chunk(Events[1]));
        } else if (arrived == Joined(Events, 2)) {
            signal.EndAnswer();
        }
    };
    try {
        Read("", settings);
        FAIL() << "the answer never ends on its own";
    } catch (const CutShortAnswer& cut) {
        EXPECT_EQ(cut.Head.StatusCode, 200);
        EXPECT_EQ(cut.Body->Bytes.View(), Joined(Events, 2));
        EXPECT_EQ(cut.Body->ReceivedBytes, Joined(Events, 2).size());
        EXPECT_EQ(cut.Message(), "Request cancelled");
    }
    EXPECT_TRUE(signal.EndsAnswer());
    EXPECT_FALSE(Reader->CanReadAnother());
}

TEST_F(StreamedBodyTest, EndingBeforeTheHeadArrivedCancels) {
    CancelSignal signal(CancelSignal::Effect::EndAnswer);
    Connect(&signal);
    signal.Cancel("Request timed out after 1 s");
    try {
        Reader->ReadHead();
        FAIL() << "no head was sent";
    } catch (const CutShortAnswer&) {
        FAIL() << "there was no answer to keep";
    } catch (const Failure& error) {
        EXPECT_EQ(error.Message(), "Request timed out after 1 s");
    }
    EXPECT_TRUE(signal.EndsAnswer());
}

struct TailCase {
    const char* Name;
    std::string ContentType;
    std::string Body;
    std::size_t KeepLast;
    std::string Kept;
};

class KeptTailTest : public StreamedBodyTest, public testing::WithParamInterface<TailCase> {};

TEST_P(KeptTailTest, KeepsTheTailAndCountsWhatWasDropped) {
    const TailCase& tail = GetParam();
    Connect();
    Server.Send("HTTP/1.1 200 OK\r\nContent-Type: " + tail.ContentType + "\r\n\r\n" + tail.Body);
    Server.Close();
    BodyStreamSettings settings = Settings();
    settings.KeepLast = tail.KeepLast;
    const ResponseBody body = Read("", settings);
    EXPECT_EQ(body.Bytes.View(), tail.Kept);
    EXPECT_EQ(body.DroppedBytes, tail.Body.size() - tail.Kept.size());
    EXPECT_EQ(body.ReceivedBytes, tail.Body.size());
}

INSTANTIATE_TEST_SUITE_P(
    Tails, KeptTailTest,
    testing::Values(
        // The next event starts soon after the cut: the tail starts with it.
        TailCase{"AtAnEventsEnd", "text/event-stream", "data: 1\n\ndata: 22\n\ndata: 333\n\n", 24,
                 "data: 22\n\ndata: 333\n\n"},
        TailCase{"AtAnEventsEndWithCrLf", "text/event-stream; charset=utf-8",
                 "data: 1\r\n\r\ndata: 22\r\n\r\n", 16, "data: 22\r\n\r\n"},
        // No line ends near the cut: exactly the last bytes.
        TailCase{"NoLineNear", "application/x-ndjson",
                 Joined(std::vector<std::string>(10, "{\"n\":1234}\n"), 10), 22,
                 "{\"n\":1234}\n{\"n\":1234}\n"},
        TailCase{"AnyOtherType", "text/plain", "0123456789abcdefghij", 5, "fghij"}),
    [](const auto& info) { return info.param.Name; });

} // namespace
