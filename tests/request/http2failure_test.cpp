// HTTP/2 failures: a GOAWAY or RST_STREAM instead of an answer, a stream the server did not
// process going once more on a new connection, a server that does not speak HTTP/2, and the
// read timeout and cancel on a stream that stays silent.

#include "request/cancelsignal.h"
#include "request/canceltimer.h"
#include "request/httpexchange.h"
#include "support/http2testserver.h"
#include "support/loopbackserver.h"
#include "text/failure.h"

#include <chrono>
#include <gtest/gtest.h>
#include <nghttp2/nghttp2.h>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The message the exchange fails with; empty when it does not fail.
std::string FailureOf(const std::string& url, RequestOptions options = {}) {
    options.Version = HttpVersion::Http2;
    try {
        PerformExchange({"GET", url, {}, false, {}}, options);
    } catch (const Failure& failure) {
        return failure.Message();
    }
    return {};
}

struct StoppedStream {
    const char* Name;
    Http2Answer Answer;
    const char* Message;
};

class Http2StoppedStreamTest : public testing::TestWithParam<StoppedStream> {};

TEST_P(Http2StoppedStreamTest, FailsNamingTheCode) {
    Http2TestServer server({GetParam().Answer});
    EXPECT_EQ(FailureOf(server.Url("/")), GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Http2StoppedStreamTest,
    testing::Values(
        StoppedStream{"Reset", Http2Answer::Reset(NGHTTP2_INTERNAL_ERROR),
                      "The server reset the stream: INTERNAL_ERROR"},
        StoppedStream{"GoAwayAfterProcessing", Http2Answer::GoAway(NGHTTP2_ENHANCE_YOUR_CALM, true),
                      "The server closed the HTTP/2 connection (GOAWAY: ENHANCE_YOUR_CALM) "
                      "before answering"}),
    [](const testing::TestParamInfo<StoppedStream>& info) { return info.param.Name; });

TEST(Http2FailureTest, UnprocessedStreamGoesOnceMoreOnANewConnection) {
    Http2TestServer server(
        {Http2Answer::GoAway(NGHTTP2_NO_ERROR, false), Http2Answer::Reply(200, {}, "second try")});
    const ExchangeResponse response =
        PerformExchange({"GET", server.Url("/"), {}, false, {}}, {.Version = HttpVersion::Http2});
    EXPECT_EQ(response.Body.View(), "second try");
    EXPECT_EQ(server.Requests(2).at(1).Connection, 1u);
}

TEST(Http2FailureTest, UnprocessedTwiceFails) {
    Http2TestServer server({Http2Answer::GoAway(NGHTTP2_REFUSED_STREAM, false)});
    EXPECT_EQ(FailureOf(server.Url("/")), "The server closed the HTTP/2 connection (GOAWAY: "
                                          "REFUSED_STREAM) without processing the request");
    EXPECT_EQ(server.StopAndCountConnections(), 2u);
}

TEST(Http2FailureTest, ServerWithoutPriorKnowledgeIsToldApart) {
    LoopbackServer server({"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", ""});
    const std::string label = "127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(FailureOf(server.Url("/")),
              "The server at " + label +
                  " does not speak HTTP/2 with prior knowledge: it answered in HTTP/1");
    EXPECT_EQ(FailureOf(server.Url("/")),
              "The server at " + label +
                  " closed the connection without speaking HTTP/2 (prior knowledge)");
}

TEST(Http2FailureTest, HeldStreamEndsAtTheReadTimeout) {
    Http2TestServer server({Http2Answer::Hold()});
    CancelSignal noLimit;
    const CancelTimer timer(noLimit, 10s, "The read timeout did not end the wait");
    EXPECT_EQ(FailureOf(server.Url("/"), {.Cancel = &noLimit, .ReadTimeout = 200ms}),
              "Read timed out after 0.2 s");
}

TEST(Http2FailureTest, CancelEndsAHeldStream) {
    Http2TestServer server({Http2Answer::Hold()});
    CancelSignal cancel;
    std::thread canceller([&] {
        server.Requests(1);
        cancel.Cancel("Stopped while waiting");
    });
    EXPECT_EQ(FailureOf(server.Url("/"), {.Cancel = &cancel}), "Stopped while waiting");
    canceller.join();
}

} // namespace
