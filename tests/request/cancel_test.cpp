// Cancelling from another thread ends whatever wait the exchange is in.

#include "request/cancelsignal.h"
#include "support/loopbackanswers.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// Runs the request on a thread of its own while the test thread decides when to cancel.
class RunningRequest {
public:
    RunningRequest(std::string text, const CancelSignal& cancel)
        : Worker([this, text = std::move(text), &cancel] {
              Outcome = ExecuteRequest(text, {.Cancel = &cancel});
          }) {}

    RequestOutcome Finish() {
        Worker.join();
        return Outcome;
    }

private:
    RequestOutcome Outcome;
    std::thread Worker;
};

TEST(CancelTest, EndsAReadThatWouldNeverReturn) {
    const auto server = LoopbackServer::Silent();
    CancelSignal cancel;
    RunningRequest request("GET " + server->Url("/"), cancel);
    server->WaitForRequestStart(0);
    cancel.Cancel();
    const RequestOutcome outcome = request.Finish();
    EXPECT_EQ(outcome.ErrorText, "Error: Request cancelled");
    EXPECT_EQ(outcome.ResultText, "");
    EXPECT_EQ(outcome.StatusText, "");
}

TEST(CancelTest, EndsATlsHandshakeThatWouldNeverReturn) {
    const auto server = LoopbackServer::Silent();
    CancelSignal cancel;
    RunningRequest request("GET https://127.0.0.1:" + std::to_string(server->port()) + "/", cancel);
    server->WaitForRequestStart(0);
    cancel.Cancel();
    EXPECT_EQ(request.Finish().ErrorText, "Error: Request cancelled");
}

TEST(CancelTest, EndsAConnectThatGetsNoAnswer) {
    StalledListener listener;
    CancelSignal cancel;
    RunningRequest request("GET http://127.0.0.1:" + std::to_string(listener.port()) + "/", cancel);
    // Whether this lands before or during the connect, the outcome is the same; without it
    // the connect would time out.
    cancel.Cancel();
    EXPECT_EQ(request.Finish().ErrorText, "Error: Request cancelled");
}

TEST(CancelTest, CancelledBeforeTheStartConnectsNowhere) {
    LoopbackServer server({OkAnswer("")});
    CancelSignal cancel;
    cancel.Cancel();
    cancel.Cancel();
    EXPECT_EQ(ExecuteRequest("GET " + server.Url("/"), {.Cancel = &cancel}).ErrorText,
              "Error: Request cancelled");
    EXPECT_EQ(server.StopAndCountConnections(), 0u);
}

TEST(CancelTest, UnusedSignalChangesNothing) {
    LoopbackServer server({OkAnswer("fine")});
    CancelSignal cancel;
    EXPECT_EQ(ExecuteRequest("GET " + server.Url("/"), {.Cancel = &cancel}).ResultText,
              ResultText("HTTP 200\r\n\r\nContent-Length: 4\r\n", "fine"));
}

} // namespace
