#include "support/loopbackserver.h"
#include "support/steppedserver.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SendCommand : public WindowTest {
protected:
    // Runs the event loop until the running request has been completed and the job it ran has been
    // deleted.
    void WaitForCompletion() {
        WaitForAnswer();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string ResultText() const { return std::string(ResultView()->TextBytes()); }
};

std::string Url(const LoopbackServer& server, const char* path) {
    return "http://127.0.0.1:" + std::to_string(server.port()) + path;
}

TEST_F(SendCommand, ShowsTheResultAndTheStatusLine) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                           "Content-Length: 15\r\n\r\n{\"id\":7,\"a\":[]}"});
    StartWindow();
    Editor()->SetTextBytes("get " + Url(server, "/items") + "\nAccept: application/json");

    Action("request_send")->trigger();
    EXPECT_EQ(StatusText(), "Sending...");
    EXPECT_FALSE(Action("request_send")->isEnabled());
    EXPECT_TRUE(Action("request_cancel")->isEnabled());
    EXPECT_TRUE(Find<QProgressBar>("status_busy")->isVisible());
    WaitForCompletion();

    EXPECT_EQ(ResultText(),
              "HTTP 200\r\n\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
              "\r\n--- Body ---\r\n\r\n{\r\n  \"id\" : 7,\r\n  \"a\" : [\r\n  ]\r\n}\r\n");
    EXPECT_EQ(StatusText().toStdString(), "HTTP 200  |  GET " + Url(server, "/items"));
    EXPECT_TRUE(Action("request_send")->isEnabled());
    EXPECT_FALSE(Action("request_cancel")->isEnabled());
    EXPECT_FALSE(Find<QProgressBar>("status_busy")->isVisible());
    EXPECT_EQ(server.Request(0),
              "GET /items HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nAccept: application/json\r\nConnection: close\r\n\r\n");
}

TEST_F(SendCommand, AnotherProjectStartsWithoutTheLastExchange) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    StartWindow();
    Editor()->SetTextBytes("GET " + Url(server, "/"));
    Action("request_send")->trigger();
    WaitForCompletion();
    ASSERT_FALSE(Answers().ExchangeView()->IsEmpty());
    ASSERT_FALSE(Outcome()->text().isEmpty());

    Window->OpenFolder(QString::fromStdString(Folder("other").string()));

    EXPECT_TRUE(Answers().ExchangeView()->IsEmpty());
    EXPECT_TRUE(Outcome()->text().isEmpty());
}

TEST_F(SendCommand, FailuresReplaceTheResultWithTheErrorText) {
    const std::uint16_t closed = ClosedPort();
    const std::string refused =
        "Error: Connect to 127.0.0.1:" + std::to_string(closed) + " failed.";
    const std::pair<std::string, std::string> cases[] = {
        {"", "Error: Empty request"},
        {"\n", "Error: First line must be \"METHOD URL\""},
        {"GET http://127.0.0.1:" + std::to_string(closed) + "/", refused},
    };
    StartWindow();
    for (const auto& [text, error] : cases) {
        ResultView()->SetTextBytes("HTTP 200\r\n\r\n\r\n--- Body ---\r\n\r\nprevious\r\n");
        Editor()->SetTextBytes(text);
        Action("request_send")->trigger();
        WaitForCompletion();
        EXPECT_EQ(ResultText(), error);
        EXPECT_EQ(StatusText().toStdString(), error);
    }
}

TEST_F(SendCommand, ASecondSendWhileRunningIsIgnoredAndCancelEndsTheRequest) {
    std::unique_ptr<LoopbackServer> server = LoopbackServer::Silent();
    StartWindow();
    Editor()->SetTextBytes("GET " + Url(*server, "/slow"));
    Action("request_send")->trigger();
    server->WaitForRequestStart(0);

    // Loading a request file enables Send even while a request runs.
    Action("request_send")->setEnabled(true);
    Action("request_send")->trigger();
    Editor()->SetTextBytes("GET " + Url(*server, "/other"));
    EXPECT_EQ(StatusText(), "Sending...");

    // Esc in the request editor cancels; the editor does not keep the key for itself.
    QApplication::setActiveWindow(Window.get());
    Editor()->setFocus();
    QTest::keyClick(Editor(), Qt::Key_Escape);
    WaitForCompletion();
    EXPECT_EQ(ResultText(), "Error: Request cancelled");
    EXPECT_EQ(StatusText(), "Error: Request cancelled");
    EXPECT_EQ(server->StopAndCountConnections(), 1u);
}

TEST_F(SendCommand, AnEventStreamShowsAsItArrivesAndEscEndsItKeepingTheEvents) {
    SteppedServer server;
    StartWindow();
    Editor()->SetTextBytes("GET http://127.0.0.1:" + std::to_string(server.port()) + "/events");
    Action("request_send")->trigger();
    server.Accept();
    server.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: one\n\n");
    const auto waitForText = [this](const std::string& text) {
        QDeadlineTimer deadline(60000);
        while (ResultText().find(text) == std::string::npos && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        EXPECT_NE(ResultText().find(text), std::string::npos) << ResultText();
    };
    waitForText("] data: one\n\n");
    EXPECT_TRUE(ResultText().starts_with("[")) << "each event with its time";
    const QDeadlineTimer tick(60000);
    while (!Outcome()->text().contains("received 11 B") && !tick.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_TRUE(Outcome()->text().startsWith("sending")) << Outcome()->text().toStdString();
    EXPECT_TRUE(Outcome()->text().contains("received 11 B")) << Outcome()->text().toStdString();
    server.Send("data: two\n\n");
    waitForText("] data: two\n\n");

    Action("request_cancel")->trigger();
    WaitForCompletion();
    EXPECT_TRUE(ResultText().ends_with("--- Body ---\r\n\r\ndata: one\n\ndata: two\n\n\r\n"))
        << ResultText();
    EXPECT_TRUE(StatusText().endsWith("(ended after 22 B)")) << StatusText().toStdString();
}

TEST_F(SendCommand, ClosingDuringARequestNeitherWaitsForItNorReceivesIt) {
    std::unique_ptr<LoopbackServer> server = LoopbackServer::Silent();
    StartWindow();
    Editor()->SetTextBytes("GET " + Url(*server, "/never"));
    Action("request_send")->trigger();
    server->WaitForRequestStart(0);

    Window->close();
    CloseWindow();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The request was given up: its connection ended without an answer.
    EXPECT_EQ(server->Request(0).rfind("GET /never HTTP/1.1\r\n", 0), 0u);
}

TEST_F(SendCommand, TheOutcomeFieldAndTheExchangeShowTheLastRequestAtAGlance) {
    LoopbackServer server({"HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n",
                           "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"});
    StartWindow();
    Editor()->SetTextBytes("GET " + Url(server, "/a") + "\nAuthorization: Bearer t0k3n");

    Action("request_send")->trigger();
    EXPECT_TRUE(Outcome()->text().isEmpty() ||
                Outcome()->text().startsWith(QString::fromUtf8("sending\u2026")));
    WaitForCompletion();

    const QString outcome = Outcome()->text();
    EXPECT_TRUE(outcome.startsWith(QString::fromUtf8("404 Not Found \u00B7 ")))
        << outcome.toStdString();
    EXPECT_TRUE(outcome.endsWith(QString::fromUtf8(" \u00B7 4 B"))) << outcome.toStdString();
    EXPECT_TRUE(Outcome()->styleSheet().contains("#e65100")) << "4xx is orange";

    const std::string exchange(Answers().ExchangeView()->TextBytes());
    EXPECT_EQ(exchange.rfind("> GET /a HTTP/1.1\r\n", 0), 0u) << exchange;
    EXPECT_NE(exchange.find("< HTTP/1.1 302 Found\r\n"), std::string::npos);
    EXPECT_NE(exchange.find("> GET /b HTTP/1.1\r\n"), std::string::npos) << "every hop";
    EXPECT_NE(exchange.find("> Authorization: Bearer ***\r\n"), std::string::npos);
    EXPECT_EQ(exchange.find("t0k3n"), std::string::npos);

    Action("answer_reveal_secrets")->trigger();
    EXPECT_NE(std::string(Answers().ExchangeView()->TextBytes()).find("Bearer t0k3n"),
              std::string::npos);
    Action("answer_show_exchange")->trigger();
    EXPECT_EQ(Find<QTabWidget>("answer_tabs")->currentWidget(), Answers().ExchangeView());
}

} // namespace
