// Every hop of a request as it went over the wire, with its timings, and the text that shows
// it with credentials masked.
#include "request/exchangetext.h"
#include "support/loopbackanswers.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ExchangeHops, EachHopKeepsWhatWasSentAndReceivedWithSaneTimings) {
    LoopbackServer server({RedirectAnswer(303, "/next", "X-Step: 1\r\n"), OkAnswer("done")});

    const RequestOutcome outcome = ExecuteRequest(
        WithHost("POST http://u:secret@{host}/start\nAuthorization: Bearer abc\n\nbody", server));

    ASSERT_EQ(outcome.ErrorText, "");
    ASSERT_EQ(outcome.Hops.size(), 2u);
    const ExchangeHop& first = outcome.Hops[0];
    EXPECT_EQ(first.RequestHead.rfind("POST /start HTTP/1.1\r\n", 0), 0u);
    EXPECT_TRUE(first.RequestHead.ends_with("\r\n"));
    EXPECT_EQ(server.Request(0), first.RequestHead + "\r\nbody") << "byte for byte";
    EXPECT_EQ(first.RequestBodyBytes, 4u);
    EXPECT_EQ(first.StatusLine, "HTTP/1.1 303 Moved");
    EXPECT_EQ(first.ResponseHeaders.Value("X-Step"), "1");
    EXPECT_EQ(first.RemoteAddress, "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(outcome.Hops[1].RequestHead.rfind("GET /next HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(outcome.Hops[1].RequestBodyBytes, 0u);
    EXPECT_EQ(outcome.BodyBytes, 4u);
    std::chrono::microseconds parts{0};
    for (const ExchangeHop& hop : outcome.Hops) {
        const HopTimings& t = hop.Timings;
        for (const auto stage : {t.Lookup, t.Connect, t.Tls, t.FirstByte, t.Download}) {
            EXPECT_GE(stage.count(), 0);
        }
        EXPECT_EQ(t.Tls.count(), 0) << "no TLS over plain HTTP";
        parts += t.Lookup + t.Connect + t.FirstByte + t.Download;
    }
    EXPECT_GE(outcome.Total, parts) << "the total covers every stage";
}

TEST(ExchangeHops, TheTextShowsBothDirectionsAndMasksCredentialsUnlessRevealed) {
    ExchangeHop hop;
    hop.RequestHead = "GET /a HTTP/1.1\r\nHost: h\r\nAuthorization: Basic dTpz\r\n"
                      "Proxy-Authorization: xyz\r\n";
    hop.RequestBodyBytes = 3;
    hop.StatusLine = "HTTP/1.1 200 OK";
    hop.ResponseHeaders = HeaderList{"Content-Length: 2"};
    hop.Timings.FirstByte = std::chrono::microseconds(1500);
    hop.RemoteAddress = "[::1]:8080";

    EXPECT_EQ(ExchangeText({hop}, std::chrono::microseconds(2000), false),
              "> GET /a HTTP/1.1\r\n> Host: h\r\n> Authorization: Basic ***\r\n"
              "> Proxy-Authorization: ***\r\n* 3 body bytes sent\r\n< HTTP/1.1 200 OK\r\n"
              "< Content-Length: 2\r\n* Connected to [::1]:8080\r\n"
              "* lookup 0.0 ms, connect 0.0 ms, first byte 1.5 ms, download 0.0 ms\r\n"
              "* total 2.0 ms\r\n");
    EXPECT_NE(ExchangeText({hop}, {}, true).find("> Authorization: Basic dTpz\r\n"),
              std::string::npos);
}

TEST(ExchangeHops, DurationsAndSizesReadAtAGlance) {
    using std::chrono::microseconds;
    const std::pair<microseconds, const char*> durations[] = {{microseconds(400), "0.4 ms"},
                                                              {microseconds(184'300), "184 ms"},
                                                              {microseconds(1'230'000), "1.2 s"}};
    for (const auto& [duration, text] : durations) {
        EXPECT_EQ(DurationText(duration), text);
    }
    const std::pair<std::size_t, const char*> sizes[] = {
        {512, "512 B"}, {12'700, "12.4 KB"}, {3'250'000, "3.1 MB"}};
    for (const auto& [bytes, text] : sizes) {
        EXPECT_EQ(SizeText(bytes), text);
    }
}

TEST(ExchangeHops, ASavedAnswerIsNamedByContentDispositionElseByTheUrl) {
    const auto hopOf = [](std::string requestLine, HeaderList headers) {
        ExchangeHop hop;
        hop.RequestHead = std::move(requestLine) + "\r\nHost: h\r\n";
        hop.ResponseHeaders = std::move(headers);
        return hop;
    };
    const std::pair<ExchangeHop, const char*> cases[] = {
        {hopOf("GET /files/report.pdf?x=1 HTTP/1.1", {}), "report.pdf"},
        {hopOf("GET / HTTP/1.1", {}), "answer"},
        {hopOf("GET /a HTTP/1.1", {"Content-Disposition: attachment; filename=\"q 1.csv\""}),
         "q 1.csv"},
        {hopOf("GET /a HTTP/1.1", {"Content-Disposition: attachment; filename=../../evil"}),
         "evil"},
    };
    for (const auto& [hop, name] : cases) {
        EXPECT_EQ(SuggestedFileName({hop}), name) << hop.RequestHead;
    }
    EXPECT_EQ(SuggestedFileName({}), "answer");
}

TEST(ExchangeHops, TheTextSaysHowTheBodyWasDecodedAndShowsItsTrailers) {
    ExchangeHop decoded;
    decoded.StatusLine = "HTTP/1.1 200 OK";
    decoded.ResponseHeaders = HeaderList{"Content-Encoding: gzip"};
    decoded.Decoding = {"gzip", 593, 1234, ""};
    decoded.ResponseTrailers = HeaderList{"X-Sum: 5", "X-Time: 7"};
    ExchangeHop undecoded;
    undecoded.StatusLine = "HTTP/1.1 200 OK";
    undecoded.ResponseHeaders = HeaderList{"Content-Encoding: zstd"};
    undecoded.Decoding.NotDecoded = "no decoder for zstd";

    EXPECT_NE(ExchangeText({decoded}, {}, false)
                  .find("< Content-Encoding: gzip\r\n* Body decoded from gzip, 593 B -> 1.2 KB\r\n"
                        "* Trailers:\r\n< X-Sum: 5\r\n< X-Time: 7\r\n* lookup "),
              std::string::npos);
    EXPECT_NE(ExchangeText({undecoded}, {}, false)
                  .find("< Content-Encoding: zstd\r\n* Body left as received: no decoder for "
                        "zstd\r\n* lookup "),
              std::string::npos);
}

} // namespace
