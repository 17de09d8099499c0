#include "editor/highlighterlexer.h"

#include "environment/variables.h"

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

HighlighterLexer::HighlighterLexer(THTTPHighlighter& highlighter, QObject* parent)
    : QsciLexerCustom(parent), Highlighter(highlighter) {}

void HighlighterLexer::setEditorFont(const QFont& font) {
    setDefaultFont(font);
    for (int style = 0; style <= VariableStyle; ++style)
        setFont(StyleFont(font, style), style);
}

const char* HighlighterLexer::language() const {
    return "HTTP";
}

QString HighlighterLexer::description(int style) const {
    if (style == VariableStyle)
        return QStringLiteral("Variable");
    if (!IsKindStyle(style))
        return {};
    const std::string_view name = Highlighter.AttributeOfKind(style).DisplayName;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QColor HighlighterLexer::defaultColor(int style) const {
    if (style == VariableStyle)
        return QColor(136, 57, 154);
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
        AppendLineStyles(std::string_view(bytes + (lineStart - rangeStart),
                                          static_cast<std::size_t>(nextLineStart - lineStart)),
                         line, styles);
        Send(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line),
             Highlighter.GetState());
        if (styles.size() >= StyleBlockSize)
            FlushStyles(styles);
        lineStart = nextLineStart;
    }
    FlushStyles(styles);
}

bool HighlighterLexer::IsKindStyle(int style) const {
    return style >= 0 && style < THTTPHighlighter::KindCount;
}

QFont HighlighterLexer::StyleFont(QFont font, int style) const {
    font.setBold(IsKindStyle(style) && Highlighter.AttributeOfKind(style).Bold);
    return font;
}

// The shared highlighter may have just scanned another editor's text, so the state always
// comes from this editor's own record of the line before.
void HighlighterLexer::RestoreStateBefore(long line) {
    if (line == 0)
        Highlighter.ResetState();
    else
        Highlighter.SetState(static_cast<int>(
            Send(QsciScintillaBase::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1))));
}

// Appends the styles of one line, line break included; the line break gets style 0.
void HighlighterLexer::AppendLineStyles(std::string_view lineWithBreak, long line,
                                        std::string& styles) {
    const std::size_t lineOffset = styles.size();
    styles.append(lineWithBreak.size(), THTTPHighlighter::KindDefault);
    Highlighter.BeginLine(WithoutLineBreak(lineWithBreak), static_cast<int>(line));
    for (; !Highlighter.AtLineEnd(); Highlighter.NextToken()) {
        const auto extent = Highlighter.TokenExtent();
        std::fill_n(styles.begin() + static_cast<std::ptrdiff_t>(lineOffset + extent.Start),
                    extent.Length, static_cast<char>(Highlighter.TokenKind()));
    }
    if (!MarksVariables)
        return;
    for (const PlaceholderSpan& span : FindPlaceholders(WithoutLineBreak(lineWithBreak)))
        std::fill_n(styles.begin() + static_cast<std::ptrdiff_t>(lineOffset + span.Start),
                    span.Length, static_cast<char>(VariableStyle));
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
