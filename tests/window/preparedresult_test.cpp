// The answer's document is made on the request's thread; the outcome keeps no copy of the
// text, and a request cancelled meanwhile ends as cancelled.
#include "window/preparedresult.h"

#include "editor/codeeditor.h"
#include "request/cancelsignal.h"
#include "request/requestworker.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

RequestOutcome Answered(std::string text) {
    RequestOutcome outcome;
    outcome.ResultText = std::move(text);
    outcome.StatusText = "HTTP 200  |  GET http://127.0.0.1/";
    return outcome;
}

TEST(PreparedResult, MakesTheDocumentOnTheRequestsThreadAndDropsTheText) {
    CodeEditor editor;
    PreparedResult prepared(editor);
    CancelSignal cancel;
    RequestOutcome outcome = Answered("HTTP 200\r\n\r\n--- Body ---\r\n\r\nok\r\n");
    std::thread([&] { prepared.Prepare(outcome, cancel); }).join();

    EXPECT_TRUE(outcome.ResultText.empty());
    EXPECT_EQ(outcome.ErrorText, "");
    const EditorDocument document = prepared.Take();
    ASSERT_TRUE(document.IsValid());
    editor.ShowDocument(document);
    EXPECT_EQ(editor.TextBytes(), "HTTP 200\r\n\r\n--- Body ---\r\n\r\nok\r\n");
}

TEST(PreparedResult, AnErrorIsShownAndACancelledRequestEndsAsCancelled) {
    CodeEditor editor;
    CancelSignal cancel;
    {
        PreparedResult prepared(editor);
        RequestOutcome failed;
        failed.ErrorText = "Error: Connect to 127.0.0.1:1 failed.";
        cancel.Cancel();
        prepared.Prepare(failed, cancel);
        EXPECT_EQ(failed.ErrorText, "Error: Connect to 127.0.0.1:1 failed.");
        editor.ShowDocument(prepared.Take());
        EXPECT_EQ(editor.TextBytes(), "Error: Connect to 127.0.0.1:1 failed.");
    }
    PreparedResult prepared(editor);
    RequestOutcome outcome = Answered("HTTP 200\r\n\r\n--- Body ---\r\n\r\n{}\r\n");
    prepared.Prepare(outcome, cancel);
    EXPECT_EQ(outcome.ErrorText, "Error: Request cancelled");
    EXPECT_TRUE(outcome.Hops.empty());
    EXPECT_FALSE(prepared.Take().IsValid());
}

TEST(PreparedResult, NothingIsMadeOnceTheWindowHasGone) {
    CodeEditor editor;
    PreparedResult prepared(editor);
    prepared.Abandon();
    CancelSignal cancel;
    RequestOutcome outcome = Answered("HTTP 200\r\n");
    prepared.Prepare(outcome, cancel);
    EXPECT_FALSE(prepared.Take().IsValid());
}

} // namespace
