// The find bar: the first match from the caret at once, the count in slices between events, a
// new pattern dropping the search before it, stepping through matches, case and regular
// expressions, and Esc that closes it.
#include "editor/codeeditor.h"
#include "editor/findbar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <string>

namespace {

using Sci = QsciScintillaBase;

// One JSON object a line, each with the same words in it, and `rare` once on the last line.
std::string Lines(int count, const std::string& rare = "") {
    std::string text;
    for (int line = 0; line < count; ++line) {
        text += "{\"id\": " + std::to_string(line) +
                ", \"name\": \"needle\", \"de\": \"N\u00e4del\"}\r\n";
    }
    // The rare text follows the last line break, so it is a line of its own after the count lines,
    // with no break of its own.
    return text + rare;
}

class FindBarTest : public testing::Test {
protected:
    FindBarTest() {
        Editor.SetTextBytes("GET http://a/Item\r\n\r\nitem 1\r\nITEM 2\r\nitem 3\r\n"
                            "Gr\u00fcn gr\u00fcn GR\u00dcN\r\n");
        Bar.OpenFor(&Editor);
    }

    std::string Selected() const { return Editor.selectedText().toStdString(); }
    // Only the line where the selection starts is returned; the start index and both end values
    // are read and dropped.
    int SelectionLine() const {
        int line = 0, index = 0, endLine = 0, endIndex = 0;
        Editor.getSelection(&line, &index, &endLine, &endIndex);
        return line;
    }
    // Reads the find bar's match indicator at a byte position; a non-zero value means a match is
    // highlighted there.
    bool Highlighted(long position) const {
        return Editor.SendScintilla(Sci::SCI_INDICATORVALUEAT, FindBar::MatchIndicator, position) !=
               0;
    }
    // Lets the event loop run the search, as it does between key presses.
    void RunEventsUntilCounted() {
        // Each processEvents pass lets queued work run, as between key presses, so the loop ends
        // once Counting() turns false. A count that never finishes would keep the test here.
        while (Bar.Counting()) {
            QApplication::processEvents();
        }
    }

    // Editor is declared before Bar, so Bar is built after the editor it opens on and is destroyed
    // before it.
    CodeEditor Editor;
    FindBar Bar;
};

TEST_F(FindBarTest, TypingSelectsTheFirstMatchAndCountsThemAll) {
    Bar.SetPattern("item");
    EXPECT_EQ(Selected(), "Item");
    EXPECT_EQ(SelectionLine(), 0);
    Bar.FinishCounting();
    EXPECT_EQ(Bar.CountText(), "1 of 4");

    Bar.FindNext();
    EXPECT_EQ(SelectionLine(), 2);
    EXPECT_EQ(Bar.CountText(), "2 of 4");
    Bar.FindPrevious();
    Bar.FindPrevious();
    EXPECT_EQ(SelectionLine(), 4) << "wraps around backwards";
    EXPECT_EQ(Bar.CountText(), "4 of 4");
}

TEST_F(FindBarTest, CaseAndRegularExpressionsNarrowTheMatches) {
    struct Case {
        const char* pattern;
        bool matchCase;
        bool regex;
        const char* count;
    };
    // Letters beyond ASCII match only as written, as in the editor's own search.
    const Case cases[] = {
        {"item", true, false, "1 of 2"},          {"ITEM [0-9]", false, true, "1 of 3"},
        {"[Ii]tem", true, true, "1 of 3"},        {"nothing", false, false, "No matches"},
        {"(", false, true, "Invalid expression"}, {"gr\u00fcn", false, false, "1 of 2"},
        {"GR\u00dcN", true, false, "1 of 1"},     {"GR", false, false, "1 of 3"},
    };
    // The options are set before the pattern, and the caret goes back to 0,0 each round, so every
    // count starts from the first match in the text.
    for (const Case& test : cases) {
        Bar.SetMatchCase(test.matchCase);
        Bar.SetRegularExpression(test.regex);
        Editor.setCursorPosition(0, 0);
        Bar.SetPattern(QString::fromUtf8(test.pattern));
        Bar.FinishCounting();
        EXPECT_EQ(Bar.CountText().toStdString(), test.count) << test.pattern;
    }
}

TEST_F(FindBarTest, TheSearchStartsAtTheCaretAndWrapsAround) {
    struct Case {
        int line;
        int column;
        int selectedLine;
        const char* count;
    };
    const Case cases[] = {{3, 0, 3, "3 of 4"}, {2, 3, 3, "3 of 4"}, {5, 0, 0, "1 of 4"}};
    for (const Case& test : cases) {
        // Clearing the pattern first makes the next SetPattern a change of pattern, so it searches
        // again from the caret just set.
        Bar.SetPattern("");
        Editor.setCursorPosition(test.line, test.column);
        Bar.SetPattern("item");
        Bar.FinishCounting();
        EXPECT_EQ(SelectionLine(), test.selectedLine) << test.line << ":" << test.column;
        EXPECT_EQ(Bar.CountText().toStdString(), test.count) << test.line << ":" << test.column;
    }
}

TEST_F(FindBarTest, ALargeTextIsCountedInSlicesBetweenEvents) {
    // 200 000 lines with one needle each, enough that the count cannot finish within SetPattern.
    Editor.SetTextBytes(Lines(200'000));

    Bar.SetPattern("needle");

    EXPECT_EQ(Selected(), "needle") << "the first match shows at once";
    EXPECT_TRUE(Bar.Counting()) << "the count goes on between events";
    EXPECT_EQ(Bar.CountText(), "Counting...");
    Bar.FindNext();
    EXPECT_EQ(SelectionLine(), 1) << "F3 need not wait for the count";
    RunEventsUntilCounted();
    EXPECT_EQ(Bar.CountText(), "2 of 200000");
    Bar.FindPrevious();
    Bar.FindPrevious();
    EXPECT_EQ(SelectionLine(), 199'999) << "wraps around backwards over the counted matches";
    EXPECT_EQ(Bar.CountText(), "200000 of 200000");
}

TEST_F(FindBarTest, ANewPatternDropsTheSearchBeforeIt) {
    Editor.SetTextBytes(Lines(200'000, "rare"));
    Bar.SetPattern("needle");
    ASSERT_TRUE(Bar.Counting());

    // The new pattern arrives while the needle count is still running.
    Bar.SetPattern("rare");
    RunEventsUntilCounted();

    EXPECT_EQ(Selected(), "rare");
    EXPECT_EQ(Bar.CountText(), "1 of 1");
    EXPECT_FALSE(Highlighted(static_cast<long>(Editor.TextBytes().find("needle"))))
        << "nothing of the dropped search stays highlighted";
    EXPECT_TRUE(Highlighted(static_cast<long>(Editor.TextBytes().find("rare"))));
}

TEST_F(FindBarTest, EveryKindOfPatternIsCountedAcrossManySlices) {
    // Long enough for many search windows, whose ends must cut no match.
    Editor.SetTextBytes(Lines(20'000));
    struct Case {
        const char* pattern;
        bool matchCase;
        bool regex;
        const char* count;
    };
    const Case cases[] = {
        {"NEEDLE", false, false, "1 of 20000"},
        {"n\u00e4del", false, false, "1 of 20000"},
        {"N\u00e4del", true, false, "1 of 20000"},
        {"^\\{\"id\": 1999\\d,", false, true, "1 of 10"},
    };
    for (const Case& test : cases) {
        Bar.SetMatchCase(test.matchCase);
        Bar.SetRegularExpression(test.regex);
        Editor.setCursorPosition(0, 0);
        Bar.SetPattern(QString::fromUtf8(test.pattern));
        RunEventsUntilCounted();
        EXPECT_EQ(Bar.CountText().toStdString(), test.count) << test.pattern;
    }
}

TEST_F(FindBarTest, EscClosesTheBarAndTheWindowNeverSeesIt) {
    Bar.show();
    auto* field = Bar.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // Qt sends ShortcutOverride before the key press; accepting it here keeps Esc from reaching
    // any shortcut of the window.
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &shortcut);
    EXPECT_TRUE(shortcut.isAccepted()) << "Esc is the bar's, not a shortcut's";
    // The key press itself reaches the line edit and hides the bar.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    EXPECT_TRUE(Bar.isHidden());
}

} // namespace
