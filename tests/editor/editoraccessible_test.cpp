// What assistive technology reads of an editor: text, caret and selection in UTF-16 offsets,
// found without counting from the start of the text.
#include "editor/codeeditor.h"
#include "editor/editoraccessible.h"

#include <QAccessible>
#include <gtest/gtest.h>
#include <string>

namespace {

QAccessibleTextInterface* TextOf(CodeEditor& editor) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&editor);
    EXPECT_NE(dynamic_cast<EditorAccessible*>(accessible), nullptr)
        << "the editor component's own interface would count from the start at every move";
    return accessible == nullptr ? nullptr : accessible->textInterface();
}

TEST(EditorAccessible, OffsetsCountUtf16UnitsOfEveryLine) {
    const std::string bytes = "GET /caf\xC3\xA9\r\n\r\n{\"smile\": \"\xF0\x9F\x98\x80\"}\r\nend";
    const QString text = QString::fromStdString(bytes);
    for (const bool shared : {false, true}) {
        CodeEditor editor;
        if (shared) {
            editor.ShowDocument(editor.MakeDocument(bytes));
        } else {
            editor.SetTextBytes(bytes);
        }
        QAccessibleTextInterface* accessible = TextOf(editor);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->characterCount(), text.size());
        EXPECT_EQ(accessible->text(0, accessible->characterCount()), text);
        // Every offset that starts a character goes to the caret and back, and the text from
        // it to the end is the same as the string's.
        for (int offset = 0; offset <= text.size(); ++offset) {
            if (offset < text.size() && text[offset].isLowSurrogate()) {
                continue;
            }
            accessible->setCursorPosition(offset);
            EXPECT_EQ(accessible->cursorPosition(), offset);
            EXPECT_EQ(accessible->text(offset, text.size()), text.mid(offset)) << offset;
        }
    }
}

TEST(EditorAccessible, SelectionAndTextAroundAnOffsetStayOnItsLine) {
    CodeEditor editor;
    editor.SetTextBytes("first line\r\ncaf\xC3\xA9 au lait\r\nlast");
    QAccessibleTextInterface* accessible = TextOf(editor);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->selectionCount(), 0);
    accessible->setSelection(0, 12, 16);
    int start = -1;
    int end = -1;
    accessible->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(12, 16));
    EXPECT_EQ(editor.selectedText(), QString::fromUtf8("caf\xC3\xA9"));

    EXPECT_EQ(accessible->textAtOffset(18, QAccessible::WordBoundary, &start, &end), "au");
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(17, 19));
    EXPECT_EQ(accessible->textAtOffset(14, QAccessible::LineBoundary, &start, &end),
              QString::fromUtf8("caf\xC3\xA9 au lait\r\n"));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(12, 26));
    EXPECT_EQ(accessible->textAfterOffset(12, QAccessible::CharBoundary, &start, &end), "a");
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(13, 14));
}

} // namespace
