#include "editor/codeeditor.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using namespace std::string_literals;

// The editor reports caret moves when it updates its display.
void MoveCaret(CodeEditor& editor, int line, int index) {
    editor.setCursorPosition(line, index);
    editor.repaint();
    QCoreApplication::processEvents();
}

bool Marked(const CodeEditor& editor, int line, int marker) {
    return (editor.markersAtLine(line) & (1 << marker)) != 0;
}

TEST(CodeEditor, TakesAndGivesBytesUnchanged) {
    CodeEditor editor;
    EXPECT_TRUE(editor.IsEmpty());
    EXPECT_EQ(editor.LinesWithCrLf(), "");
    const std::string text = "caf\xC3\xA9\r\nnul \0 inside\nlast"s;
    editor.setReadOnly(true);
    editor.SetTextBytes(text);
    EXPECT_EQ(std::string(editor.TextBytes()), text);
    EXPECT_EQ(editor.LinesWithCrLf(), "caf\xC3\xA9\r\nnul \0 inside\r\nlast\r\n"s);
    EXPECT_FALSE(editor.HasModifiedLines());
    EXPECT_TRUE(editor.isReadOnly());
}

TEST(CodeEditor, ShowsADocumentMadeOnAnotherThreadAndLeavesItToItsHolder) {
    CodeEditor editor;
    editor.setReadOnly(true);
    const std::string text =
        "HTTP 200\r\n\r\n--- Body ---\r\n\r\n{\r\n  \"caf\xC3\xA9\" : 1\r\n}\r\n";
    EditorDocument document;
    std::thread([&] { document = editor.MakeDocument(text); }).join();
    ASSERT_TRUE(document.IsValid());
    EXPECT_EQ(document.Size(), text.size());

    editor.ShowDocument(document);
    EXPECT_EQ(std::string(editor.TextBytes()), text);
    EXPECT_EQ(editor.lines(), 8);
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_TRUE(editor.isUtf8());

    // Other text goes into a document of the editor's own; the shown one keeps its text.
    editor.SetTextBytes("Error: Request cancelled");
    EXPECT_EQ(editor.TextBytes(), "Error: Request cancelled");
    EXPECT_TRUE(editor.isReadOnly());
    editor.ShowDocument(document);
    EXPECT_EQ(std::string(editor.TextBytes()), text);
    editor.SetTextBytes({});
    EXPECT_TRUE(editor.IsEmpty());
}

TEST(CodeEditor, AWideTextLeavesNoScrollRangeToTheNextOne) {
    CodeEditor editor;
    editor.resize(400, 300);
    editor.show();
    // The width the horizontal scroll bar lets the user scroll over, as the editor has drawn
    // the text.
    const auto scrollWidth = [&editor](std::string_view text, bool shared) {
        if (shared) {
            editor.ShowDocument(editor.MakeDocument(text));
        } else {
            editor.SetTextBytes(text);
        }
        editor.viewport()->repaint();
        QCoreApplication::processEvents();
        return editor.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTH);
    };
    for (const bool shared : {false, true}) {
        EXPECT_GT(scrollWidth(std::string(2000, 'w'), shared), 400);
        EXPECT_LT(scrollWidth("narrow", shared), 200) << (shared ? "shown document" : "own text");
    }
}

TEST(CodeEditor, MarksEditedLinesAndTrimsTheirTrailingBlanks) {
    CodeEditor editor;
    editor.show();
    editor.SetTextBytes("GET /a  \r\nAccept: x\r\n");
    MoveCaret(editor, 1, 9);
    editor.insert(QStringLiteral("y \t "));
    EXPECT_TRUE(Marked(editor, 1, CodeEditor::ModifiedMarker));
    EXPECT_FALSE(Marked(editor, 0, CodeEditor::ModifiedMarker));
    // The line being edited is taken without its trailing blanks; untouched lines stay.
    EXPECT_EQ(editor.LinesWithCrLf(), "GET /a  \r\nAccept: xy\r\n");

    MoveCaret(editor, 0, 0);
    EXPECT_EQ(std::string(editor.TextBytes()), "GET /a  \r\nAccept: xy\r\n");

    editor.MarkLinesSaved();
    EXPECT_FALSE(editor.HasModifiedLines());
    EXPECT_TRUE(Marked(editor, 1, CodeEditor::SavedMarker));
}

TEST(CodeEditor, TabTypesSpaces) {
    CodeEditor editor;
    editor.SetTextBytes("x");
    editor.setCursorPosition(0, 0);
    editor.SendScintilla(QsciScintillaBase::SCI_TAB);
    EXPECT_EQ(std::string(editor.TextBytes()), "        x");
}

} // namespace
