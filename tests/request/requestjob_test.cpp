// RequestJob: created unstarted, runs the worker body once, can be cancelled.

#include "request/requestjob.h"
#include "support/loopbackanswers.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>

namespace {

TEST(RequestThreadTest, CreatedUnstartedWithItsOwnCopy) {
    std::string text = "GET http://127.0.0.1:1/";
    RequestJob worker(text);
    text.clear();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_FALSE(worker.isFinished());
    EXPECT_EQ(worker.RequestText(), "GET http://127.0.0.1:1/");
    EXPECT_EQ(worker.ResultText(), "");
    EXPECT_EQ(worker.StatusText(), "");
    EXPECT_EQ(worker.ErrorText(), "");
}

TEST(RequestThreadTest, RunsTheRequestAndSignalsTheEnd) {
    LoopbackServer server({OkAnswer("hi")});
    RequestJob worker(WithHost("GET http://{host}/", server));
    std::atomic<int> finished = 0;
    QObject::connect(&worker, &QThread::finished, [&finished] { ++finished; });
    worker.start();
    ASSERT_TRUE(worker.wait());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(worker.ResultText(), ResultText("HTTP 200\r\n\r\nContent-Length: 2\r\n", "hi"));
    EXPECT_EQ(worker.StatusText(), WithHost("HTTP 200  |  GET http://{host}/", server));
    EXPECT_EQ(worker.ErrorText(), "");
}

TEST(RequestThreadTest, ParseErrorIsTheOnlyOutcome) {
    RequestJob worker("");
    worker.start();
    ASSERT_TRUE(worker.wait());
    EXPECT_EQ(worker.ErrorText(), "Error: Empty request");
    EXPECT_EQ(worker.ResultText(), "");
    EXPECT_EQ(worker.StatusText(), "");
}

TEST(RequestThreadTest, CancelEndsARequestThatWouldNeverEnd) {
    const auto server = LoopbackServer::Silent();
    RequestJob worker("GET " + server->Url("/"));
    worker.start();
    server->WaitForRequestStart(0);
    worker.Cancel();
    ASSERT_TRUE(worker.wait());
    EXPECT_EQ(worker.ErrorText(), "Error: Request cancelled");
    EXPECT_EQ(worker.ResultText(), "");
}

} // namespace
