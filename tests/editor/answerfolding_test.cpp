// An answer's body folds by its structure: JSON objects and arrays, XML elements. A small
// answer gets its fold levels as its lexer styles it, a large one as its document is made, set
// into it a slice at a time once shown; the two agree line for line.
#include "editor/answerfoldlevels.h"
#include "editor/codeeditor.h"
#include "editor/highlighterlexer.h"
#include "editor/requesthighlighter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

constexpr int Base = AnswerFoldScanner::BaseLevel;
constexpr int Header = AnswerFoldScanner::HeaderFlag;

std::string Answer(std::string_view contentType, std::string_view body) {
    return std::string("HTTP 200\r\n\r\nContent-Type: ")
        .append(contentType)
        .append("\r\n\r\n--- Body ---\r\n\r\n")
        .append(body);
}

// The lines of the head above: none folds.
const std::vector<int> HeadLevels(6, Base);

std::vector<int> WithHead(std::vector<int> bodyLevels) {
    std::vector<int> levels = HeadLevels;
    levels.insert(levels.end(), bodyLevels.begin(), bodyLevels.end());
    return levels;
}

// Braces and brackets in strings open and close nothing.
const std::string JsonAnswer = Answer("application/json", "{\r\n"
                                                          "  \"name\" : \"a{b[\",\r\n"
                                                          "  \"list\" : [\r\n"
                                                          "    1,\r\n"
                                                          "    \"]}\"\r\n"
                                                          "  ],\r\n"
                                                          "  \"empty\" : { },\r\n"
                                                          "  \"x\" : \"\\\"{\"\r\n"
                                                          "}\r\n");
const std::vector<int> JsonLevels = WithHead({
    Base | Header, // {
    Base + 1,      //   "name"
    (Base + 1) | Header, Base + 2, Base + 2,
    Base + 2, //   ],
    Base + 1, //   "empty" : { },
    Base + 1,
    Base + 1, // }
    Base,     // the empty line after the last line break
});

// Tags in comments, CDATA sections and attribute values open and close nothing.
const std::string XmlAnswer = Answer("application/xml", "<?xml version=\"1.0\"?>\n"
                                                        "<root a=\"x>y/\">\n"
                                                        "  <item id='1'/>\n"
                                                        "  <item>\n"
                                                        "    <!-- <not> -->\n"
                                                        "    <![CDATA[ </item> ]]>\n"
                                                        "    <name>a</name>\n"
                                                        "  </item>\n"
                                                        "  <multi\n"
                                                        "    b=\"2\">\n"
                                                        "    text\n"
                                                        "  </multi><next>\n"
                                                        "  </next>\n"
                                                        "</root>");
const std::vector<int> XmlLevels = WithHead({
    Base,          // <?xml ...?>
    Base | Header, // <root>
    Base + 1,      // <item/>
    (Base + 1) | Header, Base + 2, Base + 2, Base + 2,
    Base + 2,            //   </item>
    Base + 1,            //   <multi
    (Base + 1) | Header, //     b="2">
    Base + 2,
    (Base + 1) | Header, //   </multi><next>: heads the next block
    Base + 2,
    Base + 1, // </root>
});

// The answer view: a read-only editor whose lexer shows answers.
class AnswerView {
public:
    AnswerView() : Lexer(new HighlighterLexer(Highlighter, &Editor)) {
        Lexer->setShowsAnswer(true);
        Editor.setLexer(Lexer);
        Editor.setReadOnly(true);
    }

    // A styled text, styled to its end as if scrolled through: first up to a line, then on
    // from there.
    void ShowStyled(std::string_view text, long firstPassEnd = 0) {
        Editor.SetTextBytes(text);
        const long middle = Editor.SendScintilla(Sci::SCI_POSITIONFROMLINE,
                                                 static_cast<unsigned long>(firstPassEnd));
        Editor.SendScintilla(Sci::SCI_COLOURISE, 0UL, middle);
        Editor.SendScintilla(Sci::SCI_COLOURISE, static_cast<unsigned long>(middle), -1L);
    }

    std::vector<int> Levels() const {
        std::vector<int> levels;
        for (long line = 0; line < Editor.SendScintilla(Sci::SCI_GETLINECOUNT); ++line)
            levels.push_back(static_cast<int>(Editor.SendScintilla(
                                 Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line))) &
                             (AnswerFoldScanner::LevelNumberMask | Header));
        return levels;
    }

    std::vector<long> HiddenLines() const {
        std::vector<long> hidden;
        for (long line = 0; line < Editor.SendScintilla(Sci::SCI_GETLINECOUNT); ++line)
            if (Editor.SendScintilla(Sci::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) ==
                0)
                hidden.push_back(line);
        return hidden;
    }

    void ToggleFold(long line) {
        Editor.SendScintilla(Sci::SCI_TOGGLEFOLD, static_cast<unsigned long>(line));
    }

    bool MarginTakesClicks() const {
        return Editor.SendScintilla(Sci::SCI_GETMARGINSENSITIVEN, HighlighterLexer::FoldMargin) !=
               0;
    }

    RequestHighlighter Highlighter;
    CodeEditor Editor;
    HighlighterLexer* Lexer;
};

std::vector<int> ScannedLevels(std::string_view text) {
    AnswerFoldLevels levels;
    levels.Add(text);
    const std::vector<std::uint16_t> found = levels.Finish();
    return {found.begin(), found.end()};
}

TEST(AnswerFolding, JsonAndXmlBodiesFoldByTheirStructure) {
    struct Case {
        std::string text;
        std::vector<int> levels;
    };
    const Case cases[] = {{JsonAnswer, JsonLevels}, {XmlAnswer, XmlLevels}};
    AnswerView view;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScannedLevels(c.text), c.levels);
        for (long line = 0; line < static_cast<long>(c.levels.size()); ++line) {
            view.ShowStyled(c.text, line);
            EXPECT_EQ(view.Levels(), c.levels) << "styled up to line " << line << " first";
        }
    }
}

TEST(AnswerFolding, ATextThatIsNoJsonOrXmlAnswerFoldsNowhere) {
    const std::string texts[] = {
        "Error: Could not connect to 127.0.0.1:1 {refused}\r\n[\r\n  1\r\n]\r\n",
        Answer("text/html; charset=utf-8", "<html>\r\n<body>\r\n<br>\r\n</body>\r\n</html>\r\n"),
        Answer("text/plain", "plain {\r\n  text\r\n}\r\n"),
    };
    AnswerView view;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ScannedLevels(text), std::vector<int>());
        view.ShowStyled(text);
        for (int level : view.Levels())
            EXPECT_EQ(level & Header, 0);
    }
}

TEST(AnswerFolding, PiecesSplitAnywhereGiveTheLevelsOfTheWholeText) {
    // Every kind of line break, one of them a CR LF that a split may cut in two.
    const std::string text = Answer("application/json", "{\r\n  \"a\" : [\n    \"]\"\r  ]\r\n}");
    const std::vector<int> whole = ScannedLevels(text);
    ASSERT_EQ(whole.size(), 11u);
    for (std::size_t split = 1; split < text.size(); ++split) {
        AnswerFoldLevels levels;
        levels.Add(std::string_view(text).substr(0, split));
        levels.Add(std::string_view(text).substr(split));
        const std::vector<std::uint16_t> found = levels.Finish();
        EXPECT_EQ(std::vector<int>(found.begin(), found.end()), whole) << "split at " << split;
    }
}

TEST(AnswerFolding, ATextOfTooManyLinesGetsNoLevels) {
    const auto body = [](std::size_t lines) {
        std::string text = "[\r\n";
        for (std::size_t line = 2; line < lines; ++line)
            text += "  1,\r\n";
        return text + "]";
    };
    const std::size_t headLines = HeadLevels.size();
    EXPECT_EQ(
        ScannedLevels(Answer("application/json", body(AnswerFoldLevels::MaxLines - headLines)))
            .size(),
        AnswerFoldLevels::MaxLines);
    EXPECT_EQ(
        ScannedLevels(Answer("application/json", body(AnswerFoldLevels::MaxLines - headLines + 1))),
        std::vector<int>());
}

TEST(AnswerFolding, TogglingAFoldHidesTheBlocksLinesAndNoOthers) {
    AnswerView view;
    view.ShowStyled(JsonAnswer);
    EXPECT_GT(view.Editor.marginWidth(HighlighterLexer::FoldMargin), 0);
    EXPECT_TRUE(view.MarginTakesClicks());

    view.ToggleFold(8); // "list" : [
    EXPECT_EQ(view.HiddenLines(), (std::vector<long>{9, 10, 11}));
    view.ToggleFold(6); // {
    EXPECT_EQ(view.HiddenLines(), (std::vector<long>{7, 8, 9, 10, 11, 12, 13, 14}));
    view.ToggleFold(6);
    EXPECT_EQ(view.HiddenLines(), (std::vector<long>{9, 10, 11}));
    view.ToggleFold(8);
    EXPECT_EQ(view.HiddenLines(), std::vector<long>());
}

// A few MB of records on lines of about eighty bytes.
std::string LargeJsonAnswer() {
    const std::string text(300, 'x');
    std::string body = "[\r\n";
    for (int record = 0; body.size() < (std::size_t{3} << 20); ++record)
        body += "  {\r\n    \"id\" : " + std::to_string(record) + ",\r\n    \"text\" : \"{" + text +
                "\"\r\n  },\r\n";
    return Answer("application/json", body + "  { }\r\n]\r\n");
}

TEST(AnswerFolding, ALargeAnswersLevelsAreSetOnceShownAndFoldingWaitsForThem) {
    const std::string text = LargeJsonAnswer();
    const std::vector<int> expected = ScannedLevels(text);
    ASSERT_GT(expected.size(), 100000u / 4);

    AnswerView view;
    // No styles: the lexer never styles it, the levels come with the document.
    const EditorDocument document = view.Editor.MakeDocument(text, 0, DocumentText::Answer);
    view.Editor.ShowDocument(document);
    EXPECT_TRUE(view.Editor.FoldLevelsPending());
    EXPECT_FALSE(view.MarginTakesClicks());

    int ready = 0;
    QObject::connect(&view.Editor, &CodeEditor::FoldingReady, [&ready] { ++ready; });
    // Each turn sets at least a thousand lines.
    for (std::size_t turn = 0; turn < expected.size() && view.Editor.FoldLevelsPending(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(view.Editor.FoldLevelsPending());
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(view.MarginTakesClicks());
    EXPECT_EQ(view.Levels(), expected);

    view.ToggleFold(7); // the second record
    EXPECT_EQ(view.HiddenLines(), (std::vector<long>{8, 9, 10}));
}

TEST(AnswerFolding, ALargeAnswerShownAgainGetsTheRestOfItsLevels) {
    const std::string text = LargeJsonAnswer();
    AnswerView view;
    const EditorDocument document = view.Editor.MakeDocument(text, 0, DocumentText::Answer);
    view.Editor.ShowDocument(document);
    QCoreApplication::processEvents();
    view.Editor.SetTextBytes("HTTP 200\r\n");
    EXPECT_FALSE(view.Editor.FoldLevelsPending());
    EXPECT_TRUE(view.MarginTakesClicks());

    view.Editor.ShowDocument(document);
    for (std::size_t turn = 0; turn < text.size() && view.Editor.FoldLevelsPending(); ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.Levels(), ScannedLevels(text));
}

TEST(AnswerFolding, TheRequestEditorHasNoFoldMargin) {
    RequestHighlighter highlighter;
    CodeEditor editor;
    auto* lexer = new HighlighterLexer(highlighter, &editor);
    editor.setLexer(lexer);
    EXPECT_EQ(editor.marginWidth(HighlighterLexer::FoldMargin), 0);
    lexer->setShowsAnswer(true);
    EXPECT_GT(editor.marginWidth(HighlighterLexer::FoldMargin), 0);
    lexer->setShowsAnswer(false);
    EXPECT_EQ(editor.marginWidth(HighlighterLexer::FoldMargin), 0);
}

} // namespace
