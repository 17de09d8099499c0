#include "editor/highlighterlexer.h"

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

} // namespace

HighlighterLexer::HighlighterLexer(RequestHighlighter& highlighter, QObject* parent)
    : QsciLexerCustom(parent), Highlighter(highlighter) {}

void HighlighterLexer::setEditorFont(const QFont& font) {
    setDefaultFont(font);
    for (int style = 0; style <= SeparatorStyle; ++style)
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
    long lineStart = rangeStart;
    for (long line = firstLine; line <= lastLine; ++line) {
        const long nextLineStart = line < lastLine ? Send(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                          static_cast<unsigned long>(line + 1))
                                                   : rangeEnd;
        const int endState =
            AppendLineStyles(std::string_view(bytes + (lineStart - rangeStart),
                                              static_cast<std::size_t>(nextLineStart - lineStart)),
                             line, styles);
        Send(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), endState);
        if (styles.size() >= StyleBlockSize)
            FlushStyles(styles);
        lineStart = nextLineStart;
    }
    FlushStyles(styles);
}

void HighlighterLexer::setEditor(QsciScintilla* editor) {
    QsciLexerCustom::setEditor(editor);
    if (editor == nullptr)
        return;
    for (int kind = 0; kind < RequestHighlighter::KindCount; ++kind) {
        const auto& foreground = Highlighter.AttributeOfKind(kind).Foreground;
        if (!foreground)
            continue;
        const auto indicator = static_cast<unsigned long>(FirstKindIndicator + kind);
        editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, indicator,
                              static_cast<long>(QsciScintillaBase::INDIC_TEXTFORE));
        editor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, indicator,
                              QColor(foreground->Red, foreground->Green, foreground->Blue));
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
        BodyStartLine = -1;
    }
    ColouredStart = start;
    ColouredEnd = end;

    // The state first: finding it may move the text, which the range pointer points into.
    const int state = StateAtLine(firstLine);
    const auto* bytes = reinterpret_cast<const char*>(Send(
        QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    const std::string_view shown(bytes, static_cast<std::size_t>(end - start));
    Highlighter.SetState(state);
    std::size_t lineOffset = 0;
    for (long line = firstLine; line <= lastLine && lineOffset < shown.size(); ++line) {
        const std::size_t lineEnd = std::min(shown.find('\n', lineOffset), shown.size());
        Highlighter.BeginLine(WithoutLineBreak(shown.substr(lineOffset, lineEnd - lineOffset)),
                              static_cast<int>(line));
        for (; !Highlighter.AtLineEnd(); Highlighter.NextToken()) {
            if (!Highlighter.TokenAttribute().Foreground)
                continue;
            const auto extent = Highlighter.TokenExtent();
            Send(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                 static_cast<unsigned long>(FirstKindIndicator + Highlighter.TokenKind()));
            Send(QsciScintillaBase::SCI_INDICATORFILLRANGE,
                 static_cast<unsigned long>(start) + lineOffset + extent.Start,
                 static_cast<long>(extent.Length));
        }
        lineOffset = lineEnd + 1;
    }
}

// The state the highlighter starts the line with: the part before the first blank line is
// the head, everything after it the body. Found once per document, from its start.
int HighlighterLexer::StateAtLine(long line) {
    if (BodyStartLine < 0) {
        const auto* text = static_cast<const char*>(
            editor()->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
        const std::string_view all(
            text, static_cast<std::size_t>(Send(QsciScintillaBase::SCI_GETLENGTH)));
        Highlighter.ResetState();
        BodyStartLine = Send(QsciScintillaBase::SCI_GETLINECOUNT);
        std::size_t offset = 0;
        for (long index = 0; offset < all.size(); ++index) {
            const std::size_t lineEnd = std::min(all.find('\n', offset), all.size());
            Highlighter.BeginLine(WithoutLineBreak(all.substr(offset, lineEnd - offset)),
                                  static_cast<int>(index));
            if (Highlighter.State() == RequestHighlighter::StateBody) {
                BodyStartLine = index + 1;
                break;
            }
            offset = lineEnd + 1;
        }
    }
    return line >= BodyStartLine ? RequestHighlighter::StateBody
                                 : RequestHighlighter::StateHeaderPart;
}

void HighlighterLexer::ClearColours(long start, long end) {
    for (int kind = 0; kind < RequestHighlighter::KindCount; ++kind) {
        Send(QsciScintillaBase::SCI_SETINDICATORCURRENT,
             static_cast<unsigned long>(FirstKindIndicator + kind));
        Send(QsciScintillaBase::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start),
             end - start);
    }
}

bool HighlighterLexer::IsKindStyle(int style) const {
    return style >= 0 && style < RequestHighlighter::KindCount;
}

QFont HighlighterLexer::StyleFont(QFont font, int style) const {
    font.setBold((IsKindStyle(style) && Highlighter.AttributeOfKind(style).Bold) ||
                 style == SeparatorStyle);
    return font;
}

// The shared highlighter may have just scanned another editor's text, so the state always
// comes from this editor's own record of the line before.
void HighlighterLexer::RestoreStateBefore(long line) {
    if (line == 0) {
        Highlighter.ResetState();
        LineStartState = SeveralRequests ? StateBeforeRequest : Highlighter.State();
        return;
    }
    LineStartState = static_cast<int>(
        Send(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1)));
    if (LineStartState != StateBeforeRequest)
        Highlighter.SetState(LineStartState);
}

// Appends the styles of one line, line break included; the line break gets style 0.
int HighlighterLexer::AppendLineStyles(std::string_view lineWithBreak, long line,
                                       std::string& styles) {
    const std::size_t lineOffset = styles.size();
    styles.append(lineWithBreak.size(), RequestHighlighter::KindDefault);
    const std::string_view text = WithoutLineBreak(lineWithBreak);
    if (SeveralRequests) {
        LineStartState = AppendSeveralRequestsLine(text, LineStartState, lineOffset, styles);
    } else {
        AppendTokens(text, static_cast<int>(line), lineOffset, styles);
        LineStartState = Highlighter.State();
    }
    if (MarksVariables)
        for (const PlaceholderSpan& span : FindPlaceholders(text))
            std::fill_n(styles.begin() + static_cast<std::ptrdiff_t>(lineOffset + span.Start),
                        span.Length, static_cast<char>(VariableStyle));
    return LineStartState;
}

// One line of a file of several requests: a separator starts the next request, comments
// stand before a request line and among the headers, and the request's own lines are
// tokenized as in a one-request file, its request line as line 0.
int HighlighterLexer::AppendSeveralRequestsLine(std::string_view line, int state,
                                                std::size_t lineOffset, std::string& styles) {
    const auto fill = [&](int style) {
        std::fill_n(styles.begin() + static_cast<std::ptrdiff_t>(lineOffset), line.size(),
                    static_cast<char>(style));
    };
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

void HighlighterLexer::AppendTokens(std::string_view line, int lineIndex, std::size_t lineOffset,
                                    std::string& styles) {
    Highlighter.BeginLine(line, lineIndex);
    for (; !Highlighter.AtLineEnd(); Highlighter.NextToken()) {
        const auto extent = Highlighter.TokenExtent();
        std::fill_n(styles.begin() + static_cast<std::ptrdiff_t>(lineOffset + extent.Start),
                    extent.Length, static_cast<char>(Highlighter.TokenKind()));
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
