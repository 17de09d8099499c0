// The side-by-side view of two answers: rows aligned with empty lines where a side has none,
// coloured by kind and numbered by each answer's own lines; the commands go from difference
// to difference, and the two sides scroll together.
#include "window/compareview.h"

#include "editor/codeeditor.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Compares and waits for the rows to be shown.
void CompareAndWait(CompareView& view, const std::string& left, const std::string& right) {
    QSignalSpy compared(&view, &CompareView::Compared);
    view.Compare(QStringLiteral("GET /users \u00B7 200"), left,
                 QStringLiteral("GET /users \u00B7 201"), right);
    EXPECT_EQ(view.Summary()->text(), "Comparing...");
    ASSERT_TRUE(compared.wait(30000));
}

int Markers(const CodeEditor* editor, int line) {
    return editor->markersAtLine(line) &
           ((1 << CompareView::ChangedMarker) | (1 << CompareView::RemovedMarker) |
            (1 << CompareView::AddedMarker) | (1 << CompareView::GapMarker));
}

std::string MarginText(CodeEditor* editor, int line) {
    const long length =
        editor->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT,
                              static_cast<unsigned long>(line), static_cast<const char*>(nullptr));
    std::string text(static_cast<std::size_t>(length), '\0');
    editor->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, static_cast<unsigned long>(line),
                          text.data());
    return text;
}

int CaretLine(const CodeEditor* editor) {
    int line = 0;
    int index = 0;
    editor->getCursorPosition(&line, &index);
    return line;
}

TEST(CompareViewTest, AlignsTheRowsAndColoursThemByKind) {
    CompareView view;
    CompareAndWait(view, "HTTP 200\r\nid: 1\r\nname: a\r\nold\r\nend\r\n",
                   "HTTP 200\r\nid: 2\r\nname: a\r\nend\r\nnew\r\n");
    EXPECT_EQ(view.LeftView()->TextBytes(), "HTTP 200\r\nid: 1\r\nname: a\r\nold\r\nend\r\n");
    EXPECT_EQ(view.RightView()->TextBytes(), "HTTP 200\r\nid: 2\r\nname: a\r\n\r\nend\r\nnew");
    EXPECT_EQ(view.Summary()->text(), "1 changed, 1 added, 1 removed");
    EXPECT_EQ(view.findChild<QLabel*>("compare_right_title")->text(),
              QStringLiteral("GET /users \u00B7 201"));

    struct Row {
        int left;
        int right;
        std::string leftNumber;
        std::string rightNumber;
    };
    const Row rows[] = {
        {0, 0, "1", "1"},
        {1 << CompareView::ChangedMarker, 1 << CompareView::ChangedMarker, "2", "2"},
        {0, 0, "3", "3"},
        {1 << CompareView::RemovedMarker, 1 << CompareView::GapMarker, "4", ""},
        {0, 0, "5", "4"},
        {1 << CompareView::GapMarker, 1 << CompareView::AddedMarker, "", "5"},
    };
    for (int line = 0; line < 6; ++line) {
        EXPECT_EQ(Markers(view.LeftView(), line), rows[line].left) << line;
        EXPECT_EQ(Markers(view.RightView(), line), rows[line].right) << line;
        EXPECT_EQ(MarginText(view.LeftView(), line), rows[line].leftNumber) << line;
        EXPECT_EQ(MarginText(view.RightView(), line), rows[line].rightNumber) << line;
    }
}

TEST(CompareViewTest, TheCommandsGoFromDifferenceToDifference) {
    CompareView view;
    CompareAndWait(view, "a\nb\nc\nd\ne\nf\ng\n", "a\nB\nC\nd\ne\nf\nG\n");
    QAction* next = view.Actions().NextDifference;
    QAction* previous = view.Actions().PreviousDifference;
    EXPECT_EQ(next->objectName(), "compare_next_difference");
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(previous->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F8));

    const int expected[] = {1, 6, 6};
    for (const int line : expected) {
        next->trigger();
        EXPECT_EQ(CaretLine(view.LeftView()), line);
        EXPECT_EQ(CaretLine(view.RightView()), line);
    }
    previous->trigger();
    EXPECT_EQ(CaretLine(view.LeftView()), 1);
    previous->trigger();
    EXPECT_EQ(CaretLine(view.RightView()), 1) << "no difference before the first";
}

TEST(CompareViewTest, SaysWhenTheAnswersAreTheSame) {
    CompareView view;
    CompareAndWait(view, "HTTP 200\r\n\r\n{}\r\n", "HTTP 200\n\n{}");
    EXPECT_EQ(view.Summary()->text(), "The two answers are the same");
    EXPECT_FALSE(view.Actions().NextDifference->isEnabled());
    EXPECT_FALSE(view.Actions().PreviousDifference->isEnabled());
}

TEST(CompareViewTest, TheTwoSidesScrollTogether) {
    std::string left;
    std::string right;
    for (int line = 0; line < 400; ++line) {
        left += "line " + std::to_string(line) + "\n";
        right += line % 50 == 0 ? std::string("other\n") : "line " + std::to_string(line) + "\n";
    }
    CompareView view;
    view.resize(800, 300);
    view.show();
    CompareAndWait(view, left, right);
    view.LeftView()->verticalScrollBar()->setValue(120);
    EXPECT_EQ(view.RightView()->firstVisibleLine(), 120);
    view.RightView()->verticalScrollBar()->setValue(30);
    EXPECT_EQ(view.LeftView()->firstVisibleLine(), 30);
}

TEST(CompareViewTest, OnlyTheLastTextsGivenAreShown) {
    CompareView view;
    QSignalSpy compared(&view, &CompareView::Compared);
    view.Compare("first", "a\nb\n", "first", "a\nc\n");
    view.Compare("second", "x\n", "second", "x\ny\n");
    ASSERT_TRUE(compared.wait(30000));
    EXPECT_EQ(view.RightView()->TextBytes(), "x\r\ny");
    EXPECT_EQ(view.Summary()->text(), "1 added");
    EXPECT_EQ(compared.size(), 1);
}

} // namespace
