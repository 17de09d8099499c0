/*
 * Checks that text is cut into lines, each of which gets the given break. A lone \r, a lone \n and
 * \r\n each end one line, so a final break adds no empty line. The line whose index is the second
 * argument loses its trailing spaces and tabs; -1 trims no line.
 */
#include "editor/editorlines.h"

#include <gtest/gtest.h>

namespace {

struct LinesCase {
    const char* text;
    long trimmedLine;
    const char* expected;
};

TEST(EditorLines, EveryLineEndsInCrLf) {
    const LinesCase cases[] = {
        {"", -1, ""},
        {"\r\n", -1, "\r\n"},
        {"\n\n", -1, "\r\n\r\n"},
        {"GET u", -1, "GET u\r\n"},
        {"a\nb\rc\r\nd", -1, "a\r\nb\r\nc\r\nd\r\n"},
        {"a\r\n\r\nb\r\n", -1, "a\r\n\r\nb\r\n"},
        {"a\r\r\nb", -1, "a\r\n\r\nb\r\n"},
        {"a  \r\nb \t\r\nc ", 1, "a  \r\nb\r\nc \r\n"},
        {"a  \r\nb \t\r\nc \t", 2, "a  \r\nb \t\r\nc\r\n"},
    };
    for (const LinesCase& c : cases) {
        EXPECT_EQ(JoinLinesWithCrLf(c.text, c.trimmedLine), c.expected) << "text: " << c.text;
    }
}

TEST(EditorLines, EveryLineEndsInTheBreakGiven) {
    const LinesCase cases[] = {
        {"GET u\nA: 1\n", -1, "GET u\nA: 1\n"},
        {"GET u\r\nA: 1", -1, "GET u\nA: 1\n"},
        {"a \rb \n", 0, "a\nb \n"},
    };
    for (const LinesCase& c : cases) {
        EXPECT_EQ(JoinLines(c.text, c.trimmedLine, "\n"), c.expected) << "text: " << c.text;
    }
    EXPECT_EQ(JoinLines("a\nb", -1, "\r"), "a\rb\r");
}

} // namespace
