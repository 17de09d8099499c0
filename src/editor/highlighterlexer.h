#pragma once

#include "editor/requesthighlighter.h"

#include <Qsci/qscilexercustom.h>

#include <QColor>
#include <QFont>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

// Plugs a RequestHighlighter into one QsciScintilla as its lexer; style numbers 0 to 8 are the
// token kinds. It reads its text as one request, a file of several requests or an answer. Several
// lexers may share one highlighter: each editor keeps the state at the end of every line in its own
// line states, and every styling pass starts from the state stored for the line before, so nothing
// is carried from one editor's text to another's. Scintilla asks for styling from its first
// unstyled line on, so that stored state is current.
//
// A document without styles (a large result) is never styled: its lines on screen are
// coloured with indicators instead, by the same rules, each time before they are painted, and
// nothing is marked as styled, so that the editor asks again before every paint. A jump to its end
// then costs one screen, not a pass over everything before it; kinds drawn bold are drawn plain
// there.
//
// An answer's body folds: its editor gets a fold margin, and each line styled gets its fold level
// (AnswerFoldScanner), with what the scanner hands on to the next line kept in the level's bits
// above those the editor component reads. A document without styles, never styled here, gets its
// levels as it is made (CodeEditor::MakeDocument); one of too many lines gets none
// (AnswerFoldLevels::MaxLines).
//
// Only the lines the editor asks for are styled. When an edit changes the state at the end of
// a line, the following lines need no extra pass here: Scintilla treats everything after the
// edit as unstyled and asks for those lines again, with the new state, when they are shown.
class HighlighterLexer : public QsciLexerCustom {
    Q_OBJECT

public:
    explicit HighlighterLexer(RequestHighlighter& highlighter, QObject* parent = nullptr);

    // Draws every style in the given font, each with its own weight. Use this rather than
    // setFont(font), which would make all styles share one weight.
    void setEditorFont(const QFont& font);

    // Style of {{...}} placeholders, drawn over the tokens in the request editor.
    static constexpr int VariableStyle = RequestHighlighter::KindCount;
    void setMarksVariables(bool marks) { MarksVariables = marks; }

    // A file of several requests: "###" separators and comment lines get styles of their own,
    // and each request's lines are coloured the way a one-request file's are.
    static constexpr int CommentStyle = VariableStyle + 1;
    static constexpr int SeparatorStyle = VariableStyle + 2;
    void setSeveralRequests(bool several) { SetLayout(Layout::SeveralRequests, several); }

    // The result view: its first line is the answer's status, the answer's header lines
    // follow, then the "--- Body ---" line (separator style) and the body, the only part read
    // by the body rules. A text that does not start with a status (an error) stays plain.
    // An answer is never a file of several requests: of the two, the one turned on last holds.
    static constexpr int StatusStyle = VariableStyle + 3;
    // The status line of a 4xx or 5xx answer, and the first line of an error, drawn as the
    // status bar's outcome field draws them.
    static constexpr int StatusWarningStyle = VariableStyle + 4;
    static constexpr int FailureStyle = VariableStyle + 5;
    static constexpr int LastStyle = FailureStyle;
    void setShowsAnswer(bool answer) { SetLayout(Layout::Answer, answer); }

    // The margin that shows an answer's folds.
    static constexpr int FoldMargin = 2;

    // Called when the editor shows another document: a new one may have the address of one
    // that is gone, so what was coloured cannot be told by the address alone.
    void ForgetColouredLines() { ColouredDocument = nullptr; }

    // In a document without styles, style s is drawn by indicator FirstStyleIndicator + s;
    // style 0 has no colour of its own and no indicator. The last one stays below the input
    // method's indicators.
    static constexpr int FirstStyleIndicator = 31 - LastStyle;

    // The plain defaultColor() and defaultFont() stay visible beside the per-style overrides.
    using QsciLexerCustom::defaultColor;
    using QsciLexerCustom::defaultFont;

    const char* language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
    void setEditor(QsciScintilla* editor) override;

private:
    enum class Layout { OneRequest, SeveralRequests, Answer };

    // Turns a layout on, or off again when it is the current one.
    void SetLayout(Layout layout, bool on);
    void ShowFoldMargin();
    bool FoldsLines() const;
    // Sets the fold levels of the lines from firstLine on, given without their line breaks.
    void SetFoldLevels(long firstLine, const std::vector<std::string_view>& lines);

    bool IsKindStyle(int style) const;
    QFont StyleFont(QFont font, int style) const;
    int InitialState() const;
    void RestoreStateBefore(long line);
    // Appends the styles of one line and returns the state at its end.
    int AppendLineStyles(std::string_view lineWithBreak, long line, std::string& styles);
    int AppendSeveralRequestsLine(std::string_view line, int state, std::size_t lineOffset,
                                  std::string& styles);
    int AppendAnswerHeadLine(std::string_view line, long lineIndex, int state,
                             std::size_t lineOffset, std::string& styles);
    void AppendTokens(std::string_view line, int lineIndex, std::size_t lineOffset,
                      std::string& styles);
    void FlushStyles(std::string& styles);
    long LineStart(long line) const;
    bool DocumentHasStyles() const;
    void ColourShownLines();
    int StateAtLine(long line);
    bool IsSettled(int state) const;
    void FillIndicators(long start, std::string_view styles);
    void ClearColours(long start, long end);

    // What is coloured so far and in which document.
    void* ColouredDocument = nullptr;
    long ColouredStart = 0;
    long ColouredEnd = 0;
    // The states at the start of its first lines, up to the first line whose state no later
    // line changes: the body of a request or an answer.
    std::vector<int> LeadingStates;
    bool StatesSettled = false;
    long Send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;

    RequestHighlighter& Highlighter;
    bool MarksVariables = false;
    Layout TextLayout = Layout::OneRequest;
    // The line state before a request line of a file of several requests.
    static constexpr int StateBeforeRequest = 2;
    // The line states of an answer's head (after the status line) and of an error text.
    static constexpr int StateAnswerHead = 3;
    static constexpr int StateAnswerPlain = 4;
    int LineStartState = 0;
};
