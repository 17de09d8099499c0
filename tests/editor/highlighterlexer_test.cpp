/*
 * Tests the lexer that turns the request highlighter's token kinds into Scintilla styles and
 * stores a state for each line. A ColouredEditor pairs a QsciScintilla with its own lexer over a
 * highlighter passed in, so several editors can share one. Tests style text with SCI_COLOURISE
 * from the end of the styled part, as Scintilla does before painting, then read the styles and
 * line states back byte by byte. Flags on the lexer add file variables and separators, variable
 * marks, or the answer view's rules. The last test shows a document without styles, whose visible
 * lines carry the same colours as indicators.
 */
#include "editor/highlighterlexer.h"

#include "editor/codeeditor.h"

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFont>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// One editor with its own lexer over a highlighter that the test may share with other editors.
class ColouredEditor {
public:
    // The lexer's Qt parent is the editor, so the editor deletes it. UTF-8 mode makes positions
    // byte offsets into UTF-8 text, which the byte-counting tests rely on.
    explicit ColouredEditor(RequestHighlighter& highlighter)
        : Lexer(new HighlighterLexer(highlighter, &Editor)) {
        Editor.setUtf8(true);
        Editor.setLexer(Lexer);
    }

    void SetText(std::string_view text) {
        // SCI_SETTEXT reads a NUL-terminated string, so the std::string copy supplies the
        // terminator a string_view may lack; a NUL inside the text would cut it short.
        Editor.SendScintilla(Sci::SCI_SETTEXT, std::string(text).c_str());
    }

    // What Scintilla does before it shows text: style from the end of the styled part on.
    void StyleTo(long position) { Editor.SendScintilla(Sci::SCI_COLOURISE, EndStyled(), position); }
    // -1 as the end position styles up to the end of the document.
    void StyleAll() { StyleTo(-1); }
    // Styling stops at the start of the given line, so that line and all lines below it stay
    // unstyled.
    void StyleToLine(long line) { StyleTo(LineStart(line)); }

    long EndStyled() const { return Editor.SendScintilla(Sci::SCI_GETENDSTYLED); }
    long LineStart(long line) const {
        return Editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    }
    long LineEnd(long line) const {
        return Editor.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    }
    int Style(long position) const {
        return static_cast<int>(
            Editor.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
    }

    // The style numbers of a line's bytes, one digit per byte, line break excluded.
    std::string LineStyles(long line) const {
        std::string styles;
        // Each style is written as '0' plus its number, so style 9 shows as '9', 10 as ':' and 11
        // as ';', as the expected strings below use.
        for (long position = LineStart(line); position < LineEnd(line); ++position)
            styles += static_cast<char>('0' + Style(position));
        return styles;
    }

    std::vector<int> LineStates() const {
        std::vector<int> states;
        // One value per line as SCI_GETLINESTATE gives it, including a last line with no break.
        const long lineCount = Editor.SendScintilla(Sci::SCI_GETLINECOUNT);
        for (long line = 0; line < lineCount; ++line)
            states.push_back(static_cast<int>(
                Editor.SendScintilla(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(line))));
        return states;
    }

    void Insert(long position, const char* text) {
        Editor.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(position), text);
    }
    void Delete(long position, long length) {
        Editor.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(position), length);
    }

    QsciScintilla Editor;
    HighlighterLexer* Lexer;
};

class HighlighterLexerTest : public testing::Test {
protected:
    RequestHighlighter Highlighter;
    // Members are built in declaration order, so Highlighter exists before Coloured takes a
    // reference to it.
    ColouredEditor Coloured{Highlighter};
};

TEST_F(HighlighterLexerTest, StylesEveryByteWithItsTokenKind) {
    Coloured.SetText("GET /x\r\n"
                     "Accept: a:b\r\n"
                     "\r\n"
                     "{\"k\" : [1, \"v\"]}");
    Coloured.StyleAll();

    EXPECT_EQ(Coloured.LineStyles(0), "111022");
    EXPECT_EQ(Coloured.LineStyles(1), "33333304444");
    EXPECT_EQ(Coloured.LineStyles(2), "");
    EXPECT_EQ(Coloured.LineStyles(3), "8555080878066688");
    // Both break bytes, \r and \n, stay at style 0.
    EXPECT_EQ(Coloured.Style(Coloured.LineEnd(0)), 0);
    EXPECT_EQ(Coloured.Style(Coloured.LineEnd(0) + 1), 0);
    EXPECT_EQ(Coloured.LineStates(), (std::vector<int>{0, 0, 1, 1}));
}

TEST_F(HighlighterLexerTest, LineBreaksOfEveryKindEndALine) {
    Coloured.SetText("GET /x\rA: b\n\r\n{}\r[]");
    Coloured.StyleAll();

    EXPECT_EQ(Coloured.LineStyles(0), "111022");
    EXPECT_EQ(Coloured.LineStyles(1), "3044");
    EXPECT_EQ(Coloured.LineStyles(3), "88");
    EXPECT_EQ(Coloured.LineStyles(4), "88");
    EXPECT_EQ(Coloured.Style(Coloured.LineEnd(0)), 0);
    EXPECT_EQ(Coloured.Style(Coloured.LineEnd(1)), 0);
    EXPECT_EQ(Coloured.LineStates(), (std::vector<int>{0, 0, 1, 1, 1}));
}

TEST_F(HighlighterLexerTest, OffsetsCountUTF8Bytes) {
    Coloured.SetText("GET /\xC3\xA9\n\n{\"\xD0\xBA\xD0\xBB\" : \"\xC3\xA9\", \xC3\xA9 : 1}");
    // Each UTF-8 byte takes its token's style. The six bytes of the key, quotes included, are
    // style 5, the four-byte string is style 6, and the bare two-byte character outside a string
    // stays 00.
    Coloured.StyleAll();

    EXPECT_EQ(Coloured.LineStyles(0), "1110222");
    EXPECT_EQ(Coloured.LineStyles(2), "8" + std::string(6, '5') + "08" + "0" + std::string(4, '6') +
                                          "80" + "00" + "0807" + "8");
}

TEST_F(HighlighterLexerTest, StylesOnlyTheLinesAskedForAndGoesOnFromTheStoredState) {
    Coloured.SetText("GET /x\n\ntrue\ntrue\ntrue\ntrue");
    Coloured.StyleToLine(3);

    EXPECT_EQ(Coloured.EndStyled(), Coloured.LineStart(3));
    EXPECT_EQ(Coloured.LineStyles(2), "7777");
    EXPECT_EQ(Coloured.LineStyles(4), "0000");
    EXPECT_EQ(Coloured.LineStates(), (std::vector<int>{0, 1, 1, 0, 0, 0}));

    Highlighter.SetState(RequestHighlighter::StateHeaderPart);
    Coloured.StyleAll();
    EXPECT_EQ(Coloured.LineStyles(4), "7777");
    EXPECT_EQ(Coloured.LineStates(), (std::vector<int>{0, 1, 1, 1, 1, 1}));
}

TEST_F(HighlighterLexerTest, RemovingTheBodyBoundaryRestylesTheFollowingLines) {
    Coloured.SetText("GET /x\nA: b\n\nC: d\nE: g");
    Coloured.StyleAll();
    ASSERT_EQ(Coloured.LineStyles(3), "0800");

    Coloured.Insert(Coloured.LineStart(2), "X");
    EXPECT_LE(Coloured.EndStyled(), Coloured.LineStart(2));
    Coloured.StyleAll();

    EXPECT_EQ(Coloured.LineStyles(2), "4");
    EXPECT_EQ(Coloured.LineStyles(3), "3044");
    EXPECT_EQ(Coloured.LineStyles(4), "3044");
    EXPECT_EQ(Coloured.LineStates(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(HighlighterLexerTest, AddingTheBodyBoundaryRestylesTheFollowingLines) {
    Coloured.SetText("GET /x\nA: b\nX\nC: d\nE: g");
    Coloured.StyleAll();
    ASSERT_EQ(Coloured.LineStyles(3), "3044");

    Coloured.Delete(Coloured.LineStart(2), 1);
    Coloured.StyleAll();

    EXPECT_EQ(Coloured.LineStyles(3), "0800");
    EXPECT_EQ(Coloured.LineStyles(4), "0800");
    EXPECT_EQ(Coloured.LineStates(), (std::vector<int>{0, 0, 1, 1, 1}));
}

TEST_F(HighlighterLexerTest, RepaintAfterAnEditRestylesTheVisibleLinesBelowIt) {
    Coloured.SetText("GET /x\nA: b\n\nC: d\nE: g");
    Coloured.Editor.resize(400, 300);
    // grab() paints the widget, which makes Scintilla style the lines it shows.
    Coloured.Editor.grab();
    ASSERT_EQ(Coloured.LineStyles(4), "0800");

    Coloured.Insert(Coloured.LineStart(2), "X");
    Coloured.Editor.grab();

    EXPECT_EQ(Coloured.LineStyles(4), "3044");
}

// Each editor keeps its own line states, so a shared highlighter that has just scanned the
// other editor's text still starts every pass from the right state.
TEST_F(HighlighterLexerTest, EditorsSharingTheHighlighterKeepTheirOwnStates) {
    ColouredEditor other(Highlighter);
    Coloured.SetText("GET /x\n\nA: b\nC: d\nE: g");
    other.SetText("GET /x\nA: b\nC: d\nE: g\nG: h");

    Coloured.StyleToLine(3);
    other.StyleAll();
    Coloured.StyleAll();
    EXPECT_EQ(Coloured.LineStyles(4), "0800");
    EXPECT_EQ(Coloured.LineStates(), (std::vector<int>{0, 1, 1, 1, 1}));

    other.Insert(other.LineStart(3), "Z");
    other.StyleAll();
    EXPECT_EQ(other.LineStyles(3), "33044");
    EXPECT_EQ(other.LineStyles(4), "3044");
    EXPECT_EQ(other.LineStates(), (std::vector<int>{0, 0, 0, 0, 0}));

    Coloured.Insert(Coloured.LineStart(3), "Z");
    Coloured.StyleAll();
    EXPECT_EQ(Coloured.LineStyles(3), "00800");
}

TEST_F(HighlighterLexerTest, StylesCarryTheAttributeColoursAndWeights) {
    const auto foreground = [&](int style) {
        return Coloured.Editor.SendScintilla(Sci::SCI_STYLEGETFORE,
                                             static_cast<unsigned long>(style));
    };
    // QScintilla hands Scintilla the Qt font weight, negated.
    const auto weight = [&](int style) {
        return -Coloured.Editor.SendScintilla(Sci::SCI_STYLEGETWEIGHT,
                                              static_cast<unsigned long>(style));
    };
    const auto& attributes = Highlighter.Attributes();
    for (int style = 1; style <= 8; ++style) {
        SCOPED_TRACE(style);
        const Rgb rgb = *attributes[static_cast<std::size_t>(style - 1)].Foreground;
        // Scintilla packs a colour with red in the low byte, then green, then blue. Style n takes
        // attribute n - 1, and only styles 1 and 3 are bold.
        EXPECT_EQ(foreground(style), rgb.Red | rgb.Green << 8 | rgb.Blue << 16);
        EXPECT_EQ(weight(style), style == 1 || style == 3 ? QFont::Bold : QFont::Normal);
        EXPECT_EQ(Coloured.Lexer->description(style),
                  QString::fromLatin1(
                      attributes[static_cast<std::size_t>(style - 1)].DisplayName.data()));
    }
    // Style 0 has no colour of its own and draws with the lexer's default colour.
    EXPECT_EQ(Coloured.Lexer->color(0), Coloured.Lexer->defaultColor());
    EXPECT_EQ(weight(0), QFont::Normal);
    EXPECT_EQ(Coloured.Lexer->description(0), "Default");
    EXPECT_EQ(Coloured.Lexer->description(HighlighterLexer::VariableStyle), "Variable");
    EXPECT_EQ(Coloured.Lexer->description(HighlighterLexer::CommentStyle), "Comment");
    EXPECT_EQ(Coloured.Lexer->description(HighlighterLexer::SeparatorStyle), "Request Separator");
    EXPECT_EQ(Coloured.Lexer->description(HighlighterLexer::StatusStyle), "Status Line");
    // A style number past LastStyle has an empty description.
    EXPECT_TRUE(Coloured.Lexer->description(HighlighterLexer::LastStyle + 1).isEmpty());
}

TEST_F(HighlighterLexerTest, AFileOfSeveralRequestsColoursEachRequestLikeAOneRequestFile) {
    Coloured.Lexer->setSeveralRequests(true);
    Coloured.SetText("@host = x\n"
                     "### First\n"
                     "# @name first\n"
                     "GET /a\n"
                     "# skipped\n"
                     "Accept: b\n"
                     "\n"
                     "[1]\n"
                     "### Second\n"
                     "POST /c\n");
    Coloured.StyleAll();
    EXPECT_EQ(Coloured.LineStyles(0), "999999999") << "a file variable";
    EXPECT_EQ(Coloured.LineStyles(1), std::string(9, ';')) << "the separator";
    EXPECT_EQ(Coloured.LineStyles(2), std::string(13, ':')) << "a comment";
    EXPECT_EQ(Coloured.LineStyles(3), "111022") << "the request line";
    EXPECT_EQ(Coloured.LineStyles(4), std::string(9, ':')) << "a comment among the headers";
    EXPECT_EQ(Coloured.LineStyles(5), "333333044") << "a header";
    EXPECT_EQ(Coloured.LineStyles(7), "878") << "the body";
    EXPECT_EQ(Coloured.LineStyles(9), "1111022") << "the next request's line";
}

TEST_F(HighlighterLexerTest, TheRequestEditorMarksVariablesOverTheirTokens) {
    const char text[] =
        "GET {{baseUrl}}/x\nAuthorization: Bearer {{ token }}\n\n{\"a\": \"{{id}}\"}";
    Coloured.SetText(text);
    Coloured.StyleAll();
    // Without marks the whole {{baseUrl}}/x is URL, thirteen bytes of style 2.
    EXPECT_EQ(Coloured.LineStyles(0), "11102222222222222");

    Coloured.Lexer->setMarksVariables(true);
    Coloured.SetText(text);
    Coloured.StyleAll();
    // With marks each variable's bytes, braces included, take style 9 over the token they stand
    // in: eleven bytes for {{baseUrl}}. Inside the JSON string the quotes keep style 6.
    EXPECT_EQ(Coloured.LineStyles(0), "11109999999999922");
    EXPECT_EQ(Coloured.LineStyles(1), "333333333333304444444499999999999");
    EXPECT_EQ(Coloured.LineStyles(3), "855580699999968");
}

// The result text as the result view gets it.
constexpr std::string_view AnswerText = "HTTP 200\r\n"
                                        "\r\n"
                                        "Content-Type: application/json\r\n"
                                        "Server: korvane-echo\r\n"
                                        "\r\n"
                                        "--- Body ---\r\n"
                                        "\r\n"
                                        "{\"a\": true, \"Content-Type\": -1}\r\n";

// One character per style, as LineStyles writes it.
std::string StyleRun(int style, std::size_t length) {
    return std::string(length, static_cast<char>('0' + style));
}

struct AnswerLineCase {
    const char* Name;
    std::string_view Text;
    long Line;
    std::string Expected;
};

// Worked HeaderLine: Content-Type is 12 bytes of style 3, the colon is 0 and " application/json"
// is 17 bytes of style 4. Statuses of 4xx and 5xx take the warning style, while 302 keeps the
// plain status style. After an Error: line, later lines stay plain, even under a body separator.
const AnswerLineCase AnswerLineCases[] = {
    {"StatusLine", AnswerText, 0, StyleRun(HighlighterLexer::StatusStyle, 8)},
    {"HeaderLine", AnswerText, 2, "333333333333" + StyleRun(0, 1) + StyleRun(4, 17)},
    {"SecondHeaderLine", AnswerText, 3, "333333" + StyleRun(0, 1) + StyleRun(4, 13)},
    {"BodySeparator", AnswerText, 5, StyleRun(HighlighterLexer::SeparatorStyle, 12)},
    {"BodyLine", AnswerText, 7, "855580777780" + StyleRun(5, 14) + "80778"},
    {"AnswerWithoutHeaders", "HTTP 204\r\n\r\n\r\n--- Body ---\r\n\r\n", 3,
     StyleRun(HighlighterLexer::SeparatorStyle, 12)},
    {"HeaderLikeBodyLine", "HTTP 200\r\n\r\n--- Body ---\r\nA: b\r\n", 3, "0800"},
    {"ClientError", "HTTP 404\r\n", 0, StyleRun(HighlighterLexer::StatusWarningStyle, 8)},
    {"ServerError", "HTTP 503\r\n", 0, StyleRun(HighlighterLexer::StatusWarningStyle, 8)},
    {"Redirect", "HTTP 302\r\n", 0, StyleRun(HighlighterLexer::StatusStyle, 8)},
    {"AnErrorLooksLikeOne", "Error: host-name not found\r\nA: b", 0,
     StyleRun(HighlighterLexer::FailureStyle, 26)},
    {"TextAfterAnErrorStaysPlain", "Error: host-name not found\r\nA: b", 1, StyleRun(0, 4)},
    {"LinesAfterAnErrorStayPlain", "Error: x\r\n\r\n--- Body ---\r\n[1]", 3, "000"},
};

class AnswerLines : public testing::TestWithParam<AnswerLineCase> {};

TEST_P(AnswerLines, TheResultViewColoursEachPartOfTheAnswerByItsOwnRules) {
    // Each case builds its own highlighter and editor, so no state carries from one case to the
    // next.
    RequestHighlighter highlighter;
    ColouredEditor coloured(highlighter);
    coloured.Lexer->setShowsAnswer(true);
    coloured.SetText(GetParam().Text);
    coloured.StyleAll();
    EXPECT_EQ(coloured.LineStyles(GetParam().Line), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(HighlighterLexer, AnswerLines, testing::ValuesIn(AnswerLineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HighlighterLexerTest, AnswerLineStatesLeadFromTheHeadToTheBody) {
    Coloured.Lexer->setShowsAnswer(true);
    Coloured.SetText(std::string(AnswerText) + "[]");
    Coloured.StyleAll();
    // The five lines before the separator share one state. From the separator line on, lines take
    // 1, the state of body lines in a request.
    EXPECT_EQ(Coloured.LineStates(), (std::vector<int>{3, 3, 3, 3, 3, 1, 1, 1, 1}));
}

// Letters, digits, hyphen, underscore and every byte from 0x80 up, so multi-byte UTF-8 characters
// count as word bytes. isalnum gets an unsigned char because a negative char value would be
// undefined for it.
bool IsWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '-' || c == '_' || byte >= 0x80;
}

struct WordCase {
    const char* Name;
    bool Answer;
    bool SeveralRequests;
    std::string_view Text;
};

const WordCase WordCases[] = {
    {"Request", false, false,
     "POST https://x.example/post-it?a=1\r\n"
     "Content-Type: application/json\r\n"
     "X-Trace-Id: abc-123_x\r\n"
     "\r\n"
     "{\"name\": \"Korvane\", \"tags\": [\"http\", \"desktop\"], \"n\": -1.5e+3, \"ok\": true}\r\n"
     "plain text body with content-type and application/json\r\n"
     "1a -Type null_x true-ish 2024-05-14T10:00:00 korvane-echo caf\xC3\xA9\r\n"},
    {"RequestWithVariables", false, false,
     "GET {{baseUrl}}/x-{{id}}\r\n"
     "Authorization: Bearer {{token}}\r\n"
     "\r\n"
     "{\"lucky\": {{$randomInt 1 100}}, \"at\": \"{{$isoTimestamp}}\", nulled: 12ab}\r\n"},
    {"SeveralRequests", false, true,
     "@host = x-y\r\n"
     "### First\r\n"
     "# @name first-one\r\n"
     "GET /a-b\r\n"
     "Accept: text/plain\r\n"
     "\r\n"
     "nothing but words-and_numbers 12ab fooBar\r\n"},
    {"Answer", true, false, AnswerText},
    {"AnswerWithAPlainBody", true, false,
     "HTTP 404\r\n\r\nServer: korvane-echo\r\n\r\n--- Body ---\r\n\r\n"
     "Not found: /no-such-path tried 3x, null_value\r\n"},
    {"ErrorText", true, false, "Error: Could not resolve host-name korvane-echo\r\n"},
};

class Words : public testing::TestWithParam<WordCase> {};

// A word is drawn in one colour, whatever the editor and wherever in the text it stands.
TEST_P(Words, EveryByteOfAWordHasTheSameStyle) {
    const WordCase& c = GetParam();
    RequestHighlighter highlighter;
    ColouredEditor coloured(highlighter);
    // Only the request cases mark variables; an answer is shown without them.
    coloured.Lexer->setMarksVariables(!c.Answer);
    coloured.Lexer->setSeveralRequests(c.SeveralRequests);
    coloured.Lexer->setShowsAnswer(c.Answer);
    coloured.SetText(c.Text);
    coloured.StyleAll();
    const long length = coloured.Editor.SendScintilla(Sci::SCI_GETLENGTH);
    const auto byteAt = [&](long position) {
        return static_cast<char>(coloured.Editor.SendScintilla(
            Sci::SCI_GETCHARAT, static_cast<unsigned long>(position)));
    };
    // Each byte is compared with the one before only where both are word bytes, so any style
    // change inside a run of word bytes fails. ASSERT stops at the first such change.
    for (long position = 1; position < length; ++position) {
        if (!IsWordByte(byteAt(position - 1)) || !IsWordByte(byteAt(position)))
            continue;
        ASSERT_EQ(coloured.Style(position), coloured.Style(position - 1))
            << "at " << position << " in line "
            << coloured.Editor.SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                             static_cast<unsigned long>(position));
    }
}

INSTANTIATE_TEST_SUITE_P(HighlighterLexer, Words, testing::ValuesIn(WordCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HighlighterLexerTest, EditorFontReachesEveryStyleWithItsWeight) {
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(13);
    Coloured.Lexer->setEditorFont(font);

    // The family reaches every style from 0 to KindCount - 1 in Scintilla and in the lexer's own
    // font, and only styles 1 and 3 are bold.
    for (int style = 0; style < RequestHighlighter::KindCount; ++style) {
        SCOPED_TRACE(style);
        // A zeroed 256-byte buffer receives the family name and stays NUL-terminated for any
        // shorter name.
        char family[256] = {};
        Coloured.Editor.SendScintilla(Sci::SCI_STYLEGETFONT, static_cast<unsigned long>(style),
                                      static_cast<void*>(family));
        EXPECT_EQ(QString::fromUtf8(family), font.family());
        EXPECT_EQ(Coloured.Lexer->font(style).family(), font.family());
        EXPECT_EQ(Coloured.Lexer->font(style).bold(), style == 1 || style == 3);
    }
}

// A large result has no styles; the lines on screen carry the same colours as indicators, and
// only they do, wherever the view goes.
TEST(HighlighterLexerWithoutStyles, ColoursTheLinesOnScreenAsTheStylesWould) {
    std::string text = "HTTP 200\r\n\r\nContent-Type: application/json\r\nServer: korvane-echo\r\n"
                       "\r\n--- Body ---\r\n\r\n[\r\n";
    // 2000 items of four lines each, well beyond one screen.
    for (int item = 0; item < 2000; ++item)
        text += "  {\r\n    \"id\" : " + std::to_string(item) +
                ",\r\n    \"name\" : \"caf\xC3\xA9\"\r\n  },\r\n";
    text += "]\r\n";
    RequestHighlighter highlighter;

    CodeEditor styled;
    auto* styledLexer = new HighlighterLexer(highlighter, &styled);
    styledLexer->setShowsAnswer(true);
    styled.setLexer(styledLexer);
    styled.SetTextBytes(text);
    // The reference editor keeps normal styles and is styled from 0 to the end.
    styled.SendScintilla(Sci::SCI_COLOURISE, 0L, -1L);

    CodeEditor editor;
    auto* lexer = new HighlighterLexer(highlighter, &editor);
    lexer->setShowsAnswer(true);
    editor.setLexer(lexer);
    editor.resize(600, 300);
    // The viewed editor gets its text through MakeDocument and ShowDocument, which the assertion
    // shows to have no styles.
    const EditorDocument document = editor.MakeDocument(text, 0);
    editor.ShowDocument(document);
    ASSERT_NE(
        editor.SendScintilla(Sci::SCI_GETDOCUMENTOPTIONS) & Sci::SC_DOCUMENTOPTION_STYLES_NONE, 0)
        << "a document without styles";

    // The style a position is drawn with: its own, or that of the indicator over it.
    const auto styleAt = [&](long position) {
        return static_cast<int>(
            styled.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
    };
    // The indicator for style s is FirstStyleIndicator + s. The lowest style whose bit is set is
    // returned, or the default kind when none is set.
    const auto indicatedAt = [&](long position) {
        const long indicators =
            editor.SendScintilla(Sci::SCI_INDICATORALLONFOR, static_cast<unsigned long>(position));
        for (int style = 1; style <= HighlighterLexer::LastStyle; ++style)
            if (indicators & (1L << (HighlighterLexer::FirstStyleIndicator + style)))
                return style;
        return static_cast<int>(RequestHighlighter::KindDefault);
    };
    const auto lineStart = [&](long line) {
        return editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    };
    // Every byte of the lines, compared with its style.
    const auto expectLinesColoured = [&](long first, long last) {
        for (long position = lineStart(first); position < lineStart(last + 1); ++position)
            ASSERT_EQ(indicatedAt(position), styleAt(position)) << "at " << position;
    };
    const auto expectLinesPlain = [&](long first, long last) {
        for (long position = lineStart(first); position < lineStart(last + 1); ++position)
            ASSERT_EQ(indicatedAt(position), RequestHighlighter::KindDefault) << "at " << position;
    };

    // The paint is what puts indicators on the visible lines.
    editor.grab();
    const long onScreen = editor.SendScintilla(Sci::SCI_LINESONSCREEN);
    const long lastLine = editor.lines() - 1;
    ASSERT_GT(onScreen, 8);
    expectLinesColoured(0, onScreen - 1);
    // The two lines just below the screen are left unchecked; every line from onScreen + 2 on must
    // carry no colour.
    expectLinesPlain(onScreen + 2, lastLine);

    // Scrolls so the last onScreen lines are visible, then paints again.
    editor.setFirstVisibleLine(static_cast<int>(lastLine - onScreen + 1));
    editor.grab();
    expectLinesColoured(lastLine - onScreen + 1, lastLine);
    // The lines coloured for the first screen must have lost their indicators.
    expectLinesPlain(0, lastLine - onScreen - 2);
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETENDSTYLED), 0) << "nothing is styled";
}

} // namespace
