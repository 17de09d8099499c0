// A whole exchange whose answer streams: each piece reaches the hook while the server still
// holds the next, the user ends the answer and keeps what came, with the exchange's hop, and an
// answer kept by its tail says how much was dropped.
#include "request/cancelsignal.h"
#include "request/requestworker.h"
#include "support/steppedserver.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What the hook has been given, for the test to wait on.
class Arrivals {
public:
    void Add(std::string_view bytes) {
        const std::lock_guard lock(Lock);
        Bytes.append(bytes);
        Changed.notify_all();
    }
    void WaitFor(const std::string& bytes) {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Bytes == bytes; });
    }

private:
    std::mutex Lock;
    std::condition_variable Changed;
    std::string Bytes;
};

TEST(StreamedExchange, TheUserEndsAnEventStreamAndKeepsItsEventsAndItsHop) {
    SteppedServer server;
    CancelSignal signal;
    Arrivals arrivals;
    RequestOutcome outcome;
    std::thread sending([&] {
        outcome =
            ExecuteRequest("GET http://127.0.0.1:" + std::to_string(server.port()) + "/events",
                           {.Cancel = &signal,
                            .OnBodyBytes = [&](std::string_view bytes) { arrivals.Add(bytes); },
                            .KeepLastBodyBytes = 1 << 20});
    });
    server.Accept();
    server.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: one\n\n");
    arrivals.WaitFor("data: one\n\n");
    server.Send("data: two\n\n");
    arrivals.WaitFor("data: one\n\ndata: two\n\n");
    signal.EndAnswer();
    sending.join();

    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_TRUE(outcome.StatusText.ends_with("  (ended after 22 B)")) << outcome.StatusText;
    EXPECT_TRUE(outcome.ResultText.ends_with("data: one\n\ndata: two\n\n\r\n"))
        << outcome.ResultText;
    ASSERT_EQ(outcome.Hops.size(), 1u);
    EXPECT_TRUE(outcome.Hops[0].RequestHead.starts_with("GET /events HTTP/1.1\r\n"));
}

TEST(StreamedExchange, AnAnswerKeptByItsTailSaysHowMuchWasDropped) {
    SteppedServer server;
    RequestOutcome outcome;
    std::thread sending([&] {
        outcome = ExecuteRequest("GET http://127.0.0.1:" + std::to_string(server.port()) + "/",
                                 {.KeepLastBodyBytes = 8});
    });
    server.Accept();
    server.Send(
        "HTTP/1.1 200 OK\r\nContent-Type: application/x-ndjson\r\nContent-Length: 24\r\n\r\n"
        "{\"n\":1}\n{\"n\":2}\n{\"n\":3}\n");
    sending.join();

    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_EQ(outcome.DroppedBodyBytes, 16u);
    const std::size_t body = outcome.ResultText.find("--- Body ---\r\n\r\n");
    EXPECT_EQ(outcome.ResultText.find("[16 B dropped from the start of the body]\r\n"), body + 16)
        << outcome.ResultText;
    // What is left is the last line alone, which may be laid out as JSON.
    EXPECT_NE(outcome.ResultText.find('3', body), std::string::npos);
    EXPECT_EQ(outcome.ResultText.find('2', body), std::string::npos) << outcome.ResultText;
}

} // namespace
