#include "editor/codeeditor.h"

#include "editor/editoraccessible.h"
#include "editor/editorlines.h"
#include "editor/foldlevelsetter.h"
#include "editor/highlighterlexer.h"
#include "editor/linefoldlevels.h"

#include <QAccessible>
#include <QFontDatabase>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

namespace {

QFont EditorFont() {
    QFont font = QFontDatabase::families().contains(QStringLiteral("Consolas"))
                     ? QFont(QStringLiteral("Consolas"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFixedPitch(true);
    // 13 pixels at 96 dots per inch, given in points: the editor sizes its styles by points,
    // and points scale with the screen's resolution.
    font.setPointSizeF(13.0 * 72.0 / 96.0);
    return font;
}

constexpr int LineNumberMargin = 0;
constexpr int ChangeBarMargin = 1;

} // namespace

CodeEditor::CodeEditor(QWidget* parent) : QsciScintilla(parent) {
    // Assistive technology reads the editor through an interface that stays quick in a large
    // text; one the base class may have made while it was built goes.
    EditorAccessible::InstallFor(staticMetaObject.className());
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
        made != nullptr && dynamic_cast<EditorAccessible*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    ApplyFixedSettings();
    FoldLevels = new FoldLevelSetter(*this, HighlighterLexer::FoldMargin, this);
    connect(FoldLevels, &FoldLevelSetter::Finished, this, &CodeEditor::FoldingReady);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType, const char*, int, int linesAdded, int, int,
                   int, int, int) { OnTextModified(position, modificationType, linesAdded); });
    connect(this, &QsciScintilla::cursorPositionChanged, this,
            [this](int line, int) { OnCursorMoved(line); });
    connect(this, &QsciScintilla::linesChanged, this, &CodeEditor::UpdateLineNumberWidth);
}

void CodeEditor::ApplyFixedSettings() {
    ApplyDocumentSettings(false);
    QFont font = EditorFont();
    setFont(font);
    setMarginsFont(font);

    setMarginType(LineNumberMargin, QsciScintilla::NumberMargin);
    setMarginLineNumbers(LineNumberMargin, true);
    UpdateLineNumberWidth();

    setMarginType(ChangeBarMargin, QsciScintilla::SymbolMargin);
    setMarginWidth(ChangeBarMargin, 4);
    setMarginSensitivity(ChangeBarMargin, false);
    setMarginMarkerMask(ChangeBarMargin, (1 << ModifiedMarker) | (1 << SavedMarker));
    markerDefine(QsciScintilla::FullRectangle, ModifiedMarker);
    setMarkerBackgroundColor(QColor(252, 233, 0), ModifiedMarker);
    setMarkerForegroundColor(QColor(252, 233, 0), ModifiedMarker);
    markerDefine(QsciScintilla::FullRectangle, SavedMarker);
    setMarkerBackgroundColor(QColor(0, 176, 80), SavedMarker);
    setMarkerForegroundColor(QColor(0, 176, 80), SavedMarker);
    setMarginWidth(2, 0);

    setBraceMatching(QsciScintilla::SloppyBraceMatch);
    SendScintilla(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1L);
    SendScintilla(SCI_STYLESETBOLD, STYLE_BRACEBAD, 1L);
    setAutoIndent(true);
    setTabIndents(true);
    setBackspaceUnindents(true);
    setEolVisibility(false);
    setWhitespaceVisibility(QsciScintilla::WsInvisible);
    setCaretLineVisible(false);
    setEdgeMode(QsciScintilla::EdgeLine);
    setEdgeColumn(80);
    setEdgeColor(QColor(192, 192, 192));
    // Esc belongs to the window (it cancels a running request), not to the editor.
    if (QsciCommand* cancel = standardCommands()->boundTo(Qt::Key_Escape)) {
        cancel->setKey(0);
    }
    // No annotations: with them shown, every switch of document walks all of its lines.
    setAnnotationDisplay(QsciScintilla::AnnotationHidden);
    // The horizontal scroll bar follows the longest line shown instead of a fixed width.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    // Caret and selection stay within the text of each line.
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, 0L);
    // The lines on screen keep their layout: unfolding a block or a repaint lays out only the
    // lines that were not shown, which counts for long lines.
    SendScintilla(SCI_SETLAYOUTCACHE, static_cast<long>(SC_CACHE_PAGE));
}

void CodeEditor::ApplyDocumentSettings(bool readOnly) {
    setUtf8(true);
    setIndentationsUseTabs(false);
    setTabWidth(8);
    setEolMode(QsciScintilla::EolWindows);
    setReadOnly(readOnly);
}

DocumentLoader CodeEditor::StartDocument(std::size_t expectedBytes, std::size_t styledUpTo,
                                         DocumentText kind) const {
    // Two bytes more than the text: the document grows, copying everything, when a text
    // fills its free space exactly, and again when TextBytes asks for a terminating byte
    // with no free byte left.
    const bool styled = expectedBytes <= styledUpTo;
    auto* loader = reinterpret_cast<ILoader*>(
        SendScintilla(SCI_CREATELOADER, static_cast<unsigned long>(expectedBytes + 2),
                      styled ? SC_DOCUMENTOPTION_DEFAULT : SC_DOCUMENTOPTION_STYLES_NONE));
    if (loader == nullptr) {
        throw std::bad_alloc();
    }
    return DocumentLoader(this, loader, !styled && kind == DocumentText::Answer);
}

EditorDocument CodeEditor::MakeDocument(std::string_view text, std::size_t styledUpTo,
                                        DocumentText kind) const {
    DocumentLoader loader = StartDocument(text.size(), styledUpTo, kind);
    loader.Add(text);
    return loader.Finish();
}

bool CodeEditor::Shows(const EditorDocument& document) const {
    return document.IsValid() && SendScintillaPtrResult(SCI_GETDOCPOINTER) == document.Document;
}

bool CodeEditor::FoldLevelsPending() const {
    return FoldLevels->IsSetting();
}

void CodeEditor::DocumentSwitched() {
    FoldLevels->Stop();
    if (auto* highlighter = dynamic_cast<HighlighterLexer*>(lexer())) {
        highlighter->ForgetColouredLines();
    }
}

void CodeEditor::ShowDocument(const EditorDocument& document) {
    const bool readOnly = isReadOnly();
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document.Document);
    DocumentSwitched();
    ShowsSharedDocument = true;
    ApplyDocumentSettings(readOnly);
    ShowFromTheTop();
    if (document.FoldLevels && !document.FoldLevels->AllSet()) {
        FoldLevels->Start(document.FoldLevels);
    }
}

void CodeEditor::SetTextBytes(std::string_view text) {
    bool wasReadOnly = isReadOnly();
    if (ShowsSharedDocument) {
        // A document of its own, empty: the shared one keeps its text for its other holders.
        SendScintilla(SCI_SETDOCPOINTER, 0UL, static_cast<void*>(nullptr));
        DocumentSwitched();
        ShowsSharedDocument = false;
        ApplyDocumentSettings(wasReadOnly);
    }
    setReadOnly(false);
    // No change notifications while the text is replaced: listeners of the editor component
    // would otherwise copy and convert the whole text, which costs seconds for a large result.
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    if (!text.empty()) {
        SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    }
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_MARKERDELETEALL, -1L);
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<long>(SC_MODEVENTMASKALL));
    setReadOnly(wasReadOnly);
    ShowFromTheTop();
}

void CodeEditor::AppendTextBytes(std::string_view text, std::size_t keepAtMost) {
    const bool wasReadOnly = isReadOnly();
    setReadOnly(false);
    // Arriving text is no edit: no change bar marks, no undo, no listeners' copies.
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    const auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    if (length > keepAtMost) {
        // Whole lines go, so that what stays starts at a line's start.
        const long excess = static_cast<long>(length - keepAtMost);
        const long line = SendScintilla(SCI_LINEFROMPOSITION, excess);
        const long end = SendScintilla(SCI_POSITIONFROMLINE, line + 1);
        SendScintilla(SCI_DELETERANGE, 0UL, end > 0 ? end : excess);
    }
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<long>(SC_MODEVENTMASKALL));
    setReadOnly(wasReadOnly);
    UpdateLineNumberWidth();
    SendScintilla(SCI_DOCUMENTEND);
}

void CodeEditor::ShowFromTheTop() {
    UpdateLineNumberWidth();
    // The scroll width only grows as wider lines are drawn: a new text starts narrow, so that
    // a wide answer shown before leaves no scroll bar behind.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    setCursorPosition(0, 0);
    CaretLine = 0;
}

std::string_view CodeEditor::TextBytes() const {
    auto length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    auto* data = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return length == 0 ? std::string_view() : std::string_view(data, length);
}

std::string CodeEditor::LinesWithCrLf() const {
    return LinesWith("\r\n");
}

std::string CodeEditor::LinesWith(std::string_view lineBreak) const {
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    return JoinLines(TextBytes(), IsLineModified(line) ? line : -1, lineBreak);
}

bool CodeEditor::IsEmpty() const {
    return SendScintilla(SCI_GETLENGTH) == 0;
}

void CodeEditor::MarkLinesSaved() {
    for (int line = markerFindNext(0, 1 << ModifiedMarker); line >= 0;
         line = markerFindNext(line + 1, 1 << ModifiedMarker)) {
        markerDelete(line, ModifiedMarker);
        markerAdd(line, SavedMarker);
    }
}

bool CodeEditor::HasModifiedLines() const {
    return markerFindNext(0, 1 << ModifiedMarker) >= 0;
}

bool CodeEditor::IsLineModified(int line) const {
    return (markersAtLine(line) & (1 << ModifiedMarker)) != 0;
}

void CodeEditor::OnTextModified(int position, int modificationType, int linesAdded) {
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) {
        return;
    }
    int first = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    int last = first + std::max(linesAdded, 0);
    for (int line = first; line <= last; ++line) {
        markerDelete(line, SavedMarker);
        if (!IsLineModified(line)) {
            markerAdd(line, ModifiedMarker);
        }
    }
}

void CodeEditor::OnCursorMoved(int line) {
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(
            this, EditorAccessible::OffsetOf(*this, SendScintilla(SCI_GETCURRENTPOS)));
        QAccessible::updateAccessibility(&moved);
    }
    int left = CaretLine;
    CaretLine = line;
    if (left != line && !isReadOnly() && IsLineModified(left)) {
        TrimTrailingBlanks(left);
    }
}

void CodeEditor::TrimTrailingBlanks(int line) {
    if (line >= lines()) {
        return;
    }
    long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    long trimmedEnd = end;
    while (trimmedEnd > start) {
        auto c = static_cast<char>(SendScintilla(SCI_GETCHARAT, trimmedEnd - 1));
        if (c != ' ' && c != '\t') {
            break;
        }
        --trimmedEnd;
    }
    if (trimmedEnd < end) {
        SendScintilla(SCI_DELETERANGE, trimmedEnd, end - trimmedEnd);
    }
}

void CodeEditor::UpdateLineNumberWidth() {
    QString widest = QString::number(std::max(lines(), 10));
    setMarginWidth(LineNumberMargin, widest + QStringLiteral("0"));
}
