#include "editor/highlighterlexer.h"

#include "editor/answerfoldlevels.h"
#include "environment/variables.h"
#include "text/asciitext.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <string_view>

namespace {

// Styles are handed to Scintilla in blocks of about this many bytes: every hand-over costs a
// change notification, so a long pass should not make one per line.
constexpr std::size_t StyleBlockSize = 64 * 1024;

// Scintilla ends a line with CR LF, LF or CR.
std::string_view WithoutLineBreak(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The line between an answer's head and its body, as the result text writes it.
constexpr std::string_view AnswerBodyLine = "--- Body ---";

// A line's fold level keeps what its fold scanner hands on to the next line from this bit on.
constexpr int FoldStateShift = 16;

void FillStyle(std::string& styles, std::size_t offset, std::size_t length, int style) {
    std::fill_n(styles.begin() + static_cast<std::ptrdiff_t>(offset), length,
                static_cast<char>(style));
}

} // namespace

HighlighterLexer::HighlighterLexer(RequestHighlighter& highlighter, QObject* parent)
    : QsciLexerCustom(parent), Highlighter(highlighter) {}

void HighlighterLexer::setEditorFont(const QFont& font) {
    setDefaultFont(font);
    for (int style = 0; style <= LastStyle; ++style)
        setFont(StyleFont(font, style), style);
}

const char* HighlighterLexer::language() const {
    return "HTTP";
}

QString HighlighterLexer::description(int style) const {
    if (style == VariableStyle)
        return QStringLiteral("Variable");
    if (style == CommentStyle)
        return QStringLiteral("Comment");
    if (style == SeparatorStyle)
        return QStringLiteral("Request Separator");
    if (style == StatusStyle)
        return QStringLiteral("Status Line");
    if (style == StatusWarningStyle)
        return QStringLiteral("Status Line of a Client or Server Error");
    if (style == FailureStyle)
        return QStringLiteral("Error");
    if (!IsKindStyle(style))
        return {};
    const std::string_view name = Highlighter.AttributeOfKind(style).DisplayName;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QColor HighlighterLexer::defaultColor(int style) const {
    if (style == VariableStyle)
        return QColor(136, 57, 154);
    if (style == CommentStyle)
        return QColor(106, 115, 125);
    if (style == SeparatorStyle)
        return QColor(196, 98, 16);
    if (style == StatusStyle)
        return QColor(0, 120, 120);
    if (style == StatusWarningStyle)
        return QColor(0xe6, 0x51, 0x00);
    if (style == FailureStyle)
        return QColor(0xcc, 0x00, 0x00);
    if (!IsKindStyle(style))
        return QsciLexerCustom::defaultColor(style);
    const auto& foreground = Highlighter.AttributeOfKind(style).Foreground;
    if (!foreground)
        return QsciLexerCustom::defaultColor(style);
    return QColor(foreground->Red, foreground->Green, foreground->Blue);
}

QFont HighlighterLexer::defaultFont(int style) const {
    return StyleFont(QsciLexerCustom::defaultFont(), style);
}

// Styles the whole lines from the one holding start to the one holding end - 1. The bytes
// are read in place from Scintilla's buffer, which styling leaves untouched.
void HighlighterLexer::styleText(int start, int end) {
    if (!editor() || end <= start)
        return;
    if (!DocumentHasStyles()) {
        ColourShownLines();
        return;
    }
    const long firstLine =
        Send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastLine =
        Send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end - 1));
    const long rangeStart = LineStart(firstLine);
    const long rangeEnd = LineStart(lastLine + 1);
    const auto* bytes = reinterpret_cast<const char*>(Send(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                                           static_cast<unsigned long>(rangeStart),
                                                           rangeEnd - rangeStart));

    RestoreStateBefore(firstLine);
    startStyling(static_cast<int>(rangeStart));
    std::string styles;
    const bool folds = FoldsLines();
    std::vector<std::string_view> lines;
    long lineStart = rangeStart;
    for (long line = firstLine; line <= lastLine; ++line) {
        const long nextLineStart = line < lastLine ? Send(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                          static_cast<unsigned long>(line + 1))
                                                   : rangeEnd;
        const std::string_view lineWithBreak(bytes + (lineStart - rangeStart),
                                             static_cast<std::size_t>(nextLineStart - lineStart));
        const int endState = AppendLineStyles(lineWithBreak, line, styles);
        Send(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), endState);
        if (folds)
            lines.push_back(WithoutLineBreak(lineWithBreak));
        if (styles.size() >= StyleBlockSize)
            FlushStyles(styles);
        lineStart = nextLineStart;
    }
    FlushStyles(styles);
    // Only now: a new fold header makes the editor component style the lines after it first,
    // which must not happen while styles of this pass wait to be handed over.
    if (folds)
        SetFoldLevels(firstLine, lines);
}

void HighlighterLexer::setEditor(QsciScintilla* editor) {
    QsciLexerCustom::setEditor(editor);
    if (editor == nullptr)
        return;
    ShowFoldMargin();
    for (int style = RequestHighlighter::KindDefault + 1; style <= LastStyle; ++style) {
        const auto indicator = static_cast<unsigned long>(FirstStyleIndicator + style);
        editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator,
                              static_cast<long>(QsciScintillaBase::INDIC_TEXTFORE));
        editor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, indicator, defaultColor(style));
    }
}

// The fold margin is there for answers alone.
void HighlighterLexer::ShowFoldMargin() {
    editor()->setFolding(TextLayout == Layout::Answer ? QsciScintilla::BoxedTreeFoldStyle
                                                      : QsciScintilla::NoFoldStyle,
                         FoldMargin);
}

bool HighlighterLexer::FoldsLines() const {
    return TextLayout == Layout::Answer && Send(QsciScintillaBase::SCI_GETLINECOUNT) <=
                                               static_cast<long>(AnswerFoldLevels::MaxLines);
}

void HighlighterLexer::SetFoldLevels(long firstLine, const std::vector<std::string_view>& lines) {
    AnswerFoldScanner scanner(
        firstLine == 0 ? 0
                       : static_cast<int>(Send(QsciScintillaBase::SCI_GETFOLDLEVEL,
                                               static_cast<unsigned long>(firstLine - 1)) >>
                                          FoldStateShift));
    long line = firstLine;
    for (std::string_view text : lines) {
        scanner.Read(text);
        const int level = scanner.EndLine();
        Send(QsciScintillaBase::SCI_SETFOLDLEVEL, static_cast<unsigned long>(line++),
             level | scanner.LineState() << FoldStateShift);
    }
}

bool HighlighterLexer::DocumentHasStyles() const {
    return (Send(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS) &
            QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE) == 0;
}

// Colours the lines on screen and one beyond, unless that was done for this document.
void HighlighterLexer::ColourShownLines() {
    void* document = editor()->SendScintillaPtrResult(QsciScintillaBase::SCI_GETDOCPOINTER);
    const long lineCount = Send(QsciScintillaBase::SCI_GETLINECOUNT);
    const long firstLine =
        Send(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
             static_cast<unsigned long>(Send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE)));
    const long lastLine =
        std::min(lineCount - 1, firstLine + Send(QsciScintillaBase::SCI_LINESONSCREEN) + 1);
    const long start = LineStart(firstLine);
    const long end = LineStart(lastLine + 1);
    if (document == ColouredDocument && start >= ColouredStart && end <= ColouredEnd)
        return;
    if (document == ColouredDocument) {
        ClearColours(ColouredStart, ColouredEnd);
    } else {
        ColouredDocument = document;
        LeadingStates.clear();
        StatesSettled = false;
    }
    ColouredStart = start;
    ColouredEnd = end;

    // The state first: finding it may move the text, which the range pointer points into.
    LineStartState = StateAtLine(firstLine);
    const auto* bytes = reinterpret_cast<const char*>(Send(
        QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    std::string styles;
    for (long line = firstLine; line <= lastLine; ++line) {
        const long lineStart = start + static_cast<long>(styles.size());
        AppendLineStyles(
            std::string_view(bytes + styles.size(),
                             static_cast<std::size_t>(LineStart(line + 1) - lineStart)),
            line, styles);
    }
    FillIndicators(start, styles);
}

// The state the line starts with. The lines before it are read once per document, and only
// up to the line from which on the state stays the same, so a jump far into an answer's body
// reads no more than its head.
int HighlighterLexer::StateAtLine(long line) {
    if (LeadingStates.empty())
        LeadingStates.push_back(InitialState());
    if (line < static_cast<long>(LeadingStates.size()))
        return LeadingStates[static_cast<std::size_t>(line)];
    const auto* text = static_cast<const char*>(
        editor()->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    std::string styles;
    for (auto known = static_cast<long>(LeadingStates.size()) - 1; known < line && !StatesSettled;
         ++known) {
        const long lineStart = LineStart(known);
        LineStartState = LeadingStates.back();
        LeadingStates.push_back(AppendLineStyles(
            std::string_view(text + lineStart,
                             static_cast<std::size_t>(LineStart(known + 1) - lineStart)),
            known, styles));
        StatesSettled = IsSettled(LeadingStates.back());
        styles.clear();
    }
    return LeadingStates.back();
}

// A request's or an answer's body lasts to the end of the text, and so does an error text;
// in a file of several requests the next separator may follow any line.
bool HighlighterLexer::IsSettled(int state) const {
    if (TextLayout == Layout::SeveralRequests)
        return false;
    return state == RequestHighlighter::StateBody || state == StateAnswerPlain;
}

// Draws each run of one style but the default with that style's indicator; the styles are
// those of the text from start on.
void HighlighterLexer::FillIndicators(long start, std::string_view styles) {
    for (std::size_t runStart = 0; runStart < styles.size();) {
        const char style = styles[runStart];
        const std::size_t runEnd =
            std::min(styles.find_first_not_of(style, runStart), styles.size());
        if (style != RequestHighlighter::KindDefault) {
            Send(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                 static_cast<unsigned long>(FirstStyleIndicator + style));
            Send(QsciScintillaBase::SCI_INDICATORFILLRANGE,
                 static_cast<unsigned long>(start + static_cast<long>(runStart)),
                 static_cast<long>(runEnd - runStart));
        }
        runStart = runEnd;
    }
}

void HighlighterLexer::ClearColours(long start, long end) {
    for (int style = RequestHighlighter::KindDefault + 1; style <= LastStyle; ++style) {
        Send(QsciScintillaBase::SCI_SETINDICATORCURRENT,
             static_cast<unsigned long>(FirstStyleIndicator + style));
        Send(QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start),
             end - start);
    }
}

bool HighlighterLexer::IsKindStyle(int style) const {
    return style >= 0 && style < RequestHighlighter::KindCount;
}

QFont HighlighterLexer::StyleFont(QFont font, int style) const {
    font.setBold((IsKindStyle(style) && Highlighter.AttributeOfKind(style).Bold) ||
                 style >= SeparatorStyle);
    return font;
}

void HighlighterLexer::SetLayout(Layout layout, bool on) {
    if (on)
        TextLayout = layout;
    else if (TextLayout == layout)
        TextLayout = Layout::OneRequest;
    if (editor())
        ShowFoldMargin();
}

int HighlighterLexer::InitialState() const {
    return TextLayout == Layout::SeveralRequests ? StateBeforeRequest
                                                 : RequestHighlighter::StateHeaderPart;
}

// The shared highlighter may have just scanned another editor's text, so the state always
// comes from this editor's own record of the line before.
void HighlighterLexer::RestoreStateBefore(long line) {
    LineStartState = line == 0 ? InitialState()
                               : static_cast<int>(Send(QsciScintillaBase::SCI_GETLINESTATE,
                                                       static_cast<unsigned long>(line - 1)));
}

// Appends the styles of one line, line break included; the line break gets style 0.
int HighlighterLexer::AppendLineStyles(std::string_view lineWithBreak, long line,
                                       std::string& styles) {
    const std::size_t lineOffset = styles.size();
    styles.append(lineWithBreak.size(), RequestHighlighter::KindDefault);
    const std::string_view text = WithoutLineBreak(lineWithBreak);
    if (TextLayout == Layout::SeveralRequests) {
        LineStartState = AppendSeveralRequestsLine(text, LineStartState, lineOffset, styles);
    } else if (TextLayout == Layout::Answer && LineStartState != RequestHighlighter::StateBody) {
        LineStartState = AppendAnswerHeadLine(text, line, LineStartState, lineOffset, styles);
    } else {
        // An answer's body reads as a request's.
        Highlighter.SetState(LineStartState);
        AppendTokens(text, static_cast<int>(line), lineOffset, styles);
        LineStartState = Highlighter.State();
    }
    if (MarksVariables)
        for (const PlaceholderSpan& span : FindPlaceholders(text))
            FillStyle(styles, lineOffset + span.Start, span.Length, VariableStyle);
    return LineStartState;
}

// One line of a file of several requests: a separator starts the next request, comments
// stand before a request line and among the headers, and the request's own lines are
// tokenized as in a one-request file, its request line as line 0.
int HighlighterLexer::AppendSeveralRequestsLine(std::string_view line, int state,
                                                std::size_t lineOffset, std::string& styles) {
    const auto fill = [&](int style) { FillStyle(styles, lineOffset, line.size(), style); };
    const std::string_view trimmed = TrimControls(line);
    const bool comment = trimmed.starts_with('#') || trimmed.starts_with("//");
    if (line.starts_with("###")) {
        fill(SeparatorStyle);
        return StateBeforeRequest;
    }
    if (state == StateBeforeRequest) {
        if (trimmed.empty())
            return StateBeforeRequest;
        if (comment || trimmed.starts_with('@')) {
            fill(comment ? CommentStyle : VariableStyle);
            return StateBeforeRequest;
        }
        Highlighter.SetState(RequestHighlighter::StateHeaderPart);
        AppendTokens(line, 0, lineOffset, styles);
        return Highlighter.State();
    }
    if (state == RequestHighlighter::StateHeaderPart && comment) {
        fill(CommentStyle);
        return state;
    }
    Highlighter.SetState(state);
    AppendTokens(line, 1, lineOffset, styles);
    return Highlighter.State();
}

// A line of the result view before the answer's body: the status line, a header line, read
// as a request's, a blank line among them, or the line that starts the body. The lines of an
// error text stay plain.
int HighlighterLexer::AppendAnswerHeadLine(std::string_view line, long lineIndex, int state,
                                           std::size_t lineOffset, std::string& styles) {
    if (lineIndex == 0) {
        if (line.starts_with("Error: ")) {
            FillStyle(styles, lineOffset, line.size(), FailureStyle);
            return StateAnswerPlain;
        }
        if (!line.starts_with("HTTP "))
            return StateAnswerPlain;
        const bool clientOrServerError = line.size() > 5 && (line[5] == '4' || line[5] == '5');
        FillStyle(styles, lineOffset, line.size(),
                  clientOrServerError ? StatusWarningStyle : StatusStyle);
        return StateAnswerHead;
    }
    if (state != StateAnswerHead)
        return state;
    if (line == AnswerBodyLine) {
        FillStyle(styles, lineOffset, line.size(), SeparatorStyle);
        return RequestHighlighter::StateBody;
    }
    if (!TrimControls(line).empty()) {
        Highlighter.SetState(RequestHighlighter::StateHeaderPart);
        AppendTokens(line, 1, lineOffset, styles);
    }
    return StateAnswerHead;
}

void HighlighterLexer::AppendTokens(std::string_view line, int lineIndex, std::size_t lineOffset,
                                    std::string& styles) {
    Highlighter.BeginLine(line, lineIndex);
    for (; !Highlighter.AtLineEnd(); Highlighter.NextToken()) {
        const auto extent = Highlighter.TokenExtent();
        FillStyle(styles, lineOffset + extent.Start, extent.Length, Highlighter.TokenKind());
    }
}

void HighlighterLexer::FlushStyles(std::string& styles) {
    if (styles.empty())
        return;
    editor()->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, styles.size(), styles.data());
    styles.clear();
}

// The start of the line, or the end of the text for the line after the last.
long HighlighterLexer::LineStart(long line) const {
    if (line >= Send(QsciScintillaBase::SCI_GETLINECOUNT))
        return Send(QsciScintillaBase::SCI_GETLENGTH);
    return Send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

long HighlighterLexer::Send(unsigned int message, unsigned long wParam, long lParam) const {
    return editor()->SendScintilla(message, wParam, lParam);
}
