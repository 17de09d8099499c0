// The find bar: the first match at once, the count in slices, stepping through matches,
// case and regular expressions, and Esc that closes it.
#include "editor/codeeditor.h"
#include "editor/findbar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <string>

namespace {

class FindBarTest : public testing::Test {
protected:
    FindBarTest() {
        Editor.SetTextBytes("GET http://a/Item\r\n\r\nitem 1\r\nITEM 2\r\nitem 3\r\n");
        Bar.OpenFor(&Editor);
    }

    std::string Selected() const { return Editor.selectedText().toStdString(); }
    int SelectionLine() const {
        int line = 0, index = 0, endLine = 0, endIndex = 0;
        Editor.getSelection(&line, &index, &endLine, &endIndex);
        return line;
    }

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
    const Case cases[] = {
        {"item", true, false, "1 of 2"},          {"ITEM [0-9]", false, true, "1 of 3"},
        {"[Ii]tem", true, true, "1 of 3"},        {"nothing", false, false, "No matches"},
        {"(", false, true, "Invalid expression"},
    };
    for (const Case& test : cases) {
        Bar.SetMatchCase(test.matchCase);
        Bar.SetRegularExpression(test.regex);
        Bar.SetPattern(test.pattern);
        Bar.FinishCounting();
        EXPECT_EQ(Bar.CountText().toStdString(), test.count) << test.pattern;
    }
}

TEST_F(FindBarTest, ALargeTextIsCountedInSlicesBetweenEvents) {
    std::string large;
    for (int line = 0; line < 200'000; ++line) {
        large += "{\"id\": " + std::to_string(line) + ", \"name\": \"needle\"}\r\n";
    }
    Editor.SetTextBytes(large);

    Bar.SetPattern("needle");

    EXPECT_EQ(Selected(), "needle") << "the first match shows at once";
    EXPECT_TRUE(Bar.Counting()) << "the count goes on between events";
    Bar.FinishCounting();
    EXPECT_EQ(Bar.CountText(), "1 of 200000");
}

TEST_F(FindBarTest, EscClosesTheBarAndTheWindowNeverSeesIt) {
    Bar.show();
    auto* field = Bar.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &shortcut);
    EXPECT_TRUE(shortcut.isAccepted()) << "Esc is the bar's, not a shortcut's";
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    EXPECT_TRUE(Bar.isHidden());
}

} // namespace
