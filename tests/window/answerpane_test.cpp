// The answer pane on its own: a finished request's answer goes to the file it was sent for,
// shows when that file's answer is the one shown, follows a move and goes with a delete; the
// outcome field says how the request went.
#include "window/answerpane.h"

#include "editor/codeeditor.h"
#include "request/requestjob.h"
#include "support/scripteddialogs.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The outcome of a request that answers at once, without a network, as the window's job gives
// it once the pane has prepared for it.
RequestOutcome Answered(AnswerPane& pane, const std::string& statusLine,
                        const std::string& error = {}) {
    RequestJob job("GET http://127.0.0.1/", [=](const CancelSignal&, const auto&) {
        RequestOutcomeParts parts;
        parts.ErrorText = error;
        if (error.empty()) {
            parts.ResultHead = statusLine + "\r\n\r\n--- Body ---\r\n\r\n";
            parts.ResultBody.Append("ok");
            parts.StatusText = statusLine + "  |  GET http://127.0.0.1/";
            ExchangeHop hop;
            hop.StatusLine = statusLine;
            parts.Hops = {hop};
        }
        return parts;
    });
    pane.PrepareFor(job, 1024);
    job.start();
    job.wait();
    return job.Result();
}

std::string Shown(const AnswerPane& pane) {
    return std::string(pane.ResultView()->TextBytes());
}

TEST(AnswerPaneTest, AnAnswerGoesToItsFileWhicheverIsShown) {
    ScriptedDialogs dialogs;
    AnswerPane pane(dialogs);
    QSignalSpy status(&pane, &AnswerPane::StatusMessage);
    QSignalSpy outcome(&pane, &AnswerPane::OutcomeChanged);
    // The outcome field says how the shown file's request went, never another file's.
    const auto outcomeShown = [&outcome] {
        return outcome.isEmpty() ? QString() : outcome.last()[0].toString();
    };
    pane.SetProjectFolder("/p");
    pane.ShowAnswerOf("/p/a.rest");

    pane.TakeAnswer(Answered(pane, "HTTP/1.1 200 OK"), "/p/a.rest");
    EXPECT_EQ(Shown(pane), "HTTP/1.1 200 OK\r\n\r\n--- Body ---\r\n\r\nok\r\n");
    pane.TakeAnswer(Answered(pane, "HTTP/1.1 201 Created"), "/p/api/b.rest");
    EXPECT_EQ(Shown(pane).rfind("HTTP/1.1 200 OK", 0), 0u) << "another file's answer waits";
    EXPECT_TRUE(outcomeShown().startsWith("200 OK")) << outcomeShown().toStdString();
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status[0][0].toString(), "HTTP/1.1 200 OK  |  GET http://127.0.0.1/");
    EXPECT_EQ(status[1][0].toString(), "Answer for api/b.rest: HTTP/1.1 201 Created");

    pane.MoveAnswers("/p/api", "/p/web");
    pane.ShowAnswerOf("/p/web/b.rest");
    EXPECT_EQ(Shown(pane).rfind("HTTP/1.1 201 Created", 0), 0u);
    EXPECT_TRUE(outcomeShown().startsWith("201 Created")) << outcomeShown().toStdString();
    pane.ForgetAnswers("/p/web");
    pane.ShowAnswerOf("/p/web/b.rest");
    EXPECT_EQ(Shown(pane), "");
    EXPECT_EQ(outcomeShown(), "");
    pane.ShowAnswerOf("/p/a.rest");
    EXPECT_EQ(Shown(pane).rfind("HTTP/1.1 200 OK", 0), 0u);
    EXPECT_TRUE(outcomeShown().startsWith("200 OK")) << outcomeShown().toStdString();
    pane.Clear();
    EXPECT_EQ(Shown(pane), "");
    EXPECT_EQ(outcomeShown(), "");
}

TEST(AnswerPaneTest, TheOutcomeFieldNamesTheStatusInItsColour) {
    struct Case {
        std::string statusLine;
        std::string error;
        QString text;
        QString colour;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK", "", "200 OK \u00B7 ", "#2e7d32"},
        {"HTTP/1.1 304 Not Modified", "", "304 Not Modified \u00B7 ", "#1565c0"},
        {"HTTP/1.1 404 Not Found", "", "404 Not Found \u00B7 ", "#e65100"},
        {"HTTP/1.1 503 Service Unavailable", "", "503 Service Unavailable \u00B7 ", "#cc0000"},
        {"", "Error: Connect to 127.0.0.1:1 failed.", "failed \u00B7 ", "#cc0000"},
    };
    ScriptedDialogs dialogs;
    AnswerPane pane(dialogs);
    QSignalSpy outcome(&pane, &AnswerPane::OutcomeChanged);
    for (const Case& c : cases) {
        outcome.clear();
        pane.TakeAnswer(Answered(pane, c.statusLine, c.error), {});
        ASSERT_EQ(outcome.size(), 1);
        EXPECT_TRUE(outcome[0][0].toString().startsWith(c.text))
            << outcome[0][0].toString().toStdString();
        EXPECT_EQ(outcome[0][1].toString(), c.colour) << c.statusLine;
    }
    EXPECT_EQ(Shown(pane), "Error: Connect to 127.0.0.1:1 failed.") << "a failure shows its error";
}

} // namespace
