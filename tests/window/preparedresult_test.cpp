// The answer's document is made on the request's thread, a large JSON body laid out straight
// into it; the outcome keeps no copy of the text, and a request cancelled meanwhile ends as
// cancelled.
#include "window/preparedresult.h"

#include "editor/codeeditor.h"
#include "request/cancelsignal.h"
#include "request/requestworker.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

namespace {

RequestOutcomeParts Answered(std::string_view body) {
    RequestOutcomeParts parts;
    parts.ResultHead = "HTTP 200\r\n\r\n--- Body ---\r\n\r\n";
    parts.ResultBody.Append(body);
    parts.LayoutPending = true;
    parts.StatusText = "HTTP 200  |  GET http://127.0.0.1/";
    return parts;
}

std::string JsonRecords(std::size_t bytes) {
    std::string body = "[";
    for (int i = 0; body.size() < bytes; ++i) {
        body += R"({"id":)" + std::to_string(i) + R"(,"name":"caf\u00e9","tags":[1.50,null]},)";
    }
    body.back() = ']';
    return body;
}

TEST(PreparedResult, ATextIsShownInTheCharacterSetItsAnswerDeclares) {
    using namespace std::string_literals;
    struct Case {
        std::string contentType;
        std::string body;
        std::string shown;
    };
    const Case cases[] = {
        {"text/plain; charset=iso-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"text/html; charset=\"windows-1252\"", "\x80 5", "\xE2\x82\xAC 5"},
        {"text/plain;charset=UTF-16LE", "h\0i\0"s, "hi"},
        {"text/plain; charset=utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"text/plain; charset=x-no-such-set", "caf\xE9", "caf\xE9"},
        {"text/plain", "caf\xE9", "caf\xE9"},
    };
    CodeEditor editor;
    CancelSignal cancel;
    for (const Case& c : cases) {
        PreparedResult prepared(editor);
        RequestOutcomeParts parts = Answered(c.body);
        ExchangeHop hop;
        hop.ResponseHeaders.Append("Content-Type: " + c.contentType);
        parts.Hops = {hop};
        const RequestOutcome outcome = prepared.Prepare(std::move(parts), cancel);
        editor.ShowDocument(prepared.Take());
        EXPECT_EQ(editor.TextBytes(), "HTTP 200\r\n\r\n--- Body ---\r\n\r\n" + c.shown + "\r\n")
            << c.contentType;
        const bool converted = c.shown != c.body;
        EXPECT_EQ(outcome.BodyReformatted, converted) << c.contentType;
        if (converted) {
            EXPECT_EQ(outcome.OriginalBody, c.body) << "saving keeps the bytes as received";
        }
    }
}

TEST(PreparedResult, MakesTheDocumentOnTheRequestsThreadAndDropsTheText) {
    CodeEditor editor;
    PreparedResult prepared(editor);
    CancelSignal cancel;
    RequestOutcome outcome;
    std::thread([&] { outcome = prepared.Prepare(Answered("[1]"), cancel); }).join();

    EXPECT_TRUE(outcome.ResultText.empty());
    EXPECT_EQ(outcome.ErrorText, "");
    EXPECT_TRUE(outcome.BodyReformatted);
    const EditorDocument document = prepared.Take();
    ASSERT_TRUE(document.IsValid());
    editor.ShowDocument(document);
    EXPECT_EQ(editor.TextBytes(), "HTTP 200\r\n\r\n--- Body ---\r\n\r\n[\r\n  1\r\n]\r\n");
}

TEST(PreparedResult, LargeBodiesGetTheTextAPlainJoinGives) {
    const std::size_t large = PreparedResult::LaidOutInPiecesFrom + 4096;
    // Laid out in pieces; not JSON; laid out to more than twice its size, which is done whole.
    std::string deepNumbers = std::string(8, '[') + "0";
    while (deepNumbers.size() < large) {
        deepNumbers += ",1";
    }
    deepNumbers += std::string(8, ']');
    const std::string bodies[] = {JsonRecords(large), std::string(large, 'x'), deepNumbers};
    const bool reformatted[] = {true, false, true};
    // A chunked answer's trailers follow the body however it was laid out.
    const auto withTrailers = [](const std::string& body) {
        RequestOutcomeParts parts = Answered(body);
        parts.ResultTrailers = "\r\n--- Trailers ---\r\n\r\nX-Checksum: 1\r\n";
        return parts;
    };
    CodeEditor editor;
    for (std::size_t i = 0; i < std::size(bodies); ++i) {
        PreparedResult prepared(editor);
        CancelSignal cancel;
        RequestOutcome outcome;
        std::thread([&] { outcome = prepared.Prepare(withTrailers(bodies[i]), cancel); }).join();
        EXPECT_EQ(outcome.ErrorText, "") << i;
        EXPECT_EQ(outcome.BodyReformatted, reformatted[i]) << i;
        EXPECT_EQ(outcome.BodyBytes, bodies[i].size()) << i;
        EXPECT_EQ(outcome.HeadBytes, std::string("HTTP 200\r\n\r\n--- Body ---\r\n\r\n").size());
        EXPECT_EQ(outcome.StatusText, "HTTP 200  |  GET http://127.0.0.1/");
        EXPECT_EQ(outcome.OriginalBody.has_value(), reformatted[i]) << i;
        const EditorDocument document = prepared.Take();
        ASSERT_TRUE(document.IsValid()) << i;
        editor.ShowDocument(document);
        EXPECT_TRUE(editor.TextBytes() == JoinOutcome(withTrailers(bodies[i])).ResultText) << i;
    }
}

// A document past the size that gets styles is given its fold levels where it is made: a JSON
// body laid out in pieces and an XML body as received, of long lines, few enough to fold.
TEST(PreparedResult, ALargeAnswerOfFewLinesFoldsOnceShown) {
    const std::string text(4000, 'x');
    std::string json = "[";
    std::string xml = "<list>\n";
    int records = 0;
    for (; xml.size() <= CodeEditor::StyledTextLimit; ++records) {
        json += R"({"id":1,"text":")" + text + "\"},";
        xml += "<r>\n<t>" + text + "</t>\n</r>\n";
    }
    json.back() = ']';
    xml += "</list>\n";
    CodeEditor editor;
    for (const std::string* body : {&json, &xml}) {
        PreparedResult prepared(editor);
        CancelSignal cancel;
        std::thread([&] { prepared.Prepare(Answered(*body), cancel); }).join();
        const EditorDocument document = prepared.Take();
        ASSERT_TRUE(document.IsValid());
        editor.ShowDocument(document);
        const long lines = editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        for (long turn = 0; turn < lines && editor.FoldLevelsPending(); ++turn) {
            QCoreApplication::processEvents();
        }
        int headers = 0;
        for (long line = 0; line < lines; ++line) {
            headers += (editor.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL,
                                             static_cast<unsigned long>(line)) &
                        QsciScintillaBase::SC_FOLDLEVELHEADERFLAG) != 0;
        }
        EXPECT_EQ(headers, records + 1) << body->substr(0, 10);
    }
}

TEST(PreparedResult, AnErrorIsLeftToTheWindowAndACancelledRequestEndsAsCancelled) {
    CodeEditor editor;
    CancelSignal cancel;
    {
        PreparedResult prepared(editor);
        RequestOutcomeParts failed;
        failed.ErrorText = "Error: Connect to 127.0.0.1:1 failed.";
        cancel.Cancel();
        EXPECT_EQ(prepared.Prepare(std::move(failed), cancel).ErrorText,
                  "Error: Connect to 127.0.0.1:1 failed.");
        EXPECT_FALSE(prepared.Take().IsValid()) << "the window shows the error itself";
    }
    for (const std::string& body : {std::string("{}"), JsonRecords(5 << 20)}) {
        PreparedResult prepared(editor);
        const RequestOutcome outcome = prepared.Prepare(Answered(body), cancel);
        EXPECT_EQ(outcome.ErrorText, "Error: Request cancelled");
        EXPECT_TRUE(outcome.Hops.empty());
        EXPECT_FALSE(prepared.Take().IsValid());
    }
}

TEST(PreparedResult, NothingIsMadeOnceTheWindowHasGone) {
    CodeEditor editor;
    PreparedResult prepared(editor);
    prepared.Abandon();
    CancelSignal cancel;
    prepared.Prepare(Answered(JsonRecords(5 << 20)), cancel);
    EXPECT_FALSE(prepared.Take().IsValid());
}

} // namespace
