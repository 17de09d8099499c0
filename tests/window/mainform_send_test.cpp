/*
 * Runs the Send command end to end against a LoopbackServer on 127.0.0.1. The request editor's
 * text is sent while RequestThread is set, the window shows its busy state, and when the request
 * ends the result pane, status line, outcome label and exchange view are filled in.
 * WaitForCompletion pumps the event loop until RequestThread is null again, so each test triggers
 * actSend and then waits before checking anything. A server either replays scripted responses in
 * order or, when made with Silent, keeps the request running without answering, which the cancel
 * and close tests rely on.
 */
#include "support/loopbackserver.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture adding a completion wait and a result reader to WindowTest.
class SendCommand : public WindowTest {
protected:
    // Runs the event loop until the running request has been completed.
    void WaitForCompletion() {
        // The 60000 ms deadline bounds the wait. Each round blocks for up to 100 ms waiting for
        // events instead of spinning.
        QDeadlineTimer deadline(60000);
        while (Form->RequestThread != nullptr && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        ASSERT_EQ(Form->RequestThread, nullptr) << "the request did not complete";
        // Runs pending deferred deletes so objects released at the end of the request are gone
        // before the test goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::string ResultText() const { return std::string(Form->SynEditResult->TextBytes()); }
};

std::string Url(const LoopbackServer& server, const char* path) {
    return "http://127.0.0.1:" + std::to_string(server.port()) + path;
}

// The lower-case "get" is sent as GET, with Host and Connection: close added. The result shows the
// status, the headers, a "--- Body ---" marker and the JSON re-indented with CR LF line endings.
TEST_F(SendCommand, ShowsTheResultAndTheStatusLine) {
    LoopbackServer server({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                           "Content-Length: 15\r\n\r\n{\"id\":7,\"a\":[]}"});
    TForm1& form = StartWindow();
    form.SynEditSend->SetTextBytes("get " + Url(server, "/items") + "\nAccept: application/json");

    form.actSend->trigger();
    EXPECT_EQ(form.StatusText(), "Sending...");
    EXPECT_FALSE(form.actSend->isEnabled());
    EXPECT_TRUE(form.actCancel->isEnabled());
    EXPECT_TRUE(form.ProgressBar->isVisible());
    WaitForCompletion();

    EXPECT_EQ(ResultText(),
              "HTTP 200\r\n\r\nContent-Type: application/json\r\nContent-Length: 15\r\n"
              "\r\n--- Body ---\r\n\r\n{\r\n  \"id\" : 7,\r\n  \"a\" : [\r\n  ]\r\n}\r\n");
    EXPECT_EQ(form.StatusText().toStdString(), "HTTP 200  |  GET " + Url(server, "/items"));
    EXPECT_TRUE(form.actSend->isEnabled());
    EXPECT_FALSE(form.actCancel->isEnabled());
    EXPECT_FALSE(form.ProgressBar->isVisible());
    EXPECT_EQ(server.Request(0),
              "GET /items HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                  "\r\nAccept: application/json\r\nConnection: close\r\n\r\n");
}

// An empty request, a blank first line and a refused connection each replace the previous result
// with an error text, and the status line shows the same text.
TEST_F(SendCommand, FailuresReplaceTheResultWithTheErrorText) {
    const std::uint16_t closed = ClosedPort();
    const std::string refused =
        "Error: Connect to 127.0.0.1:" + std::to_string(closed) + " failed.";
    const std::pair<std::string, std::string> cases[] = {
        {"", "Error: Empty request"},
        {"\n", "Error: First line must be \"METHOD URL\""},
        {"GET http://127.0.0.1:" + std::to_string(closed) + "/", refused},
    };
    TForm1& form = StartWindow();
    for (const auto& [text, error] : cases) {
        // A previous result is put in place each round, so the exact match shows the error
        // replaces it rather than being appended.
        form.SynEditResult->SetTextBytes("HTTP 200\r\n\r\n\r\n--- Body ---\r\n\r\nprevious\r\n");
        form.SynEditSend->SetTextBytes(text);
        form.actSend->trigger();
        WaitForCompletion();
        EXPECT_EQ(ResultText(), error);
        EXPECT_EQ(form.StatusText().toStdString(), error);
    }
}

TEST_F(SendCommand, ASecondSendWhileRunningIsIgnoredAndCancelEndsTheRequest) {
    std::unique_ptr<LoopbackServer> server = LoopbackServer::Silent();
    TForm1& form = StartWindow();
    form.SynEditSend->SetTextBytes("GET " + Url(*server, "/slow"));
    form.actSend->trigger();
    // Waits until the server has the request, so the second trigger and the cancel act on a
    // running request.
    server->WaitForRequestStart(0);

    // Loading a request file enables Send even while a request runs.
    form.actSend->setEnabled(true);
    form.actSend->trigger();
    form.SynEditSend->SetTextBytes("GET " + Url(*server, "/other"));
    EXPECT_EQ(form.StatusText(), "Sending...");

    // Esc in the request editor cancels; the editor does not keep the key for itself.
    QApplication::setActiveWindow(&form);
    form.SynEditSend->setFocus();
    QTest::keyClick(form.SynEditSend, Qt::Key_Escape);
    WaitForCompletion();
    EXPECT_EQ(ResultText(), "Error: Request cancelled");
    EXPECT_EQ(form.StatusText(), "Error: Request cancelled");
    EXPECT_EQ(server->StopAndCountConnections(), 1u);
}

// Closing and destroying the window while the silent server holds the request must not block.
// Processing events and deferred deletes afterwards shows that no late result reaches the
// destroyed window. The server saw the request line.
TEST_F(SendCommand, ClosingDuringARequestNeitherWaitsForItNorReceivesIt) {
    std::unique_ptr<LoopbackServer> server = LoopbackServer::Silent();
    TForm1& form = StartWindow();
    form.SynEditSend->SetTextBytes("GET " + Url(*server, "/never"));
    form.actSend->trigger();
    server->WaitForRequestStart(0);

    form.close();
    CloseWindow();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The request was given up: its connection ended without an answer.
    EXPECT_EQ(server->Request(0).rfind("GET /never HTTP/1.1\r\n", 0), 0u);
}

// The 302 is followed to /b, which answers 404. The outcome label shows the final status and the
// 4-byte body size and is styled orange. The exchange lists every hop with > for sent and < for
// received lines and masks the bearer token until actRevealSecrets.
TEST_F(SendCommand, TheOutcomeFieldAndTheExchangeShowTheLastRequestAtAGlance) {
    LoopbackServer server({"HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 0\r\n\r\n",
                           "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"});
    TForm1& form = StartWindow();
    form.SynEditSend->SetTextBytes("GET " + Url(server, "/a") + "\nAuthorization: Bearer t0k3n");

    form.actSend->trigger();
    // The label may not yet have been updated when this check runs, so either an empty label or
    // the sending text is accepted.
    EXPECT_TRUE(form.OutcomeLabel->text().isEmpty() ||
                form.OutcomeLabel->text().startsWith(QString::fromUtf8("sending\u2026")));
    WaitForCompletion();

    const QString outcome = form.OutcomeLabel->text();
    EXPECT_TRUE(outcome.startsWith(QString::fromUtf8("404 Not Found \u00B7 ")))
        << outcome.toStdString();
    EXPECT_TRUE(outcome.endsWith(QString::fromUtf8(" \u00B7 4 B"))) << outcome.toStdString();
    EXPECT_TRUE(form.OutcomeLabel->styleSheet().contains("#e65100")) << "4xx is orange";

    const std::string exchange(form.SynEditExchange->TextBytes());
    EXPECT_EQ(exchange.rfind("> GET /a HTTP/1.1\r\n", 0), 0u) << exchange;
    EXPECT_NE(exchange.find("< HTTP/1.1 302 Found\r\n"), std::string::npos);
    EXPECT_NE(exchange.find("> GET /b HTTP/1.1\r\n"), std::string::npos) << "every hop";
    EXPECT_NE(exchange.find("> Authorization: Bearer ***\r\n"), std::string::npos);
    EXPECT_EQ(exchange.find("t0k3n"), std::string::npos);

    form.actRevealSecrets->trigger();
    EXPECT_NE(std::string(form.SynEditExchange->TextBytes()).find("Bearer t0k3n"),
              std::string::npos);
    form.actShowExchange->trigger();
    EXPECT_EQ(form.ResultTabs->currentWidget(), form.SynEditExchange);
}

} // namespace
